#include "lab/session/subject_code.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "lab/inspect/routine.h"
#include "lab/kernels/kernel.h"
#include "lab/session/subject_names.h"
#include "lab/session/user_kernels.h"

namespace lab {

namespace {

// A learner's routine by the name the lab gives it: its symbol, or
// "file.so:symbol" where two libraries give the same one. Its code is read in
// a process of its own, which loads the library: nothing of it runs here.
CodeSpan UserKernelCode(const std::string& subject, const std::vector<std::string>& requests)
{
    for (const UserKernel& user : NameUserKernels(requests, nullptr)) {
        if (subject != user.named.kernel.name)
            continue;
        const HostedKernel host(user.named, HostLimits::FromEnvironment());
        if (host.state() != HostedKernel::State::ready)
            return {};
        const HostedCode& code = host.Code();
        CodeSpan span{reinterpret_cast<const void*>(static_cast<std::uintptr_t>(code.address)), code.bytes.size(),
                      code.symbol};
        span.bytes = code.bytes;
        return span;
    }
    return {};
}

}  // namespace

CodeSpan CodeAt(const void* address)
{
    const std::optional<Routine> r = RoutineAt(address);
    if (!r)  // neither a symbol nor the call-frame table covers it
        return {address, 0, ""};
    return {r->start, r->size, r->name};
}

CodeSpan SubjectCode(const ProgramCommands& commands, const std::string& subject,
                     const std::vector<std::string>& userKernels)
{
    for (const ProgramCommands::Command& c : commands.commands)
        if (c.name == subject)
            return c.code ? c.code() : CodeSpan{};
    if (subject == kFloorName || subject == kThreadedFloorName)
        return {nullptr, 0, "memcpy of the C library"};
    if (subject == kThreadedName)
        return {nullptr, 0, "the builtin its run chose, which these results do not name"};
    if (const std::optional<Kernel> k = BuiltinKernel(subject); k && k->build)
        return CodeAt(reinterpret_cast<const void*>(k->build));
    return UserKernelCode(subject, userKernels);
}

void AttachSubjectCode(Engine& engine, const ProgramCommands& commands)
{
    // A learner's routine is read once for each request: its process is
    // started again only for a library not yet read.
    struct State {
        std::mutex mutex;
        std::vector<std::string> requests;
        std::map<std::pair<std::string, std::string>, CodeSpan> read;  // (subject, its request) -> code
    };
    auto state = std::make_shared<State>();
    engine.subjects = [subjects = std::move(engine.subjects), state](const LabOptions& options) {
        {
            std::lock_guard lock(state->mutex);
            state->requests = options.userKernels;
        }
        return subjects(options);
    };
    engine.code = [state, commands](const std::string& subject) {
        std::vector<std::string> requests;
        {
            std::lock_guard lock(state->mutex);
            requests = state->requests;
        }
        for (const UserKernel& user : NameUserKernels(requests, nullptr)) {
            if (user.named.kernel.name != subject)
                continue;
            const auto key = std::make_pair(subject, user.request);
            {
                std::lock_guard lock(state->mutex);
                if (const auto found = state->read.find(key); found != state->read.end())
                    return found->second;
            }
            const CodeSpan span = SubjectCode(commands, subject, requests);
            std::lock_guard lock(state->mutex);
            return state->read[key] = span;
        }
        return SubjectCode(commands, subject, requests);
    };
}

}  // namespace lab
