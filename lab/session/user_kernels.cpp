/*
 * Names the routines asked for, gives each a process, and puts a failed one into words.
 * NameUserKernels comes first, since StartUserKernels hands each named routine to its host; both
 * keep only the first bad request in *error.
 */
#include "lab/session/user_kernels.h"

#include <algorithm>

namespace lab {

std::vector<UserKernel> NameUserKernels(const std::vector<std::string>& requests, std::string* error)
{
    std::vector<UserKernel> named;
    for (const std::string& request : requests) {
        LoadedKernel k = NameUserKernel(request);
        if (!k.ok()) {
            if (error && error->empty())
                *error = "cannot use --kernel " + request + ": " + k.error;
            continue;
        }
        named.push_back({request, std::move(k), nullptr});
    }
    // Copied before any is renamed: of two called "f", both count 2 and both are qualified, where
    // counting the live names would leave the second bare.
    std::vector<std::string> names;
    for (const UserKernel& u : named)
        names.push_back(u.named.kernel.name);
    for (UserKernel& u : named) {
        Kernel& k = u.named.kernel;
        if (std::count(names.begin(), names.end(), k.name) > 1 && k.name.find(':') == std::string::npos)
            k.name = QualifiedKernelName(u.named);
    }
    return named;
}

void StartUserKernels(std::vector<UserKernel>& user, std::string* error, const std::atomic<bool>* cancel)
{
    const HostLimits limits = HostLimits::FromEnvironment();
    for (UserKernel& u : user) {
        // A second call leaves a routine that has a host as it is.
        if (u.host)
            continue;
        u.host = std::make_shared<HostedKernel>(u.named, limits, cancel);
        if (u.host->state() == HostedKernel::State::refused && error && error->empty())
            *error = "cannot use --kernel " + u.request + ": " + u.host->Refusal();
    }
}

std::string FailureText(const HostedKernel& host, bool sayWhile)
{
    std::string text = host.Failure().detail;
    if (sayWhile && !host.FailedWhile().empty())
        text += " while " + host.FailedWhile();
    // Nothing is added when it printed nothing.
    if (const std::string printed = host.Printed(); !printed.empty())
        text += "; it printed \"" + printed + "\"";
    return text;
}

}  // namespace lab
