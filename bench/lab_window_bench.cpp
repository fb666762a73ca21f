// The lab window's costs against a bare Qt Charts window showing the same
// charts of the same results:
//   first paint: made, shown and painted whole, from nothing;
//   redraw: from a run's results being ready to the window painted whole
//   (charts made anew), against the bare window making and painting them;
// each variant in turn, many times, medians compared as ratios in one run;
// the bare window's charts are the lab window's size, and a span ends when
// the event loop has laid them out and painted the window. Beside it a bare
// window that makes only the chart in sight, as the lab window does.
// Then the longest wait of the event loop (a 5 ms timer) while the window
// measures for real with the lab itself, a short run, and how soon a Cancel
// in the middle of a long one leaves the window idle; the same while it
// opens and compares with a saved run of a million samples, and how soon it
// closes during such a read.
//   taskset -c 2 lab_window_bench [ROUNDS] [--shot FILE]
// (--shot keeps a picture of the window after the real run.)

#include <algorithm>
#include <optional>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>

#include "app/lab_bench.h"
#include "lab/session/worker_process.h"
#include "lab/report/json.h"
#include "lab/report/sample_results.h"
#include "lab/window/charts.h"
#include "lab/window/lab_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Made once: both windows are given the same results, made before either is timed.
const lab::LabResults& Fixture()
{
    static const lab::LabResults fixture = [] {
        lab::LabResults r = lab_sample::FullResults();
        r.inputs = {{"patterns", "the two test patterns"}, {"random", "random planes"}};
        return r;
    }();
    return fixture;
}

