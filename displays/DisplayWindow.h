#pragma once

#include <QDialog>

// Who shows and hides the display windows (the console): told when the operator closes one.
class IDisplayOwner
{
public:
    virtual ~IDisplayOwner() = default;
    virtual void DisplayClosed(int index) = 0;
};

// The base of the ten display windows. The display manager knows a window only through this class: its
// display index, its owner and its release before destruction. What a window shows it takes from the
// record road's sinks (intake/RecordSinks.h), subscribed where the program is put together.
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
