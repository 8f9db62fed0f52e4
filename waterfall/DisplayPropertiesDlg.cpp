/*
 * Builds the brightness and contrast dialog and reports what the user does in it to an owner as
 * posted messages. Two pairs of values drive it: the current pair, changed when the mouse lets go
 * of a slider, and the pair copied from it at each show, which cancelling goes back to.
 * SetPosition and SetValues only store, so they come before Create, which applies them. Neither OK
 * nor Cancel closes the dialog here; both just post.
 */
#include "waterfall/DisplayPropertiesDlg.h"

#include "controls/ShadeButton.h"
#include "platform/AppMessage.h"
#include "platform/ColourRef.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
QSlider* MakeTrackbar(QWidget* parent)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(0, 100);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(5);
    bar->setSingleStep(2);
    bar->setPageStep(2);
    bar->setMinimumWidth(180);
    return bar;
}

QLineEdit* MakeReadOut(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    // A read-out never holds the focus.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFixedWidth(48);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QPushButton* MakeFlatButton(const QString& text, QWidget* parent)
{
    auto* b = new CShadeButton(text, parent);
    b->Attach(CShadeButton::Push, false, true);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then click one
    // of them.
    b->setAutoDefault(false);
    b->setMinimumSize(75, 23);
    b->SetShade(8, 8, 20, 18, colour::Rgb(100, 100, 100));
    return b;
}

QString Percent(int v)
{
    // Only the %1 is replaced and the last sign stays, so 40 gives "40%".
    return QStringLiteral("%1%").arg(v);
}
} // namespace

CDisplayPropertiesDlg::CDisplayPropertiesDlg(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    setWindowTitle(QStringLiteral("Display Properties"));

    auto* brightnessGroup = new QGroupBox(QStringLiteral("Brightness"), this);
    m_brightnessBar = MakeTrackbar(brightnessGroup);
    m_brightnessText = MakeReadOut(brightnessGroup);
    auto* bl = new QHBoxLayout(brightnessGroup);
    bl->addWidget(m_brightnessBar);
    bl->addWidget(m_brightnessText);

    auto* contrastGroup = new QGroupBox(QStringLiteral("Contrast Increase"), this);
    m_contrastBar = MakeTrackbar(contrastGroup);
    m_contrastText = MakeReadOut(contrastGroup);
    auto* cl = new QHBoxLayout(contrastGroup);
    cl->addWidget(m_contrastBar);
    cl->addWidget(m_contrastText);

    auto* ok = MakeFlatButton(QStringLiteral("OK"), this);
    auto* cancel = MakeFlatButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(brightnessGroup);
    top->addWidget(contrastGroup);
    top->addLayout(buttons);

    m_controls = {{IdOk, ok},
                  {IdCancel, cancel},
                  {IdBrightness, m_brightnessBar},
                  {IdBrightnessText, m_brightnessText},
                  {IdContrast, m_contrastBar},
                  {IdContrastText, m_contrastText}};
    // Each control is named by its decimal id, so the brightness slider can be found as "1059".
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        it.value()->setObjectName(QString::number(it.key()));

    // The filter sees a slider's events before the slider does, which lets the dialog catch the
    // release without a slider subclass.
    m_brightnessBar->installEventFilter(this);
    m_contrastBar->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, &CDisplayPropertiesDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &CDisplayPropertiesDlg::reject);
}

void CDisplayPropertiesDlg::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CDisplayPropertiesDlg::SetValues(int brightness, int contrast)
{
    m_brightness = brightness;
    m_contrast = contrast;
}

void CDisplayPropertiesDlg::Create()
{
    SetSliders(m_brightness, m_contrast);
    adjustSize();
    move(m_x, m_y);
}

// The read-outs take the value back from the slider, which holds it to 0..100: a brightness of 130
// shows as "100%". The stored pair is not touched and nothing is posted, since posting hangs on
// the mouse release alone.
void CDisplayPropertiesDlg::SetSliders(int brightness, int contrast)
{
    m_brightnessBar->setValue(brightness);
    m_contrastBar->setValue(contrast);
    m_brightnessText->setText(Percent(m_brightnessBar->value()));
    m_contrastText->setText(Percent(m_contrastBar->value()));
}

// Sets the point that Cancel returns to. Shown at 40 and released at 60, the dialog goes back to
// 40 on Cancel; after an OK at 60 the next show starts from 60.
void CDisplayPropertiesDlg::showEvent(QShowEvent* event)
{
    m_shownBrightness = m_brightness;
    m_shownContrast = m_contrast;
    SetSliders(m_shownBrightness, m_shownContrast);
    QDialog::showEvent(event);
}

bool CDisplayPropertiesDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The slider is taken when the mouse lets go of it; keyboard steps wait for the next release.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    {
        if (watched == m_brightnessBar)
        {
            m_brightness = m_brightnessBar->sliderPosition();
            m_brightnessText->setText(Percent(m_brightness));
            PostAppMessage(m_owner, MsgBrightness, std::uintptr_t(m_brightness));
        }
        else if (watched == m_contrastBar)
        {
            m_contrast = m_contrastBar->sliderPosition();
            m_contrastText->setText(Percent(m_contrast));
            PostAppMessage(m_owner, MsgContrast, std::uintptr_t(m_contrast));
        }
    }
    // The release must still reach the slider, or it would go on believing its handle is held
    // down.
    return QDialog::eventFilter(watched, event);
}

// The message carries no values; the owner reads them through Brightness() and Contrast() when it
// arrives.
void CDisplayPropertiesDlg::OnOk()
{
    PostAppMessage(m_owner, MsgOk);
}

// QDialog::reject is not called, so the dialog stays up for now. The shown pair is left as it is,
// because the owner reads it when the posted message arrives.
void CDisplayPropertiesDlg::reject()
{
    SetSliders(m_shownBrightness, m_shownContrast);
    m_brightness = m_shownBrightness;
    m_contrast = m_shownContrast;
    // The owner hides the dialog when it hears of the Cancel.
    PostAppMessage(m_owner, MsgCancel);
}
