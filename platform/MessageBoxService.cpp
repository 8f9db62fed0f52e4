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

QStringList CScriptedMessageBox::Texts() const
{
    QStringList l;
    for (const auto& s : shown)
        l << s.text;
    return l;
}
