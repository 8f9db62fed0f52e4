#pragma once

#include "intake/RecordTargets.h"
#include "netutils/QvPayloads.h"

#include <QDialog>

// Who shows and hides the display windows (the console): told when the operator closes one.
class IDisplayOwner
{
public:
    virtual ~IDisplayOwner() = default;
    virtual void DisplayClosed(int index) = 0;
};

// The base of the ten display windows. The display manager knows a window only through this class:
// its display index and the operations a slot may receive. Every operation drops its input unless
// the window overrides it, so a window implements only what it shows.
//
// Closing the window tells its owner (which hides it and keeps its button in step); Escape is
// swallowed; a left press in the client area moves the window as if its caption had been grabbed.
class CDisplayWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CDisplayWindow(int index = -1, QWidget* parent = nullptr);
    ~CDisplayWindow() override;

    int DisplayIndex() const { return m_index; }
    void SetDisplayIndex(int index) { m_index = index; }
    void SetOwner(IDisplayOwner* owner) { m_owner = owner; }

    // Side-scan and sub-bottom windows (0, 1, 2): one ping of 8-bit samples.
    virtual void AddLine(const unsigned char* samples, int count);
    // Side-scan windows (0, 1): the same with the ping it was made of; without use for it, AddLine.
    virtual void AddPing(const unsigned char* samples, int count, const SonarPing& ping);

    // Vehicle windows (3..7): a navigation record of subtype 0.
    virtual void OnNavigation(const QvNavigation& nav);

    // Bathymetry display (8).
    virtual void SetSoundSpeed(double speed);
    virtual void SetBeamSpacing(double degrees);
    // One ping: the two-way travel time of each of count beams, seconds.
    virtual void OnBeamRanges(const float* times, unsigned count);

    // Imagery display (9).
    virtual void SetDisplayRange(double range);
    virtual void SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count);
    // The travel times (count floats) of a bathymetry record and the last sound speed.
    virtual void OnBeamTimes(const float* times, unsigned count, double soundSpeed);
    // beams x samples bytes, row r holding sample r of every beam.
    virtual void OnImageData(const unsigned char* data, unsigned beams, unsigned samples);

    // Called once before the window is destroyed: waterfall windows let go of their images here.
    virtual void ReleaseImages();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;

private:
    int m_index;
    IDisplayOwner* m_owner = nullptr;
};
