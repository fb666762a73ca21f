// Every resource test reads the program's resources through the loaders, as
// the windows will.
#include <gtest/gtest.h>

#include "framework/resources/resources.h"
#include "res/quorvex_resources.h"

namespace {

class ResourcesEnvironment : public testing::Environment {
public:
    void SetUp() override { AfxSetResourceHandle(&QuorvexResources()); }
    void TearDown() override { AfxSetResourceHandle(nullptr); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

}  // namespace
