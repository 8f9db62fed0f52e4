/*
 * Checks which subscribers CRecordSinks passes a record to and in what order. Each Consumer
 * appends its name, the kind and one value to a string shared by the consumers of a test, so one
 * comparison covers routing, order and duplicates. The log is cleared before the second half of
 * each test, so the later comparison sees only what came after unsubscribing.
 */
#include "intake/RecordSinks.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// A consumer of two kinds that writes down what it was told, in a log shared with the others.
struct Consumer : INavigationSink, ISideScanSink
{
    Consumer(std::string n, std::string& l) : name(std::move(n)), log(l) {}
    void OnNavigation(const QvNavigation& nav) override
    {
        log += name + ":nav" + std::to_string(int(nav.depth)) + " ";
    }
    void OnSideScan(const SideScanLine& line) override
    {
        log += name + ":sss" + std::to_string(line.sonar) + " ";
    }
    std::string name;
    std::string& log;
};
} // namespace

TEST(RecordSinksTest, EachKindReachesItsSubscribersInTheOrderTheySubscribed)
{
    std::string log;
    Consumer a("a", log), b("b", log);
    CRecordSinks sinks;
    EXPECT_FALSE(sinks.WantsNavigation());
    // Consumer implements both interfaces, so the cast picks the kind being subscribed. Taking b
    // first shows that delivery follows the order of subscribing, not that of construction.
    sinks.Subscribe(static_cast<INavigationSink*>(&b));
    sinks.Subscribe(static_cast<INavigationSink*>(&a));
    sinks.Subscribe(static_cast<INavigationSink*>(&b)); // twice is once
    sinks.Subscribe(static_cast<ISideScanSink*>(&a));
    sinks.Subscribe(static_cast<INavigationSink*>(nullptr));
    EXPECT_TRUE(sinks.WantsNavigation());

    QvNavigation nav;
    nav.depth = 7;
    sinks.Navigation(nav);
    SideScanLine line;
    line.sonar = 1;
    sinks.SideScan(line);
    sinks.Bathymetry(MultibeamPing{}); // nobody: nothing happens
    EXPECT_EQ(log, "b:nav7 a:nav7 a:sss1 ");

    log.clear();
    // One call takes b out whole although it was subscribed twice, and a keeps both its kinds.
    sinks.Unsubscribe(static_cast<INavigationSink*>(&b));
    sinks.Navigation(nav);
    sinks.SideScan(line);
    EXPECT_EQ(log, "a:nav7 a:sss1 ");
}

TEST(RecordSinksTest, AConsumerTakesAndLeavesEveryKindItImplementsAtOnce)
{
    std::string log;
    Consumer a("a", log);
    CRecordSinks sinks;
    sinks.SubscribeAll(&a);
    sinks.SubscribeAll(static_cast<Consumer*>(nullptr));
    sinks.Navigation(QvNavigation{});
    sinks.SideScan(SideScanLine{});
    sinks.SubBottom(SubBottomLine{}); // a kind it does not take
    EXPECT_EQ(log, "a:nav0 a:sss0 ");

    log.clear();
    sinks.UnsubscribeAll(&a);
    sinks.Navigation(QvNavigation{});
    sinks.SideScan(SideScanLine{});
    EXPECT_EQ(log, "");
    EXPECT_FALSE(sinks.WantsNavigation());
}
