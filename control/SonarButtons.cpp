/*
 * Builds the ping and UPDATE buttons in one size, with the id as the object name by which a page
 * finds them. The ping button's caption and colour follow its check state only when ShowPingLook
 * is called, so a caller that changes the state calls it afterwards.
 */
#include "control/SonarButtons.h"

#include "controls/ShadeButton.h"
#include "platform/ColourRef.h"

CShadeButton* MakePingButton(int id, QWidget* parent)
{
    auto* b = new CShadeButton(QStringLiteral("ENABLED"), parent);
    b->setObjectName(QString::number(id));
    b->Attach(CShadeButton::CheckBox, true);
    b->setAutoDefault(false);
    b->setFixedSize(110, 30);
    b->SetCheck(1);
    ShowPingLook(*b);
    return b;
}

void ShowPingLook(CShadeButton& ping)
{
    const bool on = ping.GetCheck() != 0;
    ping.setText(on ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
    ping.SetShade(8, 8, 40, 18, on ? colour::Rgb(0, 155, 0) : colour::Rgb(77, 0, 0));
}

CShadeButton* MakeUpdateButton(int id, QWidget* parent)
{
    auto* b = new CShadeButton(QStringLiteral("UPDATE"), parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    b->setFixedSize(110, 30);
    b->SetShade(8, 8, 40, 6, colour::Rgb(55, 0, 0));
    return b;
}
