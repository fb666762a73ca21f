#include "isolated_settings.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "quorvex-config-";

struct ConfigHome {
    std::string path;
    bool owned = true;
};

ConfigHome MakeConfigHome()
{
    // A test that starts another test program over its own settings hands it
    // its folder; the folder stays its owner's.
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    if (const char* handed = std::getenv("QUORVEX_TEST_CONFIG_HOME")) {
        const std::filesystem::path folder(handed);
        if (folder.parent_path() == temp && folder.filename().string().rfind(kPrefix, 0) == 0 &&
            std::filesystem::is_directory(folder)) {
            ::setenv("XDG_CONFIG_HOME", handed, 1);
            return {handed, false};
        }
    }
    std::string tmpl = (temp / (std::string(kPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a settings folder for the tests");
    ::setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    return {tmpl, true};
}

// Static initialisation runs before main, so before any settings are read.
const ConfigHome g_configHome = MakeConfigHome();

struct Cleanup {
    ~Cleanup()
    {
        std::error_code ec;
        if (g_configHome.owned)
            std::filesystem::remove_all(g_configHome.path, ec);
    }
} g_cleanup;

}  // namespace

namespace testing_support {
const std::string& ConfigHome()
{
    return g_configHome.path;
}
}  // namespace testing_support
