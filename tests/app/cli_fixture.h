#pragma once
// What the tests of the program run from a shell share: the program started
// in a folder of the test's own, with a small environment, and read to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QXmlStreamReader>

#include "tests/support/isolated_settings.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

using testing_support::Finished;
using testing_support::Output;

// The environment of a machine without a display: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
inline const std::vector<std::string> kNoDisplay{};

// Runs the program (the one built, unless another copy is named) with these
// arguments in `folder`, with an environment of only PATH, HOME,
// XDG_CONFIG_HOME and `extra`, and reads what it prints.
inline Finished RunProgram(const std::vector<std::string>& args, const fs::path& folder, const std::vector<std::string>& extra,
                    Output output = Output::read, const std::string& program = QUORVEX_PROGRAM)
{
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + folder.string(),
                                 "XDG_CONFIG_HOME=" + testing_support::ConfigHome()};
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    return testing_support::RunToEnd({words, env, folder.string(), output});
}

class CommandLine : public ::testing::Test {
protected:
    CommandLine()
    {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-cli-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            folder = tmpl;
    }
    ~CommandLine() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

// Whether text is the pattern, where '*' stands for any run of characters.
inline bool Matches(std::string_view text, std::string_view pattern)
{
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return text == pattern;
    if (!text.starts_with(pattern.substr(0, star)))
        return false;
    text.remove_prefix(star);
    pattern.remove_prefix(star + 1);
    for (size_t skip = 0; skip <= text.size(); ++skip)
        if (Matches(text.substr(skip), pattern))
            return true;
    return false;
}

