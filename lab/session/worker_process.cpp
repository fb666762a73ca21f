/*
 * Carries out a lab run in a child process and brings its results back. The parent turns options
 * into words, starts the program with them after a flag, and drains two pipes until the child is
 * done; the child parses the words, measures, and writes its results as JSON on standard output.
 * Standard error carries marked lines for progress and two notes, and whatever else is printed
 * there becomes the reason of a failure. An option needs its word in both WorkerWords and
 * FromWorkerWords, since an unknown word ends the worker.
 */
#include "lab/session/worker_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "lab/common/failure.h"
#include "lab/report/json.h"
#include "lab/session/run.h"

namespace lab {

namespace {

constexpr const char* kWorkerFlag = "--lab-worker";
// Set in the child by Spawn and looked for by LabWorkerProgram; its presence counts, not its
// value.
constexpr const char* kWorkerEnvironment = "QUORVEX_LAB_WORKER";
constexpr std::size_t kMostOutput = 256u << 20;  // a run's JSON with its samples is a few MiB
constexpr std::size_t kKeptErrors = 2048;        // the end of what it printed besides its progress
// A mark counts only at the very start of a line; a line that has it further in is kept as
// ordinary output.
constexpr char kProgressMark[] = "\x1eprogress\t";
// What a worker's run says besides its results: the sweep's size it had no
// memory for, the sum of the pictures it could not write.
constexpr char kShortOfMemoryMark[] = "\x1eshort-of-memory\t";
constexpr char kNotWrittenMark[] = "\x1enot-written\t";

// The whole value must be a number from -1 to 2^30, which fits an int. Where stoll throws, on an
// empty or overflowing value, the catch falls through to the same failure as "12x", which the
// check of end refuses.
int Number(const std::string& word, const std::string& value)
{
    try {
        std::size_t end = 0;
        const long long n = std::stoll(value, &end);
        if (end == value.size() && n >= -1 && n <= 1 << 30)
            return static_cast<int>(n);
    } catch (const std::exception&) {
    }
    throw LabFailure{2, "worker request '" + word + "' is not a number"};
}

// Takes the full range of 64 bits, which Number would refuse. A sign, a trailing character or an
// overflow is a failure, so a seed is never quietly changed.
std::uint64_t Seed(const std::string& word, const std::string& value)
{
    std::uint64_t seed = 0;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, seed);
    if (value.empty() || error != std::errc() || at != end)
        throw LabFailure{2, "worker request '" + word + "' is not a seed"};
    return seed;
}

// One word for each value, the key repeated, so the values need no separator and keep their order.
void Put(std::vector<std::string>& words, const char* key, const std::vector<std::string>& values)
{
    for (const std::string& v : values)
        words.push_back(std::string(key) + "=" + v);
}

// The worker's side: its progress on standard error, a line at most every
// tenth of a second, so that the process that waits for it is not woken to
// share the core with it round by round.
RunControl WorkerControl()
{
    RunControl control;
    // Shared, because a std::function may be copied and the copies must keep one time between
    // them.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    control.progress = [last](const std::string& stage, int done, int total, const std::string& subject) {
        const auto now = std::chrono::steady_clock::now();
        // The last round passes whatever the time since the line before, so the parent sees the
        // count reach its total. Stages other than "measuring" are not sent.
        if (stage != "measuring" || (now - *last < std::chrono::milliseconds(100) && done != total))
            return;
        *last = now;
        std::fprintf(stderr, "%s%d\t%d\t%s\n", kProgressMark, done, total, subject.c_str());
        std::fflush(stderr);
    };
    return control;
}

// Takes a status as waitpid gave it for a process that has ended.
std::string Ending(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// What a worker said on standard error: progress lines are reported, the
// rest kept (its end) for a failure's reason.
class ErrorLines {
public:
    explicit ErrorLines(const std::function<void(int, int, const std::string&)>& progress) : m_progress(progress) {}

    void Add(std::string_view bytes)
    {
        // A read may stop in the middle of a line, so the bytes after the last newline wait here
        // for the next call to complete them.
        m_pending.append(bytes);
        for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, end + 1))
            Line(m_pending.substr(0, end));
    }
    std::string Said() const { return m_kept; }
    const std::string& ShortOfMemory() const { return m_shortOfMemory; }
    const std::string& NotWritten() const { return m_notWritten; }

