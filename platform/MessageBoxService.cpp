/*
 * Records each box and answers it from the script, then from the default if one is set, else with
 * the first button.
 */
#include "platform/MessageBoxService.h"

MsgAnswer CScriptedMessageBox::Show(QObject*, const QString& text, MsgButtons buttons, MsgIcon icon)
{
    shown.push_back({text, buttons, icon});
    if (!script.empty())
    {
        const MsgAnswer a = script.front();
        script.pop_front();
        return a;
    }
    if (hasDefault)
        return defaultAnswer;
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Yes;
}

MsgAnswer CScriptedMessageBox::ShowCaptioned(QObject* parent, const QString& caption, const QString& text,
                                             MsgButtons buttons, MsgIcon icon)
{
    const MsgAnswer a = Show(parent, text, buttons, icon);
    // Show has just added this box's record at the end, so back() is the one that gets the
    // caption.
    shown.back().caption = caption;
    return a;
}

QStringList CScriptedMessageBox::Texts() const
{
    QStringList l;
    for (const auto& s : shown)
        l << s.text;
    return l;
}
