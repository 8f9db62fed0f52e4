#pragma once

#include "platform/AppMessage.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class QLineEdit;
class QSlider;

// Brightness and contrast of a waterfall window (template 164 "Display Properties"), modeless and owned
// by the window. A slider is taken only when the mouse lets go of it; OK and Cancel go to the owner as
// the messages 0x8006, 0x8007, 0x800A and 0x800B.
class CDisplayPropertiesDlg : public QDialog
{
    Q_OBJECT
public:
    // What the dialog posts to its owner (wParam: the percent for the sliders, else 0).
    static constexpr unsigned MsgBrightness = AppMsg::BrightnessChanged; // 0x8006
    static constexpr unsigned MsgContrast = AppMsg::ContrastChanged;     // 0x8007
    static constexpr unsigned MsgOk = AppMsg::BrightnessChanged2;        // 0x800A
    static constexpr unsigned MsgCancel = AppMsg::ContrastChanged2;      // 0x800B

    enum Id
    {
        IdOk = 1,
        IdCancel = 2,
        IdBrightness = 1059,
        IdBrightnessText = 1115,
        IdContrast = 1117,
        IdContrastText = 1016
    };

    explicit CDisplayPropertiesDlg(QWidget* parent = nullptr);

    // Given before Create: where the dialog opens, who hears of its changes, and the starting values.
    void SetPosition(int x, int y);
    void SetOwner(QObject* owner) { m_owner = owner; }
    void SetValues(int brightness, int contrast);
    // Sets up the sliders and read-outs and moves the dialog to its position; it stays hidden.
    void Create();

    int Brightness() const { return m_brightness; }
    int Contrast() const { return m_contrast; }
    int ShownBrightness() const { return m_shownBrightness; }
    int ShownContrast() const { return m_shownContrast; }
    QWidget* Control(int id) const { return m_controls.value(id, nullptr); }

    void reject() override; // Cancel, Escape and the close box

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetSliders(int brightness, int contrast);
    void OnOk();

    QPointer<QObject> m_owner;
    int m_x = 0, m_y = 0;
    int m_brightness = 0, m_contrast = 0;
    int m_shownBrightness = 0, m_shownContrast = 0;
    QSlider* m_brightnessBar = nullptr;
    QSlider* m_contrastBar = nullptr;
    QLineEdit* m_brightnessText = nullptr;
    QLineEdit* m_contrastText = nullptr;
    QHash<int, QWidget*> m_controls;
};