private:
    void Line(const std::string& line)
    {
        if (line.rfind(kProgressMark, 0) == 0) {
            int done = 0, total = 0;
            char subject[256] = "";
            // Both numbers are needed, but the subject may be missing and is then empty. The width
            // of 255 leaves room for the ending null in the 256 bytes.
            if (std::sscanf(line.c_str() + sizeof kProgressMark - 1, "%d\t%d\t%255[^\n]", &done, &total, subject) >= 2 &&
                m_progress)
                m_progress(done, total, subject);
            return;
        }
        if (line.rfind(kShortOfMemoryMark, 0) == 0) {
            m_shortOfMemory = line.substr(sizeof kShortOfMemoryMark - 1);
            return;
        }
        if (line.rfind(kNotWrittenMark, 0) == 0) {
            m_notWritten = line.substr(sizeof kNotWrittenMark - 1);
            return;
        }
        // RunWorkerProcess tells a single line from several by this "; ", so the two must change
        // together.
        m_kept += (m_kept.empty() ? "" : "; ") + line;
        if (m_kept.size() > kKeptErrors)
            m_kept.erase(0, m_kept.size() - kKeptErrors);
    }

    // A reference, not a copy: the function given to the constructor must outlive this object.
    const std::function<void(int, int, const std::string&)>& m_progress;
    std::string m_pending, m_kept, m_shortOfMemory, m_notWritten;
};

// One line on standard error, its newlines made spaces so that it stays one.
void Say(const char* mark, std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::fprintf(stderr, "%s%s\n", mark, text.c_str());
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& words, int out, int err)
{
    // argv points into these strings, so args must be complete before the first pointer is taken
    // and must not change after. It is all built before the fork, leaving the child little to do
    // before its exec.
    std::vector<std::string> args{program, kWorkerFlag};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Done here and in the parent as well, because either may run first: the group must exist
        // before WaitFor kills by it.
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDONLY);
        // The copies at 0, 1 and 2 stay open through the exec, while the pipes' own descriptors
        // close there. The child leaves by _exit, so it does not flush the output buffers it
        // inherited from the parent.
        if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // A worker never starts workers of its own, whatever program it is.
        setenv(kWorkerEnvironment, "1", 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);
    return pid;
}

// What waiting for a worker came to: what it wrote, how it ended, whether
// it was killed (past its time, cancelled, or writing without end).
struct Waited {
    std::string text;
    int status = 0;
    bool killed = false, cancelled = false;
};

// Reads the worker's output and errors until both pipes are closed, or it
// has ended and what it wrote is read (something it started may hold them
// open after it), then ends its group and reaps it.
Waited WaitFor(pid_t pid, int out, int err, double limitSeconds, const std::atomic<bool>* cancel, ErrorLines& errors)
{
    Waited w;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    bool ended = false;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    // With reads that do not block, a pipe with nothing left gives EAGAIN and the loop goes on to
    // look at the time and at cancel.
    for (pollfd& f : fds)
        fcntl(f.fd, F_SETFL, O_NONBLOCK);
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // Asked only while the worker runs: one already seen to have ended is read to its end, not
        // called late.
        if (!ended && ((cancel && cancel->load()) || std::chrono::steady_clock::now() > deadline ||
                       w.text.size() > kMostOutput)) {
            w.cancelled = cancel && cancel->load();
            w.killed = true;
            break;
        }
        // Taken before waitpid, so the pass that first sees the end is not the last. Bytes may
        // still be in the pipes, and a pass takes at most 64 KiB from each; the loop stops only
        // after a later pass that reads nothing.
        const bool drained = ended;
        if (!ended)
            ended = waitpid(pid, &w.status, WNOHANG) == pid;
        // A wait of at most 100 ms bounds how late a cancel, the deadline or the worker's end is
        // noticed. After the end there is nothing to wait for, only bytes to collect.
        if (poll(fds, 2, ended ? 0 : 100) < 0 && errno != EINTR)
            break;
        bool read = false;
        for (pollfd& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
            if (n > 0) {
                read = true;
                if (&f == &fds[0])
                    w.text.append(buffer, static_cast<std::size_t>(n));
                else
                    errors.Add(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(f.fd);
                // poll passes over a negative descriptor, and the loop ends once both are
                // negative.
                f.fd = -1;
            }
        }
        if (drained && !read)
            break;
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    kill(-pid, SIGKILL);  // it, when killed, and whatever it started, such as a routine's process
    // Only where the loop has not reaped it already; a signal that interrupts the wait starts it
    // again.
    if (!ended)
        while (waitpid(pid, &w.status, 0) < 0 && errno == EINTR) {
        }
    return w;
}

std::string& WorkerProgram()
{
    static std::string program;  // none until a program says it answers --lab-worker
    return program;
}

}  // namespace

