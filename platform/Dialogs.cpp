/*
 * Answers file and colour questions either through Qt's dialogs or, for scripted runs, from queues
 * of prepared answers. Callers get a service from FileDialogs or ColourDialogs, which return the
 * installed one or the Qt one when none is set. The scripted classes take one answer per question
 * from the front, and an empty queue acts as a cancelled dialog.
 */
#include "platform/Dialogs.h"

#include "platform/ColourRef.h"

#include <QColorDialog>
#include <QFileDialog>

QString CQtFileDialog::OpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QStringList CQtFileDialog::OpenFileNames(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString CQtFileDialog::SaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                    const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

bool CQtColourDialog::PickColour(QWidget* parent, std::uint32_t initial, std::uint32_t& chosen)
{
    // The alpha bits are ignored, so colour::System (0xFFFFFFFF) opens the dialog at white.
    const QColor c = QColorDialog::getColor(colour::ToQColor(initial), parent);
    // Qt returns an invalid colour on cancel; chosen then keeps its value.
    if (!c.isValid())
        return false;
    chosen = colour::FromQColor(c);
    return true;
}

QString CScriptedFileDialog::OpenFileName(QWidget*, const QString&, const QString&)
{
    ++asked;
    if (answers.empty())
        return QString();
    QStringList a = answers.front();
    answers.pop_front();
    // An empty list in the queue is a scripted cancel and is used up; of a longer list only the
    // first name counts.
    return a.isEmpty() ? QString() : a.front();
}

QString CScriptedFileDialog::SaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                          const QString& filter)
{
    lastProposed = proposed;
    // Shares the queue and the count with opening, so answers must be queued in the order of the
    // questions.
    return OpenFileName(parent, caption, filter);
}

QStringList CScriptedFileDialog::OpenFileNames(QWidget*, const QString&, const QString&)
{
    ++asked;
    if (answers.empty())
        return {};
    QStringList a = answers.front();
    answers.pop_front();
    return a;
}

bool CScriptedColourDialog::PickColour(QWidget*, std::uint32_t initial, std::uint32_t& chosen)
{
    // Counted even when no answer is left.
    ++asked;
    lastInitial = initial;
    if (answers.empty())
        return false;
    chosen = answers.front();
    answers.pop_front();
    return true;
}

namespace platform
{
namespace
{
CQtFileDialog g_qtFiles;
CQtColourDialog g_qtColours;
// Null means the Qt service. Only the pointer is kept, so an installed service must stay alive
// until it is replaced.
IFileDialogService* g_files = nullptr;
IColourDialogService* g_colours = nullptr;
} // namespace

IFileDialogService& FileDialogs()
{
    // Chosen at each call: a reference kept from before a change still names the earlier service.
    return g_files ? *g_files : g_qtFiles;
}

void SetFileDialogs(IFileDialogService* s)
{
    g_files = s;
}

IColourDialogService& ColourDialogs()
{
    return g_colours ? *g_colours : g_qtColours;
}

void SetColourDialogs(IColourDialogService* s)
{
    g_colours = s;
}
} // namespace platform
