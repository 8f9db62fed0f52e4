#pragma once

#include <QStringList>
#include <QWidget>

class CPlaybackControl;
class QComboBox;
class CColourStatic;

// The control ids of the "Playback" page (template 136).
namespace PlaybackId
{
constexpr int Hidden = 1;
constexpr int OpenFile = 1039;
constexpr int OpenMultiple = 1056;
constexpr int CurrentPath = 1057;
constexpr int Speed = 1058;
constexpr int FileSize = 1060;
constexpr int FileName = 1061;
constexpr int FileCount = 1062;
} // namespace PlaybackId

// The "Playback" page: one file or a sorted list of files for the console to play, and the speed.
class CPlaybackPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxFiles = 50;
    static constexpr int SpeedCount = 5;
    // The playback period of each speed, "Fastest" to "Slowest".
    static constexpr int Periods[SpeedCount] = {10, 25, 40, 65, 100};
    static const char* const Filter;

    explicit CPlaybackPage(CPlaybackControl& players, QWidget* parent = nullptr);

    QWidget* Control(int id) const;

    // The page's actions, as its buttons and box run them.
    void OnOpenFile();
    void OnOpenMultipleFiles();
    void OnSpeedChanged(int index);
    // Opens the next file of the list (the operator starts it with "Play").
    void PlayNextFile();

    // The period of the selected speed.
    int SelectedPeriod() const;
    const QStringList& Files() const { return m_files; }
    int NextIndex() const { return m_next; }

    // "%6f MB" above 1 000 000 bytes, else "%d KB" of the size in bytes (not divided).
    static QString SizeText(qint64 bytes);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void ShowFile(const QString& path, qint64 size, int count);

    CPlaybackControl& m_players;
    QComboBox* m_speed = nullptr;
    CColourStatic* m_path = nullptr;
    CColourStatic* m_name = nullptr;
    CColourStatic* m_size = nullptr;
    CColourStatic* m_count = nullptr;
    QStringList m_files;
    int m_next = 0;
    bool m_multiFile = false;
};