// Empty in a worker whatever path was set, and empty until SetLabWorkerProgram is called.
const std::string& LabWorkerProgram()
{
    static const std::string none;
    return std::getenv(kWorkerEnvironment) ? none : WorkerProgram();
}

void SetLabWorkerProgram(const std::string& path)
{
    WorkerProgram() = path;
}

// Options at their defaults are mostly left out, and the worker's own defaults stand for them. The
// format, the samples and the number of processes are not sent, as FromWorkerWords fixes them.
std::vector<std::string> WorkerWords(const LabOptions& o)
{
    std::vector<std::string> words;
    if (o.rounds > 0)
        words.push_back("rounds=" + std::to_string(o.rounds));
    if (o.seed)
        words.push_back("seed=" + std::to_string(*o.seed));
    words.push_back("cpu=" + std::to_string(o.cpu));
    words.push_back("threads=" + std::to_string(o.threads));
    Put(words, "kernel", o.kernels);
    Put(words, "user", o.userKernels);
    Put(words, "input", o.inputs);
    Put(words, "image", o.images);
    if (!o.threadedBuiltin.empty())
        words.push_back("builtin=" + o.threadedBuiltin);
    for (int side : o.sizes)
        words.push_back("size=" + std::to_string(side));
    if (o.sweep)
        words.push_back("sweep");
    if (o.placement)
        words.push_back("placement");
    if (o.saturationSweep)
        words.push_back("saturation");
    if (!o.writeResult.empty())
        words.push_back("write=" + o.writeResult);
    if (o.why)
        words.push_back("penalty");
    return words;
}

LabOptions FromWorkerWords(const std::vector<std::string>& words)
{
    LabOptions o;
    // Fixed for each worker: the parent parses JSON, and one process means the worker measures by
    // itself.
    o.format = LabOptions::Format::json;
    o.samples = true;
    o.processes = 1;
    o.inWorker = true;
    for (const std::string& word : words) {
        // Split at the first "=", so "image=a=b.png" keeps "a=b.png" as its value. A word without
        // one, such as "sweep", is all key.
        const std::size_t eq = word.find('=');
        const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "rounds")
            o.rounds = Number(word, value);
        else if (key == "seed")
            o.seed = Seed(word, value);
        else if (key == "cpu")
            o.cpu = Number(word, value);
        else if (key == "threads")
            o.threads = Number(word, value);
        else if (key == "kernel")
            o.kernels.push_back(value);
        else if (key == "user")
            o.userKernels.push_back(value);
        else if (key == "input")
            o.inputs.push_back(value);
        else if (key == "image")
            o.images.push_back(value);
        else if (key == "builtin")
            o.threadedBuiltin = value;
        else if (key == "size")
            o.sizes.push_back(Number(word, value));
        else if (key == "sweep" || key == "placement" || key == "saturation")
            (key == "sweep" ? o.sweep : key == "placement" ? o.placement : o.saturationSweep) = true;
        else if (key == "write")
            o.writeResult = value;
        else if (key == "penalty")  // the penalty taken; the explaining is the run's that started it
            o.why = true;
        else
            throw LabFailure{2, "unknown worker request '" + word + "'"};
    }
    return o;
}

