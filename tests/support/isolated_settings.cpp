#include "isolated_settings.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string MakeConfigHome()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvex-config-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a settings folder for the tests");
    ::setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    return tmpl;
}

// Static initialisation runs before main, so before any settings are read.
const std::string g_configHome = MakeConfigHome();

struct Cleanup {
    ~Cleanup()
    {
        std::error_code ec;
        std::filesystem::remove_all(g_configHome, ec);
    }
} g_cleanup;

}  // namespace

namespace testing_support {
const std::string& ConfigHome()
{
    return g_configHome;
}
}  // namespace testing_support
