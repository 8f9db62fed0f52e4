/*
 * Builds the playback setup controls and turns the operator's choices into calls on the shared
 * CPlaybackControl. A single file goes straight from the dialog to the players, while a multiple
 * choice becomes a sorted list that PlayNextFile walks with m_next. The list advances by messages
 * and not by a loop: event() opens the next file when PlaybackFileDone arrives, and an index past
 * the end posts PlaybackAllDone to the players' state object. Both routes close what is playing,
 * show the new file's details and pass on the period of the selected speed.
 */
#include "playback/PlaybackPage.h"

#include "controls/ColourStatic.h"
#include "controls/ShadeButton.h"
#include "platform/AppMessage.h"
#include "platform/ColourRef.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "playback/PlaybackControl.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

// The file-open dialog's filter, "QV Files (*.sqv)|*.sqv|XTF Files (*.xtf)|*.xtf||" in Qt's form.
const char* const CPlaybackPage::Filter = "QV Files (*.sqv);;XTF Files (*.xtf)";

CPlaybackPage::CPlaybackPage(CPlaybackControl& players, QWidget* parent) : QWidget(parent), m_players(players)
{
    BuildControls();
}

void CPlaybackPage::BuildControls()
{
    auto* outer = new QGridLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Playback Setup"), this);
    outer->addWidget(group, 0, 0);
    outer->setRowStretch(1, 1);
    outer->setColumnStretch(1, 1);
    auto* grid = new QGridLayout(group);

    auto button = [group](int id, const QString& text)
    {
        auto* b = new CShadeButton(text, group);
        // The id written as text is the key that Control() searches for.
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setMinimumSize(150, 34);
        b->SetShade(8, 8, 40, 4, colour::Rgb(55, 55, 255));
        return b;
    };
    auto* open = button(PlaybackId::OpenFile, QStringLiteral("Open File"));
    auto* multiple = button(PlaybackId::OpenMultiple, QStringLiteral("Open Multiple Files"));
    connect(open, &QPushButton::clicked, this, [this] { OnOpenFile(); });
    connect(multiple, &QPushButton::clicked, this, [this] { OnOpenMultipleFiles(); });

    m_speed = new QComboBox(group);
    m_speed->setObjectName(QString::number(PlaybackId::Speed));
    m_speed->addItems({QStringLiteral("Fastest"), QStringLiteral("Faster"), QStringLiteral("Medium"),
                       QStringLiteral("Slow"), QStringLiteral("Slowest")});
    // Index 2 is "Medium", period 40. The change signal is connected afterwards, so this first
    // selection does not reach the players.
    m_speed->setCurrentIndex(2);
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this](int index) { OnSpeedChanged(index); });

    auto statik = [group](int id)
    {
        auto* s = new CColourStatic(QString(), group);
        s->setObjectName(QString::number(id));
        s->SetTextColour(colour::Rgb(255, 155, 51));
        s->SetBackgroundColour(colour::Rgb(0, 0, 0));
        s->setMinimumSize(120, 22);
        s->setTextInteractionFlags(Qt::NoTextInteraction);
        return s;
    };
    m_path = statik(PlaybackId::CurrentPath);
    m_name = statik(PlaybackId::FileName);
    m_size = statik(PlaybackId::FileSize);
    m_count = statik(PlaybackId::FileCount);
    m_path->setMinimumWidth(420);

    auto caption = [group](const char* text) { return new QLabel(QString::fromLatin1(text), group); };
    grid->addWidget(open, 0, 0);
    grid->addWidget(multiple, 1, 0);
    grid->addWidget(caption("Playback Speed"), 2, 0);
    grid->addWidget(m_speed, 3, 0);
    // The path spans columns 1 to 3, above the name, size and count, which take one column each.
    grid->addWidget(caption("Current Path"), 0, 1, 1, 3);
    grid->addWidget(m_path, 1, 1, 1, 3);
    grid->addWidget(caption("File Name"), 2, 1);
    grid->addWidget(m_name, 3, 1);
    grid->addWidget(caption("File Size"), 2, 2);
    grid->addWidget(m_size, 3, 2);
    grid->addWidget(caption("File Count"), 2, 3);
    grid->addWidget(m_count, 3, 3);
    grid->setColumnStretch(1, 1);

    // Hidden and disabled, the button is still a child of the page, so Control(PlaybackId::Hidden)
    // finds it.
    auto* hidden = new QPushButton(QStringLiteral("Ok - Disabled"), this);
    hidden->setObjectName(QString::number(PlaybackId::Hidden));
    hidden->setAutoDefault(false);
    hidden->setEnabled(false);
    hidden->hide();
}

// The search is recursive, which it must be because most controls are children of the group box.
// The result is null when no child carries the id.
QWidget* CPlaybackPage::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