// Empty when the first argument is not the worker flag, which leaves the program to its ordinary
// course; otherwise the status to exit with.
std::optional<int> LabWorkerMain(int argc, char** argv, const ProgramCommands& commands)
{
    if (argc < 2 || std::strcmp(argv[1], kWorkerFlag) != 0)
        return std::nullopt;
    try {
        const LabOptions options = FromWorkerWords(std::vector<std::string>(argv + 2, argv + argc));
        const RunControl control = WorkerControl();
        Run run(options, commands, control);
        const std::optional<LabResults> results = PrepareAndMeasure(run);
        if (!results)
            return 1;
        // Both notes go to standard error, since standard output must hold the JSON and nothing
        // else.
        if (!run.ShortOfMemory().empty())
            Say(kShortOfMemoryMark, run.ShortOfMemory());
        if (!results->resultNotWritten.empty())
            Say(kNotWrittenMark, results->resultNotWritten);
        const std::string text = ToJson(*results);
        // Results cut short by a failed write or flush give status 1, so the parent reports a
        // failure and does not try to parse them.
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const LabFailure& failure) {
        // RunWorkerProcess looks for this prefix and cuts off its nine characters, so a change
        // here needs one there.
        std::fprintf(stderr, "quorvex: %s\n", failure.message.c_str());
        return failure.status;
    }
}

WorkerOutcome RunWorkerProcess(const std::string& program, const std::vector<std::string>& words, double limitSeconds,
                               const std::function<void(int, int, const std::string&)>& progress,
                               const std::atomic<bool>* cancel)
{
    WorkerOutcome outcome;
    // False from the start, so each early return below is a failure; it turns true only once the
    // results have parsed.
    outcome.run.ok = false;
    int out[2], err[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile, which could
    // otherwise hold a pipe open after the worker is gone.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        outcome.run.failure = std::string("could not be started: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t pid = Spawn(program, words, out[1], err[1]);
    // The parent must let go of its write ends, or the pipes would never come to an end for
    // WaitFor.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        outcome.run.failure = std::string("could not be started: ") + std::strerror(errno);
        return outcome;
    }
    ErrorLines errors(progress);
    const Waited w = WaitFor(pid, out[0], err[0], limitSeconds, cancel, errors);
    outcome.cancelled = w.cancelled;
    const std::string& text = w.text;
    const int status = w.status;
    if (w.killed) {
        outcome.run.failure = text.size() > kMostOutput ? "wrote more than 256 MiB"
                                                          : "still running after " + std::to_string(std::lround(limitSeconds)) + " s";
        return outcome;
    }
    const std::string said = errors.Said();
    // A refusal is the worker's one line and nothing more: any second line would have brought in a
    // "; ". The message is passed on without its prefix.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRefusedStatus && said.rfind("quorvex: ", 0) == 0 &&
        said.find("; ") == std::string::npos)
        outcome.refusal = said.substr(9);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.run.failure = Ending(status) + (said.empty() ? "" : ": " + said);
        return outcome;
    }
    // A status of 0 is not enough: output that does not parse is a failure too.
    LoadedResults loaded = FromJson(text);
    if (!loaded.ok()) {
        outcome.run.failure = "gave no results: " + loaded.error;
        return outcome;
    }
    outcome.run.ok = true;
    outcome.run.clockMHzBefore = loaded.results.machine.clockMHzBefore;
    outcome.run.clockMHzAfter = loaded.results.machine.clockMHzAfter;
    outcome.run.throughputBefore = loaded.results.machine.throughputBefore;
    outcome.run.throughputAfter = loaded.results.machine.throughputAfter;
    outcome.run.loadAverage = loaded.results.machine.loadAverage;
    outcome.results = std::move(loaded.results);
    // Set after the move, so the note the worker sent on standard error is what stands in the
    // results.
    outcome.results->resultNotWritten = errors.NotWritten();
    outcome.shortOfMemory = errors.ShortOfMemory();
    return outcome;
}

}  // namespace lab
