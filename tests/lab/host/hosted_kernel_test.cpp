// A learner's routine in its own process: the planes it is given stay mapped
// there until the lab lets go of them.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "lab/host/hosted_kernel.h"
#include "lab/host/shared_region.h"
#include "lab/kernels/user_kernel.h"

namespace {

// The lab's planes its process has mapped now.
int MappedPlanes(pid_t pid)
{
    // The kernel gives a mapping its own line in maps, so counting the lines with the memfd's name
    // counts mapped regions, and opening the file anew shows the process as it is at that moment.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        count += line.find("/memfd:quorvex-planes") != std::string::npos;
    return count;
}

TEST(HostedKernel, PlanesLetGoOfAreUnmappedInItsProcessAndSharedAgainWhenCalledOn)
{
    lab::SetKernelHostProgram(QUORVEX_PROGRAM);
    const lab::LoadedKernel named = lab::NameUserKernel(EXAMPLE_KERNEL_PATH);
    ASSERT_TRUE(named.ok()) << named.error;
    lab::HostedKernel host(named, lab::HostLimits{});
    ASSERT_EQ(host.state(), lab::HostedKernel::State::ready) << host.Refusal();
    const lab::SharedRegion first(3 * 4096), second(3 * 4096);
    // A region is three pages: the result at 0, the two inputs at 4096 and 8192. Their first bytes
    // are 200 and 100, and 200 + 100 = 300 does not fit a byte, so the saturated sum expected in
    // p[0] is 255.
    const auto call = [&host](const lab::SharedRegion& r) {
        std::uint8_t* p = r.data();
        p[4096] = 200;
        p[2 * 4096] = 100;
        return host.Call(r, p, p + 4096, p + 2 * 4096, 4096, "a call") && p[0] == 255;
    };
    // Taken before the first call, so that the counts below are differences made by the calls and
    // by Forget alone.
    const int before = MappedPlanes(host.pid());
    ASSERT_TRUE(call(first) && call(second));
    EXPECT_EQ(MappedPlanes(host.pid()), before + 2);
    EXPECT_TRUE(host.Forget(first, "letting go"));
    EXPECT_EQ(MappedPlanes(host.pid()), before + 1) << "the other is still there";
    EXPECT_TRUE(host.Forget(first, "letting go")) << "a region not shared is nothing to let go of";
    EXPECT_TRUE(call(first)) << "shared again";
    EXPECT_EQ(MappedPlanes(host.pid()), before + 2);
    EXPECT_TRUE(call(second));
}

}  // namespace
