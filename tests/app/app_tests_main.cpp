// The app tests' main: the lab starts this program again as a learner's
// routine's own process (/proc/self/exe --kernel-host) and as a run's worker
// (--lab-worker), as it starts quorvex.

#include <gtest/gtest.h>

#include <optional>

#include "app/lab_bench.h"
#include "lab/host/hosted_kernel.h"
#include "lab/session/worker_process.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> status = lab::KernelHostMain(argc, argv))
        return *status;
    if (const std::optional<int> status = LabWorker(argc, argv))
        return *status;
    lab::SetLabWorkerProgram("/proc/self/exe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
