// The alarm window with a long list: what one clearing message (a rebuild) and one new message cost,
// view layout and paint included, at 100, 10 000 and 100 000 entries; the same rebuild as widget rows
// for comparison; and a flood of 100 000 messages.
#include "monitor/AlarmRecord.h"
#include "monitor/AlarmWindow.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{
CSettings g_config;

// Entries of the kinds the PLC sends, every one a distinct alarm.
QString Text(int i, int& code)
{
    static const int codes[] = {2, 3, 4, 13};
    code = codes[i % 4];
    switch (code)
    {
    case 3:
        return QStringLiteral("%1,%2,%3").arg(11000 + i % 5).arg(1000 + i).arg(i % 3 ? 1030 + i : 0);
    case 4:
        return QStringLiteral("%1,%2,%3,Receiver array").arg(11000 + i % 5).arg(1 + i % 4).arg(i);
    default:
        return QStringLiteral("%1,Sensor not answering its commands").arg(i);
    }
}

void Fill(CAlarmWindow& window, int entries)
{
    static_cast<QPushButton*>(window.Control(AlarmId::QueryAll))->click();
    for (int i = 0; i < entries; ++i)
    {
        int code = 0;
        const QString text = Text(i, code);
        window.AddMessage(text, 1, 1, code, {});
    }
    QApplication::processEvents();
}

struct Shown
{
    CAlarmWindow window{g_config.Monitoring()};
    Shown()
    {
        window.resize(700, 400);
        window.show();
        QApplication::processEvents();
    }
};

// One clearing message: the entries it matches are cleared and the whole list is shown again.
void BM_ClearingMessage(benchmark::State& state)
{
    Shown s;
    Fill(s.window, int(state.range(0)));
    int code = 0;
    const QString text = Text(int(state.range(0)) / 2, code);
    for (auto _ : state)
    {
        s.window.AddMessage(text, 1, 0, code, {});
        QApplication::processEvents();
    }
    state.counters["entries"] = double(s.window.List().Count());
}

// One new message: one row at the top. The list is brought back to its size between iterations.
void BM_NewMessage(benchmark::State& state)
{
    Shown s;
    const int entries = int(state.range(0));
    int code = 0;
    const QString text = Text(entries, code);
    Fill(s.window, entries);
    for (auto _ : state)
    {
        s.window.AddMessage(text, 1, 1, code, {});
        QApplication::processEvents();
        state.PauseTiming();
        Fill(s.window, entries);
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
}

// The same rebuild done the widget way: every row an item of its own, made again each time.
void BM_WidgetRowsRebuild(benchmark::State& state)
{
    QTreeWidget list;
    list.setColumnCount(alarms::ColumnCount);
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.resize(700, 400);
    list.show();
    const QIcon icon(QStringLiteral(":/res/178.png"));
    std::vector<AlarmRecord> entries;
    for (int i = 0; i < int(state.range(0)); ++i)
    {
        int code = 0;
        const QString text = Text(i, code);
        entries.push_back(alarms::Parse(text, code, {}).entry);
    }
    for (auto _ : state)
    {
        list.clear();
        for (const AlarmRecord& e : entries)
        {
            auto* item = new QTreeWidgetItem;
            for (int c = 0; c < alarms::ColumnCount; ++c)
            {
                item->setText(c, alarms::CellText(e, c));
                item->setTextAlignment(c, Qt::AlignCenter);
            }
            item->setIcon(0, icon);
            list.insertTopLevelItem(0, item);
        }
        QApplication::processEvents();
    }
}

// 100 000 messages, a third of them clearing, into a shown window that paints every 100 messages.
void BM_Flood(benchmark::State& state)
{
    Shown s;
    for (auto _ : state)
    {
        state.PauseTiming();
        Fill(s.window, 0);
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
        {
            int code = 0;
            const QString text = Text(i % 3 == 2 ? i - 1 : i, code);
            s.window.AddMessage(text, 1, i % 3 == 2 ? 0 : 1, code, {});
            if (i % 100 == 99)
                QApplication::processEvents();
        }
        QApplication::processEvents();
    }
    state.counters["entries"] = double(s.window.List().Count());
    state.counters["active"] = double(s.window.List().ActiveCount());
}

BENCHMARK(BM_ClearingMessage)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NewMessage)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(50);
BENCHMARK(BM_WidgetRowsRebuild)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    // Painting is real raster painting on the offscreen platform; an X display can be asked for instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
