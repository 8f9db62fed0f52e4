#pragma once

class CShadeButton;
class QWidget;

// The buttons every sonar page has alike: the ping button and "UPDATE".

// A push-like check box, checked: "ENABLED" on green, "DISABLED" on dark red as its check state says.
CShadeButton* MakePingButton(int id, QWidget* parent);
// Brings the ping button's caption and face up to its check state.
void ShowPingLook(CShadeButton& ping);
// "UPDATE", shaded dark red.
CShadeButton* MakeUpdateButton(int id, QWidget* parent);