int CPlaybackPage::SelectedPeriod() const
{
    // A box without a selection reports -1, which falls back to the medium period, so the result
    // is one of the table's values.
    const int index = m_speed->currentIndex();
    return index >= 0 && index < SpeedCount ? Periods[index] : Periods[2];
}

QString CPlaybackPage::SizeText(qint64 bytes)
{
    // The factor gives decimal megabytes with six decimals: 2500000 becomes "2.500000 MB".
    if (bytes > 1000000)
        return QString::asprintf("%6f MB", double(bytes) * 0.000001);
    return QString::asprintf("%d KB", int(bytes));
}

void CPlaybackPage::ShowFile(const QString& path, qint64 size, int count)
{
    // "/data/a/b.sqv" splits into path "/data/a" and name "b.sqv". Without a slash the index is
    // -1, the path is blank and the whole text is the name.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    m_path->setText(slash >= 0 ? path.left(slash) : QString());
    m_name->setText(slash >= 0 ? path.mid(slash + 1) : path);
    m_size->setText(SizeText(size));
    m_count->setText(QString::number(count));
}

void CPlaybackPage::OnOpenFile()
{
    // Playback ends before the dialog appears, so cancelling does not resume it.
    m_players.ClosePlaybackFiles();
    const QString path = platform::FileDialogs().OpenFileName(this, QString(), QString::fromLatin1(Filter));
    if (path.isEmpty())
        return;
    // Opened here to test that it can be read and to get its size; the players receive the path,
    // not this handle.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        platform::MessageBox(this, QStringLiteral("Error Accessing file, check file status/permissions"));
        return;
    }
    ShowFile(path, file.size(), 1);
    file.close();
    // With the flag off, PlaybackFileDone no longer moves on through an earlier list.
    m_multiFile = false;
    m_players.OpenPlaybackFile(false, path, SelectedPeriod());
}

void CPlaybackPage::OnOpenMultipleFiles()
{
    QStringList chosen = platform::FileDialogs().OpenFileNames(
        this, QStringLiteral("Choose Files to Playback..."), QString::fromLatin1(Filter));
    // An empty answer is the dialog's cancel.
    if (chosen.isEmpty())
        return;
    // Blank entries are dropped after the cancel test, so an answer of nothing but blanks is
    // reported as an error.
    chosen.removeAll(QString());
    m_players.ClosePlaybackFiles();
    m_files.clear();
    if (chosen.isEmpty())
    {
        platform::MessageBox(this, QStringLiteral("Error Opening File(s)"));
        return;
    }
    // The cut comes before the sort, so the dialog's order decides which 50 files stay.
    if (chosen.size() > MaxFiles)
        chosen.erase(chosen.begin() + MaxFiles, chosen.end());
    // Paths compare as text without regard to case: "a2" comes before "B1", and "line10" before
    // "line2".
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const QString& a, const QString& b)
                     { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    m_files = chosen;
    m_multiFile = true;
    m_next = 0;
    PlayNextFile();
}

// m_next is the file to open next, so it is already one ahead while a file plays. With three files
// the fourth call finds m_next at 3 and reports the list as done.
void CPlaybackPage::PlayNextFile()
{
    if (m_next >= int(m_files.size()))
    {
        PostAppMessage(&m_players.State(), AppMsg::PlaybackAllDone);
        return;
    }
    m_players.ClosePlaybackFiles();
    const QString path = m_files[m_next];
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        platform::MessageBox(this, QStringLiteral("Error Accessing file(s), check file status/permissions"));
        return;
    }
    // Shows the files still to play, this one included: with five files and m_next at 1 it shows
    // 4. The index must therefore not move until after this call.
    ShowFile(path, file.size(), int(m_files.size()) - m_next);
    file.close();
    ++m_next;
    m_players.OpenPlaybackFile(true, path, SelectedPeriod());
}

void CPlaybackPage::OnSpeedChanged(int index)
{
    // An index of -1 means no selection and has no period, so the current one stays.
    if (index >= 0 && index < SpeedCount)
        m_players.SetPlaybackPeriod(Periods[index]);
}

bool CPlaybackPage::event(QEvent* e)
{
    // The cast below relies on this test; other events must reach QWidget for painting, focus and
    // keys to work.
    if (e->type() != CAppMessageEvent::EventType())
        return QWidget::event(e);
    switch (static_cast<CAppMessageEvent*>(e)->Message())
    {
    case AppMsg::PlaybackFileDone:
        if (m_multiFile)
            PlayNextFile();
        return true;
    case AppMsg::PlaybackRestart:
        // Reset first, because PlayNextFile opens whatever m_next points at.
        m_next = 0;
        PlayNextFile();
        return true;
    default:
        return false;
    }
}

void CPlaybackPage::keyPressEvent(QKeyEvent* e)
{
    // Keys must not dismiss a page.
    if (e->key() == Qt::Key_Escape)
    {
        // Accepting the key keeps Qt from passing it on to the parent widget.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
