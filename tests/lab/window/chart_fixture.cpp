/*
 * Builds the fixed results that the chart tests draw, and reads finished charts back through their
 * series, axes and child items. Fixture starts from the sample run, replaces its kernels, then
 * adds timings per input and the three sweeps. Around derives the spread of a timing from one
 * median, so a test can work out the expected figures by hand. Much of the data is tied together
 * by a kernel's position in the list, so reordering the kernels means changing the indices too.
 */
#include "chart_fixture.h"

#include <algorithm>

#include <QGraphicsSimpleTextItem>

#include "lab/report/compare.h"
#include "lab/report/sample_results.h"
#include "lab/window/charts.h"

namespace chart_test {

// The median is in seconds and spread is a fraction of it: 2.31e-3 with 0.02 gives an interval
// from about 2.264 ms to 2.379 ms.
lab::Summary Around(double median, double spread)
{
    lab::Summary s;
    s.count = 40;
    s.median = median;
    s.mean = median * 1.01;
    s.min = median * 0.97;
    s.max = median * 1.2;
    s.ciLow = median * (1 - spread);
    s.ciHigh = median * (1 + spread * 1.5);  // not symmetric: a swapped end shows
    return s;
}

KernelResult Kernel(const std::string& name, KernelResult::Kind kind, double median, double spread, double vsFloor)
{
    KernelResult k;
    k.name = name;
    k.title = name + " title";
    k.kind = kind;
    k.timing.name = name;
    k.timing.summary = Around(median, spread);
    k.vsFloor = lab::Ratio{vsFloor, vsFloor * 0.98, vsFloor * 1.03};
    k.gigabytesPerSecond = 3.0 / median / 1e9 * 1024 * 1024;
    return k;
}

namespace {

// Eight kernels of every kind and status, each ratio to its floor the one
// the lab gives.
std::vector<KernelResult> TimedKernels()
{
    // The order matters: the lines below, and OnThreeInputs, pick kernels by index. The last
    // argument of each is only a placeholder, since the loop computes the ratio again from the
    // medians.
    std::vector<KernelResult> kernels = {
        Kernel("run-basic", KernelResult::Kind::command, 2.31e-3, 0.02, 21.4),
        Kernel("sse2", KernelResult::Kind::builtin, 0.137e-3, 0.04, 1.27),
        Kernel("avx2", KernelResult::Kind::builtin, 0.113e-3, 0.03, 1.05),
        Kernel("run-broken", KernelResult::Kind::user, 0.5e-3, 0.01, 4.6),
        Kernel("avx512bw", KernelResult::Kind::builtin, 0, 0, 0),
        Kernel("threaded", KernelResult::Kind::threaded, 0.061e-3, 0.08, 0.93),
        Kernel("copy", KernelResult::Kind::floor, 0.076e-3, 0.025, 1.0),
        Kernel("copy-threads", KernelResult::Kind::floor, 0.045e-3, 0.06, 1.0),
    };
    // Must come before the loop, which picks the floor by thread count.
    kernels[5].threads = kernels[7].threads = 8;
    for (KernelResult& k : kernels) {
        k.bytesMoved = (k.kind == KernelResult::Kind::floor ? 2.0 : 3.0) * 1024 * 1024;
        // A copy moves two planes and a kernel three, hence the 1.5. For run-basic the floor is
        // 0.076 ms × 1.5 = 0.114 ms, and 2.31 / 0.114 gives 20.26; threaded is held against
        // copy-threads instead.
        const double floor = kernels[k.threads > 1 ? 7 : 6].timing.summary.median * 1.5;
        const double ratio = k.timing.summary.median / floor;
        k.vsFloor = lab::Ratio{ratio, ratio * 0.98, ratio * 1.03};
    }
    // Marked by hand, not found from the medians: threaded has a shorter one.
    kernels[2].fastest = true;
    kernels[3].status = KernelResult::Status::wrong;
    kernels[3].detail = "pixel (3, 5) is 12, not 255";
    kernels[4].status = KernelResult::Status::skipped;
    // Cleared after the loop, which would otherwise give the skipped kernel a ratio of 0.
    kernels[4].timing.summary = {};
    kernels[4].vsFloor.reset();
    kernels[6].vsFloor.reset();  // the floors carry no ratio
    kernels[7].vsFloor.reset();
    return kernels;
}

// Three inputs, each correct kernel timed on each but run-basic WRONG on
// random, and the threaded ones on the first only.
void OnThreeInputs(lab::LabResults& r)
{
    r.inputs = {{"patterns", "the two test patterns"}, {"random", "random planes, seed 7"}, {"full", "255 everywhere"}};
    // Runs on across kernels, so the pattern of slowdowns shifts from one kernel to the next.
    int n = 0;
    for (KernelResult& k : r.kernels) {
        k.inputs.clear();
        if (k.status != KernelResult::Status::correct)
            continue;
        for (const lab::InputInfo& in : r.inputs) {
            lab::InputTiming t;
            t.input = in.name;
            ++n;
            // The factor cycles through 1.37, 1.74, 2.11, 2.48 and 1, so run-basic takes about
            // 3.16 ms on patterns and 4.02 ms on random. The spread grows with n, so no two
            // intervals have the same relative width.
            t.timing.summary = Around(k.timing.summary.median * (1 + 0.37 * (n % 5)), 0.03 + 0.001 * n);
            k.inputs.push_back(t);
        }
    }
    r.kernels[0].inputs[1].correct = false;  // run-basic on random: not drawn, whatever its times
    r.kernels[5].inputs.clear();              // threaded: timed on the first input only
    r.kernels[7].inputs.clear();
    r.kernels[0].dataDependenceNote = "data-dependent: full is 2.1x the patterns";
}

// Two kernels over six plane sizes, two loops over a line's 64 offsets, two
// kernels over eleven shares of saturating sums.
void Sweeps(lab::LabResults& r)
{
    r.sweep.clear();
    for (const char* kernel : {"avx2", "sse2"})
        for (int side = 16, i = 0; side <= 4096; side *= 4, ++i) {
            // The sides are 16, 64, 256, 1024 and 4096. The level follows the step, not the
            // machine's cache sizes: avx2 at side 256 has i = 2, so 192 KiB, L3 and 60 / 1.8 =
            // 33.3 GB/s.
            lab::SweepPoint p;
            p.kernel = kernel;
            p.side = side;
            p.bytes = 3.0 * side * side;
            p.level = i < 3 ? "L" + std::to_string(i + 1) : "memory";
            p.gigabytesPerSecond = (kernel[0] == 'a' ? 60 : 45) / (1 + i * 0.4);
            p.summary = Around(p.bytes / p.gigabytesPerSecond / 1e9, 0.02);
            r.sweep.push_back(p);
        }
    r.placement.clear();
    for (const char* loop : {"Run Asm", "Run MMX"})
        for (int offset = 0; offset < 64; ++offset) {
            lab::PlacementPoint p;
            p.loop = loop;
            p.offset = offset;
            // Offsets 15, 31, 47 and 63 stand out: 1.34 for Run Asm and, at half the penalty, 1.17
            // for Run MMX. Offset 0 is exactly 1.
            p.vsAligned = 1 + (offset % 16 == 15 ? 0.34 : 0.001 * offset) * (loop[4] == 'A' ? 1 : 0.5);
            p.summary = Around(1.4e-3 * p.vsAligned, 0.01);
            r.placement.push_back(p);
        }
    r.saturation.clear();
    for (const char* kernel : {"run-asm", "avx2"})
        for (int percent = 0; percent <= 100; percent += 10) {
            lab::SaturationPoint p;
            p.kernel = kernel;
            p.percent = percent;
            const double base = kernel[0] == 'r' ? 1.1e-3 : 0.12e-3;
            // A parabola that is 0 at both ends and 1 at 50%: run-asm peaks at 1.1 ms × 1.9 = 2.09
            // ms, while avx2 rises by only 1%.
            p.summary = Around(base * (1 + (kernel[0] == 'r' ? 0.9 : 0.01) * percent * (100 - percent) / 2500.0), 0.02);
            r.saturation.push_back(p);
        }
}

}  // namespace

lab::LabResults Fixture()
{
    lab::LabResults r = lab_sample::FullResults();
    r.machine.l3 = 30 * 1024 * 1024;  // a size apart from L2's in MiB, as the rules are labelled
    // Has to precede OnThreeInputs, which reads each kernel's status and median.
    r.kernels = TimedKernels();
    OnThreeInputs(r);
    Sweeps(r);
    return r;
}
// An unknown name fails the test but does not stop it: the first kernel is returned, so the list
// must not be empty. The reference points into r, which has to outlive it.
const KernelResult& ByName(const lab::LabResults& r, const QString& name)
{
    for (const KernelResult& k : r.kernels)
        if (QString::fromStdString(k.name) == name)
            return k;
    ADD_FAILURE() << "no kernel " << name.toStdString();
    return r.kernels.front();
}

// Looks at the chart's direct children only, and tells them apart by the string stored under data
// key 0.
QStringList Texts(QChart* chart, const char* kind)
{
    QStringList texts;
    for (QGraphicsItem* item : chart->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->data(0).toString() == kind)
            texts << text->text();
    return texts;
}

QBarCategoryAxis* Categories(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis))
            return c;
    return nullptr;
}

