#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QObject;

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

// How any part of the system asks the operator. Parts without windows get it handed in, so they run and
// are tested without a display; the program's service shows QMessageBox.
class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;
    // Blocks until answered; modal to parent, or to the program's main window when parent is null.
    virtual MsgAnswer Show(QObject* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                           MsgIcon icon = MsgIcon::None) = 0;
    // The same with a caption of its own instead of the program's name.
    virtual MsgAnswer ShowCaptioned(QObject* parent, const QString& caption, const QString& text,
                                    MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None)
    {
        (void)caption;
        return Show(parent, text, buttons, icon);
    }
};

// For tests: records every box and answers from a script. With the script empty it answers the
// box's first button (OK or Yes), unless defaultAnswer is set.
class CScriptedMessageBox : public IMessageBoxService
{
public:
    struct Shown
    {
        QString text;
        MsgButtons buttons;
        MsgIcon icon;
        QString caption = {}; // empty: the program's name
    };

    std::vector<Shown> shown;
    std::deque<MsgAnswer> script;
    bool hasDefault = false;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;

    MsgAnswer Show(QObject* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                   MsgIcon icon = MsgIcon::None) override;
    MsgAnswer ShowCaptioned(QObject* parent, const QString& caption, const QString& text,
                            MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None) override;

    void Answer(MsgAnswer a) { script.push_back(a); }
    QStringList Texts() const;
    void Reset()
    {
        shown.clear();
        script.clear();
    }
};
