// Filling and sorting the line list of one large area, on the UI thread as the client does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <memory>
#include <random>

#include "core/state/clientstate.h"
#include "lines/linelist.h"
#include "lines/linemodel.h"
#include "lines/linetestdata.h"
#include "lines/lineview.h"
#include "platform/sim/simplatform.h"
#include "ui/mainwindow.h"

using namespace zenrun;
using zenrun::testing::encodeaddr;

namespace {

QString arealist(int lines) {
    QString text = QStringLiteral("[大区]\n");
    for (int i = 0; i < lines; ++i)
        text +=
            QStringLiteral("线路%1=%2,%3%,%4,%5\n")
                .arg(i)
                .arg(encodeaddr(
                    QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256)))
                .arg(50 + i % 50)
                .arg(i % 2)
                .arg(1 + i % 7);
    return text;
}

struct Client {
    SimPlatform sim;
    ClientState state;
    MainWindow form{sim.clock};
    LineView* view = new LineView(state.ui, sim.platform, form);
    LineList list{state.account, state.codes, state.ui, state.lines, sim.platform, form, *view};

    explicit Client(int lines) {
        state.lines.book = LineBook::parse(arealist(lines));
        form.show();
    }
    void delays(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> ms(0, 600);
        for (const LineNode& n : view->lines()) {
            const int v = ms(rng);
            n->delay = v > 580   ? QStringLiteral("禁ping")
                       : v > 560 ? QStringLiteral("NA")
                                 : QString::number(v);
        }
    }
};

void BM_FillArea(benchmark::State& state) {
    Client c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        c.list.filllines(QStringLiteral("大区"), {});
        benchmark::DoNotOptimize(c.view->lines().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillArea)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// An area change as the user makes it: the list, the line selector, the filter box.
void BM_AreaChange(benchmark::State& state) {
    Client c(static_cast<int>(state.range(0)));
    c.list.loadareas();
    for (auto _ : state) c.list.onAreaChanged();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AreaChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SortByDelay(benchmark::State& state) {
    Client c(static_cast<int>(state.range(0)));
    c.list.filllines(QStringLiteral("大区"), {});
    c.delays(7);
    bool ascending = true;
    for (auto _ : state) {
        c.view->model().sortBy(1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortByDelay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SortByName(benchmark::State& state) {
    Client c(static_cast<int>(state.range(0)));
    c.list.filllines(QStringLiteral("大区"), {});
    bool ascending = true;
    for (auto _ : state) {
        c.view->model().sortBy(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// Fill, sort by delay and paint the visible rows: what the user waits for.
void BM_FillSortPaint(benchmark::State& state) {
    Client c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        c.list.filllines(QStringLiteral("大区"), {});
        c.delays(11);
        c.view->sort();
        benchmark::DoNotOptimize(c.form.lineTable->viewport()->grab());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillSortPaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// What the first show does with a restored area: the area lists, the line selector and the
// frame bar, the list of the area, and its first paint. Not inlined, so that
//   valgrind --tool=callgrind --toggle-collect='*firstshow*' bench_lines
//     --benchmark_filter=FirstShow/10000
// counts the instructions of exactly this work.
[[gnu::noinline]] void firstshow(Client& c) {
    c.list.loadareas();
    c.form.areaTitles.activate(c.form.initialAreaTitle);
    benchmark::DoNotOptimize(c.form.lineTable->viewport()->grab());
}

void BM_FirstShow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<Client>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        firstshow(*c);
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FirstShow)->Arg(12)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The heap the first show adds to the downloaded list: the records of the list, the rows
// of the view and the items of the line selector (the list's own text is counted before).
void BM_HeapPerShownLine(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    double perLine = 0;
    for (auto _ : state) {
        Client c(lines);
        const std::size_t before = mallinfo2().uordblks;
        firstshow(c);
        perLine = static_cast<double>(mallinfo2().uordblks - before) / lines;
    }
    state.counters["heap_bytes_per_line"] = perLine;
}
BENCHMARK(BM_HeapPerShownLine)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the downloaded list (login and refresh).
void BM_ParseLineList(benchmark::State& state) {
    const QString text = arealist(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(LineBook::parse(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseLineList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
