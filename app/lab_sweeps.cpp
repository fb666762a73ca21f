#include "app/lab_session.h"

#include <cmath>
#include <new>
#include <set>

#include "lab/kernels/placed_loops.h"
#include "lab/report/table.h"

namespace lab_session {

// Each kernel that is correct on random planes in which 0, 10, ... 100 percent
// of the sums saturate, in rounds of their own: where a loop branches on the
// carry, its time follows how often the branch goes each way.
void Lab::SaturationSweep(lab::LabResults& r)
{
    std::vector<std::unique_ptr<InputSet>> sets;
    for (int percent = 0; percent <= 100; percent += 10) {
        lab::InputRequest request;
        request.kind = lab::InputRequest::Kind::saturate;
        request.percent = percent;
        request.name = "saturate=" + std::to_string(percent);
        sets.push_back(MakeInputSet(request));
    }
    std::vector<lab::Subject> subjects;
    std::vector<std::pair<const Entry*, int>> swept;
    for (const Entry& e : m_entries) {
        if (!e.timed)
            continue;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (const lab::ChildVerdict v = e.checkOn(*sets[i]); v.kind != lab::ChildVerdict::Kind::correct) {
                m_warnings.push_back(e.result.name + " is " + lab::StatusName(StatusOf(v)) + " on " + sets[i]->name +
                                     ": " + v.detail);
                continue;
            }
            subjects.push_back(SubjectOn(e, *sets[i], e.result.name + " on " + sets[i]->name));
            swept.emplace_back(&e, static_cast<int>(i) * 10);
        }
    }
    lab::Counters counters;
    lab::RoundsOptions ro;
    ro.rounds = kSaturationRounds;
    ro.warmupMax = 10;
    ro.seed = r.seed + 2;
    ro.minSampleSeconds = kLeastSampleSeconds;
    ro.counters = &counters;
    ro.progress = StageProgress("saturation sweep");
    ro.cancel = m_control.cancel;
    const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
    const double pixels = static_cast<double>(r.width) * r.height;
    std::set<const Entry*> failed;  // a routine of one's own that failed in its process here, said once
    for (std::size_t j = 0; j < timings.size() && j < swept.size(); ++j) {
        const Entry& e = *swept[j].first;
        if (timings[j].stopped && e.host && failed.insert(&e).second)
            m_warnings.push_back(e.result.name + " is " + lab::StatusName(StatusOf(e.host->Failure())) + ": " +
                                 FailureText(*e.host));
        lab::SaturationPoint point;
        point.kernel = swept[j].first->result.name;
        point.percent = swept[j].second;
        point.summary = timings[j].summary;
        point.branchMissesPerPixel = PerPixel(timings[j], &lab::CounterValues::branchMisses, pixels);
        r.saturation.push_back(point);
    }
    if (r.countersNote.empty())
        r.countersNote = counters.WhyNoHardware();
}

