#pragma once

#include <QString>
#include <deque>
#include <vector>

class QWidget;

// The system's modal message boxes: a fixed text with OK, or a question with Yes/No(/Cancel).
enum class MsgButtons
{
    Ok,
    YesNo,
    YesNoCancel
};

enum class MsgAnswer
{
    Ok,
    Yes,
    No,
    Cancel
};

enum class MsgIcon
{
    None,
    Information,
    Warning,
    Error,
    Question
};

class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;
    // Blocks until answered (modal to parent, or to the application with a null parent).
    virtual MsgAnswer Show(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon) = 0;
};

// QMessageBox, captioned "Marl Tav".
class CQtMessageBox : public IMessageBoxService
{
public:
    MsgAnswer Show(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon) override;
};

// For tests: records every box and answers from a script. With the script empty it answers the
// box's first button (OK or Yes)... unless defaultAnswer is set.
class CScriptedMessageBox : public IMessageBoxService
{
public:
    struct Shown
    {
        QString text;
        MsgButtons buttons;
        MsgIcon icon;
    };

    std::vector<Shown> shown;
    std::deque<MsgAnswer> script;
    bool hasDefault = false;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;

    MsgAnswer Show(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon) override;

    void Answer(MsgAnswer a) { script.push_back(a); }
    QStringList Texts() const;
    void Reset()
    {
        shown.clear();
        script.clear();
    }
};

namespace platform
{
IMessageBoxService& MessageBoxes();
void SetMessageBoxes(IMessageBoxService* s); // not owned; null restores QMessageBox

// Shorthands the system's code uses.
MsgAnswer MessageBox(QWidget* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                     MsgIcon icon = MsgIcon::None);
} // namespace platform