// Both conditions count: the rules drawn across the plot have names and two points.
std::vector<QLineSeries*> Whiskers(QChart* chart)
{
    std::vector<QLineSeries*> found;
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart))
        if (line->name().isEmpty() && line->count() == 6)
            found.push_back(line);
    return found;
}

// In the axis's own values, not pixels. The line needs at least one point, as the first one seeds
// both ends.
std::pair<double, double> XRange(const QLineSeries* line)
{
    double low = line->at(0).x(), high = low;
    for (const QPointF& p : line->points())
        low = std::min(low, p.x()), high = std::max(high, p.x());
    return {low, high};
}

QLineSeries* Named(QChart* chart, const QString& name)
{
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart))
        if (line->name() == name)
            return line;
    return nullptr;
}

// The verdicts are written by hand to agree with the intervals: avx2's lies wholly above 1, sse2's
// wholly below, and copy's spans it.
QChart* Comparison()
{
    lab::Comparison c;
    c.kernels = {{"avx2", {1.043, 1.021, 1.07}, {}, lab::KernelComparison::Verdict::slower},
                 {"sse2", {0.962, 0.93, 0.99}, {}, lab::KernelComparison::Verdict::faster},
                 {"copy", {1.004, 0.97, 1.05}, {}, lab::KernelComparison::Verdict::same}};
    return lab::MakeComparisonChart(c);
}

}  // namespace chart_test