// Each size is given about the same time, so that the small planes get many
// rounds and the whole sweep stays within half a minute.
void Lab::Sweep(lab::LabResults& r)
{
    if (!m_fastestBuiltin)
        return;
    std::vector<int> sides = m_options.sizes;
    if (sides.empty())
        for (int side = 16; side <= 4096; side *= 2)
            sides.push_back(side);
    constexpr double kSecondsPerSize = 0.6;
    int done = 0;
    for (const int side : sides) {
        if (m_control.Cancelled())
            return;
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
            ++done;
            continue;
        }
        Planes& p = *planes;
        Planes* pp = &p;
        const lab::KernelFn fn = m_fastestBuiltin;
        // The threaded pair too where the run has a pool: the threads pay off on the large planes only.
        struct Swept {
            std::string name;
            double planes;  // planes moved: three for a sum, two for a copy
            std::function<double()> run;
        };
        std::vector<Swept> swept = {
            {m_fastestBuiltinName, 3,
             [fn, pp] {
                 const auto start = Clock::now();
                 fn(pp->dst.get(), pp->a.get(), pp->b.get(), pp->n);
                 return Seconds(start);
             }},
            {kFloorName, 2, [pp] {
                 const auto start = Clock::now();
                 lab::CopyBytes(pp->dst.get(), pp->a.get(), pp->n);
                 return Seconds(start);
             }}};
        if (lab::ThreadPool* pool = m_pool.get()) {
            swept.push_back({kThreadedName, 3, [fn, pp, pool] {
                                 const auto start = Clock::now();
                                 lab::RunSplit(*pool, fn, pp->dst.get(), pp->a.get(), pp->b.get(), pp->n);
                                 return Seconds(start);
                             }});
            swept.push_back({kThreadedFloorName, 2, [pp, pool] {
                                 const auto start = Clock::now();
                                 lab::CopySplit(*pool, pp->dst.get(), pp->a.get(), pp->n);
                                 return Seconds(start);
                             }});
        }
        std::vector<lab::Subject> subjects;
        double once = 0;
        for (const Swept& s : swept) {
            subjects.push_back({s.name, s.run});
            once += s.run();
        }
        lab::RoundsOptions ro;
        ro.rounds = std::clamp(static_cast<int>(kSecondsPerSize / std::max(once, 1e-7)), 9, 2000);
        ro.seed = r.seed + static_cast<std::uint64_t>(side);
        ro.progress = StageProgress("sweep " + std::to_string(side) + "x" + std::to_string(side) + " (" +
                                    std::to_string(++done) + " of " + std::to_string(sides.size()) + ")");
        ro.cancel = m_control.cancel;
        const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
        for (std::size_t i = 0; i < timings.size(); ++i) {
            lab::SweepPoint point;
            point.kernel = subjects[i].name;
            point.side = side;
            const double bytes = swept[i].planes * p.n;
            point.bytes = bytes;
            point.level = lab::CacheLevelFor(static_cast<std::size_t>(bytes), r.machine);
            point.summary = timings[i].summary;
            point.gigabytesPerSecond = point.summary.median > 0 ? bytes / point.summary.median / 1e9 : 0;
            r.sweep.push_back(point);
        }
    }
}

// Run Asm's and Run MMX's loops, the same instructions started at every byte
// of a line, interleaved so that the machine's drift falls on all of them alike.
void Lab::Placement(lab::LabResults& r)
{
    constexpr std::size_t kBytes = 64 * 1024;
    Planes p(kBytes);
    std::vector<std::uint8_t> fresh(p.dst.get(), p.dst.get() + kBytes);
    Planes* pp = &p;
    const std::uint8_t* start = fresh.data();
    for (const auto& [kind, loop] : {std::pair{LoopKind::Byte, "Run Asm"}, std::pair{LoopKind::Mmx, "Run MMX"}}) {
        std::vector<lab::Subject> subjects;
        for (int offset = 0; offset < kLineBytes; ++offset) {
            const PlacedLoop placed = LoopAt(kind, offset);
            subjects.push_back({std::string(loop) + " +" + std::to_string(offset), [placed, pp, start] {
                                    // The same starting plane every time, outside the timed span.
                                    std::memcpy(pp->dst.get(), start, pp->n);
                                    const auto begin = Clock::now();
                                    placed(pp->dst.get(), pp->a.get(), pp->n, nullptr);
                                    return Seconds(begin);
                                }});
        }
        lab::RoundsOptions ro;
        ro.rounds = 15;
        ro.warmupMax = 10;
        ro.seed = r.seed + (kind == LoopKind::Mmx);
        ro.progress = StageProgress(std::string(loop) + " placement");
        ro.cancel = m_control.cancel;
        const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
        const double aligned = timings.empty() ? 0 : timings[0].summary.median;
        for (std::size_t i = 0; i < timings.size(); ++i) {
            lab::PlacementPoint point;
            point.loop = loop;
            point.offset = static_cast<int>(i);
            point.summary = timings[i].summary;
            point.vsAligned = aligned > 0 ? point.summary.median / aligned : 1;
            r.placement.push_back(point);
        }
    }
}

}  // namespace lab_session
