#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>

class QWidget;

// The file-open dialog, reached only through here so tests can script the answer.
class IFileDialogService
{
public:
    virtual ~IFileDialogService() = default;
    // Empty when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // A file to write; the dialog asks before an existing file is replaced. Empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                 const QString& filter) = 0;
};

// The colour picker. Colours are 0x00BBGGRR.
class IColourDialogService
{
public:
    virtual ~IColourDialogService() = default;
    // False when cancelled; otherwise chosen holds the new colour.
    virtual bool PickColour(QWidget* parent, std::uint32_t initial, std::uint32_t& chosen) = 0;
};

class CQtFileDialog : public IFileDialogService
{
public:
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                         const QString& filter) override;
};

class CQtColourDialog : public IColourDialogService
{
public:
    bool PickColour(QWidget* parent, std::uint32_t initial, std::uint32_t& chosen) override;
};

// For tests: answers from queues; an empty queue answers "cancelled".
class CScriptedFileDialog : public IFileDialogService
{
public:
    std::deque<QStringList> answers;
    int asked = 0;
    QString OpenFileName(QWidget*, const QString&, const QString&) override;
    QStringList OpenFileNames(QWidget*, const QString&, const QString&) override;
    QString SaveFileName(QWidget*, const QString&, const QString& proposed, const QString&) override;
    QString lastProposed;
};

class CScriptedColourDialog : public IColourDialogService
{
public:
    std::deque<std::uint32_t> answers;
    int asked = 0;
    std::uint32_t lastInitial = 0;
    bool PickColour(QWidget*, std::uint32_t initial, std::uint32_t& chosen) override;
};

namespace platform
{
IFileDialogService& FileDialogs();
void SetFileDialogs(IFileDialogService* s); // not owned; null restores QFileDialog
IColourDialogService& ColourDialogs();
void SetColourDialogs(IColourDialogService* s); // not owned; null restores QColorDialog
} // namespace platform
