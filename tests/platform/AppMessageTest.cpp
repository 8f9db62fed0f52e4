/*
 * Checks that posted messages wait for the receiving thread's event loop, while sent ones are
 * handled before the call returns. A small QObject logs the number and last argument of the
 * messages it gets, and the tests compare that log with what they sent.
 */
#include "platform/AppMessage.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class Receiver : public QObject
{
public:
    std::vector<unsigned> got;
    std::vector<std::intptr_t> lparams;

protected:
    bool event(QEvent* e) override
    {
        // Other event types go on to QObject, so the log holds application messages alone.
        if (e->type() == CAppMessageEvent::EventType())
        {
            auto* m = static_cast<CAppMessageEvent*>(e);
            got.push_back(m->Message());
            lparams.push_back(m->LParam());
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

TEST(AppMessage, PostedFromAnotherThreadArriveInOrderOnTheReceiversThread)
{
    Receiver r;
    std::thread t(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                PostAppMessage(&r, i % 2 ? AppMsg::DataReady : AppMsg::StatusReady, 0, i);
        });
    // Joining first means all hundred posts have been made, so an empty log cannot be put down to
    // a slow sender.
    t.join();
    EXPECT_TRUE(r.got.empty()); // nothing is delivered before the loop runs
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(r.got[i], i % 2 ? AppMsg::DataReady : AppMsg::StatusReady);
        EXPECT_EQ(r.lparams[i], i);
    }
}

TEST(AppMessage, SendDeliversAtOnceAndNullTargetsAreDropped)
{
    Receiver r;
    EXPECT_TRUE(SendAppMessage(&r, AppMsg::LinkLost, 1, 2));
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0], AppMsg::LinkLost);
    PostAppMessage(nullptr, AppMsg::LinkLost);
    EXPECT_FALSE(SendAppMessage(nullptr, AppMsg::LinkLost));
}
