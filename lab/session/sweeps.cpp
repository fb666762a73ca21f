// The sweeps of a run: over the share of sums that saturate, and over the
// size of the planes.

#include <new>
#include <set>

#include "lab/report/table.h"
#include "lab/session/run.h"

namespace lab {

// Each kernel that is correct on random planes in which 0, 10, ... 100 percent
// of the sums saturate, in rounds of their own: where a loop branches on the
// carry, its time follows how often the branch goes each way.
void Run::SaturationSweep(LabResults& r)
{
    std::vector<std::unique_ptr<InputSet>> sets;
    for (int percent = 0; percent <= 100; percent += 10) {
        InputRequest request;
        request.kind = InputRequest::Kind::saturate;
        request.percent = percent;
        request.name = "saturate=" + std::to_string(percent);
        sets.push_back(MakeInputSet(request, m_commands, m_seed, m_pictures));
    }
    std::vector<Subject> subjects;
    std::vector<std::pair<const Entry*, int>> swept;
    for (const Entry& e : m_entries) {
        if (!e.timed)
            continue;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (const ChildVerdict v = e.checkOn(*sets[i]); v.kind != ChildVerdict::Kind::correct) {
                m_warnings.push_back(e.result.name + " is " + StatusName(StatusOf(v)) + " on " + sets[i]->name + ": " +
                                     v.detail);
                continue;
            }
            subjects.push_back(SubjectOn(e, *sets[i], e.result.name + " on " + sets[i]->name));
            swept.emplace_back(&e, static_cast<int>(i) * 10);
        }
    }
    Counters counters;
    RoundsOptions ro = Rounds(kSaturationRounds, r.seed + 2, "saturation sweep");
    ro.warmupMax = 10;
    ro.minSampleSeconds = kLeastSampleSeconds;
    ro.counters = &counters;
    const std::vector<SubjectTiming> timings = MeasureRounds(subjects, ro);
    const double pixels = static_cast<double>(r.width) * r.height;
    std::set<const Entry*> failed;  // a routine of one's own that failed in its process here, said once
    for (std::size_t j = 0; j < timings.size() && j < swept.size(); ++j) {
        const Entry& e = *swept[j].first;
        if (timings[j].stopped && e.host && failed.insert(&e).second)
            m_warnings.push_back(e.result.name + " is " + StatusName(StatusOf(e.host->Failure())) + ": " +
                                 FailureText(*e.host));
        SaturationPoint point;
        point.kernel = e.result.name;
        point.percent = swept[j].second;
        point.summary = timings[j].summary;
        point.branchMissesPerPixel = PerPixel(timings[j], &CounterValues::branchMisses, pixels);
        r.saturation.push_back(point);
    }
    if (r.countersNote.empty())
        r.countersNote = counters.WhyNoHardware();
}

// Each size is given about the same time, so that the small planes get many
// rounds and the whole sweep stays within half a minute.
void Run::Sweep(LabResults& r)
{
    if (!m_fastestBuiltin)
        return;
    std::vector<int> sides = m_options.sizes;
    if (sides.empty())
        for (int side = 16; side <= 4096; side *= 2)
            sides.push_back(side);
    int done = 0;
    for (const int side : sides) {
        if (m_control.Cancelled())
            return;
        const std::string stage = "sweep " + std::to_string(side) + "x" + std::to_string(side) + " (" +
                                  std::to_string(++done) + " of " + std::to_string(sides.size()) + ")";
        SweepSize(side, stage, r);
    }
}

// The fastest builtin and the copy on planes of one size, and the threaded
// pair too where the run has a pool: the threads pay off on the large planes only.
void Run::SweepSize(int side, const std::string& stage, LabResults& r)
{
    constexpr double kSecondsPerSize = 0.6;
    // A size the memory left cannot hold is left out, and the run fails
    // once the rest is reported: what was measured is not lost.
    std::unique_ptr<Planes> planes;
    try {
        planes = std::make_unique<Planes>(static_cast<std::size_t>(side) * side);
    } catch (const std::bad_alloc&) {
        const std::string mb = std::to_string((static_cast<std::size_t>(side) * side + (1 << 20) - 1) >> 20);
        const std::string why = "not enough memory for a " + std::to_string(side) + " x " + std::to_string(side) +
                                " plane (the sweep needs three of " + mb + " MB)";
        m_warnings.push_back("the sweep leaves out " + std::to_string(side) + "x" + std::to_string(side) + ": " + why);
        if (m_shortOfMemory.empty())
            m_shortOfMemory = why;
        return;
    }
    Planes* p = planes.get();
    const KernelFn fn = m_fastestBuiltin;
    struct Swept {
        std::string name;
        double planes;  // planes moved: three for a sum, two for a copy
        std::function<double()> run;
    };
    std::vector<Swept> swept = {
        {m_fastestBuiltinName, 3, Timed([fn, p] { fn(p->dst.get(), p->a.get(), p->b.get(), p->n); })},
        {kFloorName, 2, Timed([p] { CopyBytes(p->dst.get(), p->a.get(), p->n); })}};
    if (ThreadPool* pool = m_pool.get()) {
        swept.push_back(
            {kThreadedName, 3, Timed([fn, p, pool] { RunSplit(*pool, fn, p->dst.get(), p->a.get(), p->b.get(), p->n); })});
        swept.push_back({kThreadedFloorName, 2, Timed([p, pool] { CopySplit(*pool, p->dst.get(), p->a.get(), p->n); })});
    }
    std::vector<Subject> subjects;
    double once = 0;
    for (const Swept& s : swept) {
        subjects.push_back({s.name, s.run});
        once += s.run();
    }
    const int rounds = std::clamp(static_cast<int>(kSecondsPerSize / std::max(once, 1e-7)), 9, 2000);
    const std::vector<SubjectTiming> timings =
        MeasureRounds(subjects, Rounds(rounds, r.seed + static_cast<std::uint64_t>(side), stage));
    for (std::size_t i = 0; i < timings.size(); ++i) {
        SweepPoint point;
        point.kernel = subjects[i].name;
        point.side = side;
        point.bytes = swept[i].planes * p->n;
        point.summary = timings[i].summary;
        r.sweep.push_back(point);
    }
}

}  // namespace lab