// Holds a run's results back until Release, so that the redraw is timed from
// the moment they are ready, after the window has painted the run's start.
class Gate {
public:
    void Arm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        m_open.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(m_mutex);
        m_open.wait(lock, [this] { return !m_armed; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_armed = false;
};

// Answers with the fixture, at once unless the gate is armed.
lab::Engine FixtureEngine(Gate* gate = nullptr)
{
    lab::Engine e;
    e.subjects = [](const lab::LabOptions&) {
        std::vector<lab::SubjectInfo> s;
        for (const lab::KernelResult& k : Fixture().kernels)
            s.push_back({k.name, k.title, k.kind, true, {}});
        return s;
    };
    e.measure = [gate](const lab::LabOptions&, const lab::RunControl&) {
        std::optional<lab::LabResults> results = Fixture();
        if (gate)
            gate->Pass();
        return results;
    };
    e.code = [](const std::string&) { return lab::CodeSpan{}; };
    return e;
}

// The size of the lab window's tabs, so that the bare window paints its
// charts at the size the lab window does (a bigger chart costs more to paint).
QSize LabTabsSize()
{
    static const QSize size = [] {
        lab::LabWindow w(FixtureEngine());
        w.show();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        return w.findChild<QTabWidget*>(QStringLiteral("charts"))->size();
    }();
    return size;
}

// The least a window with these charts takes: a tab a chart, nothing else.
class BareWindow : public QMainWindow {
public:
    BareWindow()
    {
        auto* tabs = new QTabWidget;
        tabs->setFixedSize(LabTabsSize());
        for (QChartView*& view : m_views) {
            view = new QChartView;
            view->setRenderHint(QPainter::Antialiasing);
            tabs->addTab(view, QStringLiteral("chart"));
        }
        setCentralWidget(tabs);
    }
    // All three charts, or (the stricter yardstick) only the one in sight.
    void Show(const lab::LabResults& r, bool all = true)
    {
        Set(0, lab::MakeTimeChart(r));
        if (!all)
            return;
        Set(1, lab::MakeSweepChart(r));
        Set(2, lab::MakePlacementChart(r));
    }

private:
    void Set(int i, QChart* chart)
    {
        QChart* old = m_views[i]->chart();
        m_views[i]->setChart(chart);
        delete old;
    }
    QChartView* m_views[3] = {};
};

// A chart is laid out by a posted event: painting before it has run paints
// the chart unplaced, and leaves the layout to be paid in the next span timed.
void Settle()
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Counts the paints a widget is given.
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Turns the event loop as the program would until the window is painted
// with its layouts done (both are posted events). A repaint() of our own
// after that would paint the whole window a second time.
void Painted(QWidget* window)
{
    PaintCount count;
    QChartView* inSight = nullptr;
    for (QChartView* view : window->findChildren<QChartView*>())
        if (view->isVisible())
            inSight = view;
    inSight->viewport()->installEventFilter(&count);
    Settle();
    if (count.paints == 0)
        window->repaint();
    inSight->viewport()->removeEventFilter(&count);
}

double FirstPaintLab(const lab::LabResults& r)
{
    Settle();  // what the window before left to do is not this one's
    const auto t0 = Clock::now();
    lab::LabWindow w(FixtureEngine());
    (void)r;
    w.Run();
    while (w.Measuring())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.show();
    Painted(&w);
    return Ms(t0);
}

double FirstPaintBare(const lab::LabResults& r, bool all = true)
{
    Settle();
    const auto t0 = Clock::now();
    BareWindow w;
    w.Show(r, all);
    w.show();
    Painted(&w);
    return Ms(t0);
}

// Which chart the window shows and at what size: the two must agree for the ratio to be fair.
QString ShownChartSize(QWidget* window)
{
    QString shown;
    for (QChartView* view : window->findChildren<QChartView*>())
        if (view->isVisible())
            shown += QStringLiteral("%1 %2x%3 ").arg(view->chart()->title()).arg(view->width()).arg(view->height());
    delete window;
    return shown.trimmed();
}

QWidget* LabShown()
{
    auto* w = new lab::LabWindow(FixtureEngine());
    w->Run();
    while (w->Measuring())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w->show();
    Settle();
    return w;
}

QWidget* BareShown()
{
    auto* w = new BareWindow;
    w->Show(Fixture());
    w->show();
    Settle();
    return w;
}

int Rounds(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--shot") == 0)
            ++i;
        else if (const int n = std::atoi(argv[i]); n > 0)
            return n;
    return 31;
}

const char* Shot(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shot") == 0)
            return argv[i + 1];
    return nullptr;
}

// The event loop's longest wait, watched with a 5 ms timer, while `busy` says
// the window is busy; `busy` is asked after each turn of the loop.
struct LoopWait {
    double longest = 0;  // ms
    int ticks = 0;
};

LoopWait WatchWhile(const std::function<bool()>& busy)
{
    LoopWait wait;
    QElapsedTimer since;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        wait.longest = std::max(wait.longest, since.nsecsElapsed() / 1e6);
        since.restart();
        ++wait.ticks;
    });
    since.start();
    timer.start();
    while (busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    timer.stop();
    return wait;
}

// The lab window's first paint and its redraw after a run against the bare
// windows', `rounds` times each, the variants in turn.
void CompareWithBareWindows(const lab::LabResults& results, int rounds)
{
    std::vector<double> labFirst, bareFirst, labRedraw, bareRedraw, sightFirst, sightRedraw;
    Gate gate;
    lab::LabWindow lab(FixtureEngine(&gate));
    lab.show();
    BareWindow bare, sight;
    bare.show();
    sight.show();
    Settle();
    for (int i = 0; i < rounds; ++i) {
        // Rotate which goes first, so that none always runs on a warmer cache.
        for (int k = 0; k < 3; ++k) {
            const int variant = (i + k) % 3;
            if (variant == 2) {
                sightFirst.push_back(FirstPaintBare(results, false));
                Settle();
                const auto t0 = Clock::now();
                sight.Show(results, false);
                Painted(&sight);
                sightRedraw.push_back(Ms(t0));
            } else if (variant == 0) {
                labFirst.push_back(FirstPaintLab(results));
                gate.Arm();
                lab.Run();
                Settle();  // the run's start painted
                const auto t0 = Clock::now();
                gate.Release();
                while (lab.Measuring())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                Painted(&lab);
                labRedraw.push_back(Ms(t0));
            } else {
                bareFirst.push_back(FirstPaintBare(results));
                Settle();
                const auto t0 = Clock::now();
                bare.Show(results);
                Painted(&bare);
                bareRedraw.push_back(Ms(t0));
            }
        }
    }
    std::printf("rounds %d, medians in ms\n", rounds);
    std::printf("first paint: lab window %.2f, bare charts window %.2f: %.2fx (goal <= 1.3x)\n", Median(labFirst),
                Median(bareFirst), Median(labFirst) / Median(bareFirst));
    std::printf("redraw after a run: lab window %.2f, bare charts window %.2f: %.2fx (goal <= 1.5x)\n",
                Median(labRedraw), Median(bareRedraw), Median(labRedraw) / Median(bareRedraw));
    std::printf("against a bare window that makes only the chart in sight, as the lab window does: first paint "
                "%.2f: %.2fx, redraw %.2f: %.2fx\n",
                Median(sightFirst), Median(labFirst) / Median(sightFirst), Median(sightRedraw),
                Median(labRedraw) / Median(sightRedraw));
}

// A real short run in the window: the event loop must keep turning. `shot`
// names a file for a picture of the window after it, or is null.
void RealRun(const char* shot)
{
    lab::LabOptions request;
    request.rounds = 5;
    lab::LabWindow window(QuorvexLabEngine(), request);
    window.show();
    Settle();
    const auto t0 = Clock::now();
    window.Run();
    const LoopWait wait = WatchWhile([&] { return window.Measuring(); });
    std::printf("a real run of %.0f ms in the window: %d timer ticks, longest wait of the event loop %.1f ms "
                "(goal <= 50 ms, the timer's own 5 ms included)\n",
                Ms(t0), wait.ticks, wait.longest);
    if (!window.Shown())
        std::printf("the real run gave no results\n");
    if (shot) {
        window.repaint();
        window.grab().save(QString::fromLocal8Bit(shot));
    }
}

// Cancel in the middle of a long real run: how soon the window is idle again.
void CancelALongRun()
{
    lab::LabOptions longRun;
    longRun.rounds = 100000;
    lab::LabWindow cancelled(QuorvexLabEngine(), longRun);
    cancelled.show();
    Settle();
    cancelled.Run();
    const auto started = Clock::now();
    while (Ms(started) < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto t1 = Clock::now();
    cancelled.CancelRun();
    while (cancelled.Measuring())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("cancel 1.5 s into a long real run: idle again after %.1f ms, %s\n", Ms(t1),
                cancelled.Shown() ? "with results (wrong)" : "no results taken from the part measured");
}

// A saved run of a million samples opened, then compared with: read and
// ranked off the GUI thread, whose event loop must keep turning; then a
// window closed while such a file is read, and how soon it is gone.
void ReadALargeRun()
{
    std::mt19937_64 rng(3);
    lab::LabResults big = lab_sample::FullResults();
    big.kernels[0] = lab_sample::TimedKernel(big.kernels[0].name, 1e-4, 1'000'000, rng);
    big.kernels[0].timing.counters.clear();  // 30 MB with the samples alone
    const QString file = QDir::temp().filePath(QStringLiteral("quorvex-lab-window-bench-%1.json").arg(getpid()));
    std::ofstream(file.toStdString()) << lab::ToJson(big);
    lab::LabWindow reader(QuorvexLabEngine());
    reader.show();
    Settle();
    for (const bool compare : {false, true}) {
        const auto t2 = Clock::now();
        if (!(compare ? reader.CompareWith(file) : reader.OpenResults(file)))
            std::printf("the read did not begin\n");
        const LoopWait wait = WatchWhile([&] { return reader.Reading(); });
        std::printf("%s a saved run of a million samples: %.0f ms, %d timer ticks, longest wait of the event "
                    "loop %.1f ms (goal <= 50 ms)%s\n",
                    compare ? "Compare With" : "Open Results", Ms(t2), wait.ticks, wait.longest,
                    (compare ? reader.ShownComparison().has_value() : reader.Shown() != nullptr)
                        ? ""
                        : qPrintable(QStringLiteral(", nothing shown (wrong): ") +
                                     reader.findChild<QLabel*>(QStringLiteral("status"))->text()));
    }
    lab::LabWindow closing(QuorvexLabEngine());
    closing.show();
    Settle();
    closing.OpenResults(file);
    const auto t3 = Clock::now();
    closing.close();
    std::printf("closed while reading it: closed after %.1f ms\n", Ms(t3));
    QFile::remove(file);
}

}  // namespace

int main(int argc, char** argv)
{
    // A run of the real lab starts this program again as its workers.
    if (const std::optional<int> status = LabWorker(argc, argv))
        return *status;
    lab::SetLabWorkerProgram("/proc/self/exe");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = Rounds(argc, argv);
    const lab::LabResults results = Fixture();

    // Warm both up once: fonts, styles and plugins are loaded by the first window of any kind.
    FirstPaintBare(results);
    FirstPaintLab(results);
    std::printf("charts painted: lab window %s, bare window %s\n", qPrintable(ShownChartSize(LabShown())),
                qPrintable(ShownChartSize(BareShown())));
    CompareWithBareWindows(results, rounds);
    RealRun(Shot(argc, argv));
    CancelALongRun();
    ReadALargeRun();
    return 0;
}
