#pragma once

#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

class CColourStatic;
class CHeadingTape;
class CMoveResizeWatcher;
class QLabel;

// "Heading Display" (display 5): the compass tape with the current heading in degrees above it and the
// heading rate in a green readout to its right.
class CHeadingDisplay : public CDisplayWindow, public INavigationSink
{
    Q_OBJECT
public:
    enum ControlId
    {
        IdTape = 1049,
        IdHeading = 1168,
        IdHeadingRate = 1132
    };

    explicit CHeadingDisplay(TSettingsSection<WindowCorner>& place, QWidget* parent = nullptr);

    void OnNavigation(const QvNavigation& nav) override;

    QWidget* Control(int id) const;
    CHeadingTape* Tape() const { return m_tape; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }

private:
    void OnMoveEnd();

    TSettingsSection<WindowCorner>& m_place;
    CHeadingTape* m_tape = nullptr;
    QLabel* m_heading = nullptr;
    CColourStatic* m_rate = nullptr;
    CMoveResizeWatcher* m_watcher = nullptr;
};
