#pragma once
// A learner's routines of a run (--kernel): named from their requests here,
// loaded and run only in a process of their own.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "lab/host/hosted_kernel.h"
#include "lab/kernels/user_kernel.h"

namespace lab {

struct UserKernel {
    std::string request;                 // as --kernel gave it
    LoadedKernel named;                  // name, title, path; fn stays null
    std::shared_ptr<HostedKernel> host;  // null until started
};

// Two libraries with the same symbol: each is named by its file as well.
// Nothing of a library is loaded; a file that is not there is a bad request (*error).
std::vector<UserKernel> NameUserKernels(const std::vector<std::string>& requests, std::string* error);
// Each in its own process, loaded there. A library that cannot be loaded or
// has no such function is a bad request (*error); one that crashes, hangs or
// exits while loading stays, failed, to be reported.
void StartUserKernels(std::vector<UserKernel>& user, std::string* error, const std::atomic<bool>* cancel);
// How a routine failed in its process, for its row: "SIGSEGV while loading the
// library", with the end of what it printed.
std::string FailureText(const HostedKernel& host, bool sayWhile = true);

}  // namespace lab
