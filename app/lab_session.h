#pragma once
// One run of the lab, behind `quorvex --bench` and the lab window: the
// subjects (the document's commands, the lab's routines, the threaded one,
// the memory floor and a learner's own), each checked on every input before
// it is timed, the rounds, and the sweeps. Private to the lab's driver, whose
// parts are lab_session.cpp (the subjects and the rounds), lab_sweeps.cpp
// (the size and saturation sweeps, the placement of the loops) and
// lab_bench.cpp (the report and the entry points).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/lab_bench.h"
#include "core/quorvex_doc.h"
#include "lab/inputs/inputs.h"
#include "lab/host/hosted_kernel.h"
#include "lab/host/shared_region.h"
#include "lab/inputs/pictures.h"
#include "lab/kernels/kernel.h"
#include "lab/kernels/thread_pool.h"
#include "lab/session/subject_names.h"
#include "lab/kernels/user_kernel.h"
#include "lab/kernels/verify.h"
#include "lab/measure/machine.h"
#include "lab/measure/rounds.h"

namespace lab_session {

using lab::KernelResult;
using Clock = std::chrono::steady_clock;

constexpr const char* kThreadedName = "threaded";
constexpr const char* kFloorName = "copy";
constexpr const char* kThreadedFloorName = "copy-threads";

// A kernel whose slowest input takes this many times its fastest is data-dependent.
constexpr double kDataDependentAbove = 1.5;

// Rounds of the saturation sweep: eleven shares for every kernel.
constexpr int kSaturationRounds = 9;

// The shortest sample: a routine quicker than this is run several times in a
// row for each sample, so that one interrupt is not a tenth of its time. Half
// a millisecond left the quick kernels' samples spread 8-12% (MAD) on a shared
// host and their medians moving with it; 1.5 ms brings that to 2-5% for a
// third more time (bench/repeatability).
constexpr double kLeastSampleSeconds = 1.5e-3;

// A name as --kernels takes it: "Run Basic" is "run-basic".
using lab::ListName;
double Seconds(Clock::time_point from);
double MedianOf(std::vector<double> v);

// Three planes of one size, on 64-byte lines, of seeded random bytes. They
// live in one region of shared memory, so that a learner's routine, in its
// own process, adds these very planes and the result is read here.
struct Planes {
    std::size_t n;
    std::shared_ptr<lab::SharedRegion> region;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> dst, a, b;  // within region, which frees them
    explicit Planes(std::size_t bytes)
        : n(bytes), region(Share(bytes)), dst(At(0), &Kept), a(At(1), &Kept), b(At(2), &Kept)
    {
        std::mt19937_64 rng(20240601);
        for (std::uint8_t* p : {dst.get(), a.get(), b.get()})
            for (std::size_t i = 0; i < n; ++i)
                p[i] = static_cast<std::uint8_t>(rng());
    }
    // The sources of one input, and a blank result.
    explicit Planes(const lab::InputPlanes& input)
        : n(input.a.size()), region(Share(n)), dst(At(0), &Kept), a(At(1), &Kept), b(At(2), &Kept)
    {
        std::memset(dst.get(), 0, n);
        std::memcpy(a.get(), input.a.data(), n);
        std::memcpy(b.get(), input.b.data(), n);
    }
    // A plane and a line beyond it, so that the next starts on a line too.
    static std::size_t Stride(std::size_t bytes) { return (bytes + 63) / 64 * 64 + 64; }
    // Throws std::bad_alloc when there is no such memory.
    static std::shared_ptr<lab::SharedRegion> Share(std::size_t bytes)
    {
        return std::make_shared<lab::SharedRegion>(3 * Stride(bytes));
    }
    std::uint8_t* At(int plane) const { return region->data() + plane * Stride(n); }
    static void Kept(void*) noexcept {}
};

// What the kernels add on one input: its planes on 64-byte lines, the sum
// they must give, and a document of its own that holds them as its sources.
struct InputSet {
    std::string name;
    lab::InputInfo info;
    std::unique_ptr<Planes> planes;
    std::vector<std::uint8_t> want;
    std::unique_ptr<CQuorvexDoc> doc;
};

// One row of the table while it is being made: the result, how to check it
// on an input's planes and how to time it there.
struct Entry {
    KernelResult result;
    bool timed = false;  // correct everywhere: timed on every input
    // How it does on the input's planes: correct, or wrong with the first
    // wrong pixel; a learner's routine, checked in a child, may crash or hang.
    std::function<lab::ChildVerdict(InputSet&)> checkOn;
    std::function<std::function<double()>(InputSet&)> runOn;
    // A routine whose samples are taken in its own process: the subject's
    // takeSample on the input, in place of runOn's function.
    std::function<std::function<std::optional<lab::TakenSample>(int, bool)>(InputSet&)> sampleOn;
    lab::HostedKernel* host = nullptr;  // that routine's process, which says how it failed
};

// A learner's routine: named from its request here, loaded and run only in
// a process of its own.
struct UserKernel {
    std::string request;                      // as --kernel gave it
    lab::LoadedKernel named;                  // name, title, path; fn stays null
    std::shared_ptr<lab::HostedKernel> host;  // null until started
};

// "pixel 12 of 1048576: 200 + 100 should be 255, got 44", or empty when the plane is the sum.
std::string FirstDifference(const std::uint8_t* got, const InputSet& in);
lab::ChildVerdict Verdict(const std::string& wrong);
// A routine on the input's own planes, from a blank result.
std::string CheckKernelOn(lab::KernelFn fn, InputSet& in);
std::function<double()> TimeKernelOn(lab::KernelFn fn, InputSet& in);
KernelResult::Status StatusOf(const lab::ChildVerdict& verdict);
// Hardware counts per pixel: the median over the samples where counted.
std::optional<double> PerPixel(const lab::SubjectTiming& t, std::optional<double> lab::CounterValues::*field,
                               double pixels);
// Two libraries with the same symbol: each is named by its file as well.
// Nothing of a library is loaded; a file that is not there is a bad request (*error).
std::vector<UserKernel> NameUserKernels(const std::vector<std::string>& requests, std::string* error);
// Each in its own process, loaded there. A library that cannot be loaded or
// has no such function is a bad request (*error); one that crashes, hangs or
// exits while loading stays, failed, to be reported.
void StartUserKernels(std::vector<UserKernel>& user, std::string* error, const std::atomic<bool>* cancel);
// How a routine failed in its process, for its row: "SIGSEGV while loading the
// library", with the end of what it printed.
std::string FailureText(const lab::HostedKernel& host, bool sayWhile = true);
lab::Subject SubjectOn(const Entry& e, InputSet& in, const std::string& name);
// Every subject a run could time, in the table's order, with these routines of one's own.
std::vector<lab::SubjectInfo> SubjectsWith(const std::vector<UserKernel>& user);

class Lab {
public:
    Lab(const LabOptions& options, const CRuntimeClass* documentClass, const lab::RunControl& control)
        : m_options(options), m_documentClass(documentClass), m_control(control)
    {
    }

