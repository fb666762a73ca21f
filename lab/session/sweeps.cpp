// The sweeps of a run: over the share of sums that saturate, and over the
// size of the planes.

#include <algorithm>
#include <new>
#include <set>

#include "lab/common/failure.h"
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

namespace {

// The time each size is given, shared among the inputs.
constexpr double kSecondsPerSize = 0.6;

std::string SideName(int side)
{
    return std::to_string(side) + "x" + std::to_string(side);
}

// "not enough memory for a 4096 x 4096 plane (the sweep needs three of 16 MB)"
std::string NoMemoryFor(int side, const char* planes)
{
    const std::string mb = std::to_string((static_cast<std::size_t>(side) * side + (1 << 20) - 1) >> 20);
    return "not enough memory for a " + std::to_string(side) + " x " + std::to_string(side) +
           " plane (the sweep needs " + planes + " of " + mb + " MB)";
}

}  // namespace

// Every subject timed and correct that runs on planes of any size, on each
// input made at each size by the rule that made it at the program's size.
void Run::Sweep(LabResults& r)
{
    std::vector<const Entry*> swept;
    for (const Entry& e : m_entries) {
        if (!e.timed)
            continue;
        if (!e.notSwept.empty())
            m_warnings.push_back("the sweep leaves out " + e.result.name + ": " + e.notSwept);
        else
            swept.push_back(&e);
    }
    if (swept.empty())
        return;
    std::vector<int> sides = m_options.sizes;
    if (sides.empty())
        for (int side = 16; side <= 4096; side *= 2)
            sides.push_back(side);
    std::set<std::string> said;  // what the sweep left out and why, said once
    int done = 0;
    for (const int side : sides) {
        const std::string stage = "sweep " + SideName(side) + " (" + std::to_string(++done) + " of " +
                                  std::to_string(sides.size()) + ")";
        for (std::size_t i = 0; i < m_requests.size() && !m_control.Cancelled(); ++i) {
            bool noMemory = false;
            const std::unique_ptr<InputSet> in = SweepInput(m_requests[i], side, swept, noMemory);
            if (noMemory)
                break;  // nor any other input of this size
            if (in)
                SweepOn(*in, side, swept, stage, said, r);
        }
    }
}

// The input at side x side, on a place of the program's of that size when a
// command is swept. None, with a warning, where it cannot be made; and
// noMemory raised where the memory left cannot hold it: the size is left
// out, and the run fails once the rest is reported, what was measured kept.
std::unique_ptr<InputSet> Run::SweepInput(const InputRequest& request, int side, const std::vector<const Entry*>& swept,
                                          bool& noMemory)
{
    const std::size_t n = static_cast<std::size_t>(side) * side;
    const auto leaveOut = [&](const std::string& why) {
        m_warnings.push_back("the sweep leaves out " + SideName(side) + ": " + why);
        if (m_shortOfMemory.empty())
            m_shortOfMemory = why;
        noMemory = true;
        return nullptr;
    };
    std::unique_ptr<Planes> planes;
    try {
        planes = std::make_unique<Planes>(n, Planes::Blank{});
    } catch (const std::bad_alloc&) {
        return leaveOut(NoMemoryFor(side, "three"));
    }
    try {
        std::vector<Picture> pictures;
        if (request.kind == InputRequest::Kind::images)
            for (const std::string& path : m_options.images)
                pictures.push_back(ReadPicture(path, side, side));  // scaled to the side, as to the program's
        const bool commands = std::any_of(swept.begin(), swept.end(), [](const Entry* e) {
            return e->result.kind == KernelResult::Kind::command;
        });
        std::unique_ptr<CommandPlanes> program = commands ? m_commands.makePlanesOfSize(side, side) : nullptr;
        return MakeInputSetOn(std::move(planes), std::move(program), request, side, side, m_seed, pictures);
    } catch (const std::bad_alloc&) {
        // Its planes, the two made, the sum they must give and the program's three; and two pictures.
        return leaveOut(NoMemoryFor(side, request.kind == InputRequest::Kind::images ? "eleven" : "nine"));
    } catch (const LabFailure& f) {
        m_warnings.push_back("the sweep leaves out " + request.name + " at " + SideName(side) + ": " + f.message);
        return nullptr;
    }
}

// The swept subjects correct on this input, in rounds of their own: each
// input of a size is given a share of the size's time, so that the small
// planes get many rounds and a default sweep of every subject stays within
// about a minute.
void Run::SweepOn(InputSet& in, int side, const std::vector<const Entry*>& swept, const std::string& stage,
                  std::set<std::string>& said, LabResults& r)
{
    std::vector<Subject> subjects;
    std::vector<const Entry*> timed;
    for (const Entry* e : swept) {
        if (e->host && e->host->state() == HostedKernel::State::failed)
            continue;  // said when it failed
        const ChildVerdict v = e->checkOn(in);
        if (v.kind != ChildVerdict::Kind::correct) {
            if (said.insert(e->result.name + " on " + in.name).second)
                m_warnings.push_back("the sweep leaves out " + e->result.name + " on " + in.name + ": it is " +
                                     StatusName(StatusOf(v)) + " at " + SideName(side) + ": " + v.detail);
            continue;
        }
        const std::string name = m_requests.size() > 1 ? e->result.name + " on " + in.name : e->result.name;
        subjects.push_back(SubjectOn(*e, in, name));
        timed.push_back(e);
    }
    double once = 0;
    for (const Subject& s : subjects) {
        const std::optional<TakenSample> sample = s.takeSample ? s.takeSample(1, false) : std::nullopt;
        once += s.takeSample ? (sample ? sample->seconds : 0) : s.runOnce();
    }
    const double seconds = kSecondsPerSize / static_cast<double>(m_requests.size());
    const int rounds = std::clamp(static_cast<int>(seconds / std::max(once, 1e-7)), 9, 2000);
    RoundsOptions ro = Rounds(rounds, r.seed + static_cast<std::uint64_t>(side), stage);
    ro.warmupMax = 10;
    const std::vector<SubjectTiming> timings = MeasureRounds(subjects, ro);
    const double pixels = static_cast<double>(r.width) * r.height;
    for (std::size_t j = 0; j < timings.size() && j < timed.size(); ++j) {
        const Entry& e = *timed[j];
        if (timings[j].stopped && e.host && said.insert(e.result.name).second)
            m_warnings.push_back(e.result.name + " is " + StatusName(StatusOf(e.host->Failure())) + ": " +
                                 FailureText(*e.host));
        SweepPoint point;
        point.kernel = e.result.name;
        point.input = in.name;
        point.side = side;
        point.bytes = e.result.bytesMoved / pixels * static_cast<double>(in.planes->n);  // planes moved, at this size
        point.summary = timings[j].summary;
        r.sweep.push_back(point);
    }
    // This input's planes are freed here; a routine's process lets go of them too.
    for (const Entry* e : swept)
        if (e->host)
            e->host->Forget(*in.planes->region, "letting go of the sweep's planes at " + SideName(side));
}

}  // namespace lab
