// What a paint of a 1024 x 1024 result view costs, against the least Qt
// itself needs for a picture of that size: drawImage of an image that is
// already in the target's pixel format. Both paint into the same kind of
// image a window's backing store is. Prints the ratio at the end, and what the
// view's paint allocates.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <string>

#include "core/quorvex_doc.h"
#include "display/quorvex_view.h"
#include "framework/drawing/dc.h"
#include "framework/drawing/dc_private.h"
#include "res/resource.h"

// Allocation tracking: every malloc of the process passes through here, so
// a copy or conversion of the plane during a paint would show.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<bool> g_tracking{false};
std::atomic<size_t> g_largest{0};
std::atomic<size_t> g_total{0};

void Track(size_t n)
{
    if (!g_tracking.load(std::memory_order_relaxed))
        return;
    g_total.fetch_add(n, std::memory_order_relaxed);
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
}
}  // namespace

extern "C" void* malloc(size_t n)
{
    Track(n);
    return __libc_malloc(n);
}

extern "C" void* calloc(size_t count, size_t n)
{
    Track(count * n);
    return __libc_calloc(count, n);
}

extern "C" void* realloc(void* p, size_t n)
{
    Track(n);
    return __libc_realloc(p, n);
}

namespace {

constexpr int kSide = 1024;
constexpr QImage::Format kTargetFormat = QImage::Format_RGB32;  // as the window's backing store
constexpr size_t kImageBytes = size_t{kSide} * kSide * 4;

// Both paints go into one target image. The bare copy's source lies half a
// page off the target: where the heap happens to put two such images 16
// bytes apart modulo a page, the copy runs several times slower, and the
// baseline would measure that coincidence instead of Qt.
struct Images {
    uchar* targetBytes = static_cast<uchar*>(std::aligned_alloc(4096, kImageBytes));
    uchar* sourceBytes = static_cast<uchar*>(std::aligned_alloc(4096, kImageBytes + 4096));
    QImage target{targetBytes, kSide, kSide, kSide * 4, kTargetFormat};
    QImage source{sourceBytes + 2048, kSide, kSide, kSide * 4, kTargetFormat};

    ~Images()
    {
        target = QImage();
        source = QImage();
        std::free(targetBytes);
        std::free(sourceBytes);
    }
};

Images& Shared()
{
    static Images images;
    return images;
}

// A result view with the plane of a document after a run, drawn without a window.
struct ViewPaint {
    CQuorvexDoc doc;
    CQuorvexView* view = static_cast<CQuorvexView*>(RUNTIME_CLASS(CQuorvexView)->CreateObject());
    QImage& target = Shared().target;

    ViewPaint()
    {
        doc.AddView(view);
        view->OnInitialUpdate();
        doc.OnCmdMsg(ID_RUN_MMX);
    }
    ~ViewPaint() { delete view; }  // it never had a window

    void Paint()
    {
        QPainter painter(&target);
        framework::SetLogicalOrigin(painter, 0, 0);
        CDC dc;
        dc.Attach(framework::HandleOf(&painter));
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        dc.Detach();
    }
};

void BM_ViewPaint(benchmark::State& state)
{
    ViewPaint paint;
    paint.Paint();  // fonts and caches warm
    size_t largest = 0, total = 0;
    for (auto _ : state) {
        g_largest = 0;
        g_total = 0;
        g_tracking = true;
        paint.Paint();
        g_tracking = false;
        largest = std::max<size_t>(largest, g_largest);
        total = g_total;
        benchmark::ClobberMemory();
    }
    state.counters["largest_alloc_B"] = static_cast<double>(largest);
    state.counters["alloc_B_per_paint"] = static_cast<double>(total);
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
// The fastest of several runs: the figure least disturbed by whatever else
// the machine is doing, for both paints alike.
double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_ViewPaint)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", Fastest);

void BM_BareDrawImage(benchmark::State& state)
{
    CQuorvexDoc doc;
    doc.OnCmdMsg(ID_RUN_MMX);
    QImage& target = Shared().target;
    QImage& converted = Shared().source;
    {
        QPainter painter(&converted);
        painter.drawImage(0, 0, QImage(doc.m_pDest, kSide, kSide, kSide, QImage::Format_Grayscale8));
    }
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, converted);
        painter.end();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BareDrawImage)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", Fastest);

// Console output as usual, plus the ratio of the two paints at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "min")
                m_time[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto view = m_time.find("BM_ViewPaint");
        const auto bare = m_time.find("BM_BareDrawImage");
        if (view != m_time.end() && bare != m_time.end() && bare->second > 0)
            std::printf("view paint / bare drawImage, fastest runs: %.2f (goal: at most 2)\n",
                        view->second / bare->second);
    }

private:
    std::map<std::string, double> m_time;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // the view's text needs the system font
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