    // Throws lab::LabFailure for a bad request or a file that cannot be read.
    void Prepare();
    // Nothing when cancelled.
    std::optional<lab::LabResults> Measure();
    int Report(const lab::LabResults& results);

private:
    void WriteResult(lab::LabResults& results);
    bool Wanted(const std::string& name) const
    {
        return m_options.kernels.empty() ||
               std::find(m_wanted.begin(), m_wanted.end(), ListName(name)) != m_wanted.end();
    }
    std::unique_ptr<InputSet> MakeInputSet(const lab::InputRequest& request);
    void AddCommands();
    void AddBuiltins();
    void AddThreaded();
    void AddUserKernels();
    void CheckOnInputs();
    void SaturationSweep(lab::LabResults& results);
    void Sweep(lab::LabResults& results);
    void Placement(lab::LabResults& results);
    // The rounds' report of where they are, as the caller's stage.
    std::function<void(int, int, const std::string&)> StageProgress(const std::string& stage) const
    {
        if (!m_control.progress)
            return {};
        const lab::RunControl* control = &m_control;
        return [control, stage](int round, int rounds, const std::string& subject) {
            control->progress(stage, round, rounds, subject);
        };
    }

    const LabOptions& m_options;
    const CRuntimeClass* m_documentClass;
    const lab::RunControl& m_control;
    std::vector<std::string> m_wanted;
    std::vector<UserKernel> m_user;
    std::optional<lab::LabResults> m_baseline;
    std::vector<lab::InputRequest> m_requests;
    std::vector<lab::Picture> m_pictures;
    std::vector<std::unique_ptr<InputSet>> m_inputs;
    std::uint64_t m_seed = 0;
    std::unique_ptr<lab::ThreadPool> m_pool;
    std::vector<Entry> m_entries;
    int m_threads = 1;
    lab::MachineState m_machine;
    lab::KernelFn m_fastestBuiltin = nullptr;
    std::string m_fastestBuiltinName;
    std::vector<std::string> m_warnings;
    std::string m_shortOfMemory;  // why a part of the run was left out: the run fails
};

// Prepare, then Measure; memory that runs out is a lab::LabFailure.
std::optional<lab::LabResults> PrepareAndMeasure(Lab& lab);

}  // namespace lab_session
