// Entry point of the tests that start the whole program. Each case starts the
// program once, and a process can do that only once: ctest runs every case in
// a process of its own, and so does this program when it is asked for several.
// The QApplication is made by each case, after it has chosen its screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr const char* kOneCase = "QUORVEX_TEST_ONE_CASE";

std::string Quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The cases gtest would run with these arguments, as its listing names them.
std::vector<std::string> SelectedCases(const std::string& command)
{
    std::vector<std::string> cases;
    FILE* listing = ::popen((command + " --gtest_list_tests").c_str(), "r");
    if (!listing)
        return cases;
    std::string suite;
    char line[1024];
    while (std::fgets(line, sizeof line, listing)) {
        std::string text(line);
        text = text.substr(0, text.find_first_of("#\n"));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.empty())
            continue;
        if (text.front() != ' ')
            suite = text;
        else
            cases.push_back(suite + text.substr(text.find_first_not_of(' ')));
    }
    ::pclose(listing);
    return cases;
}

int RunEachAlone(const std::string& self, const std::vector<std::string>& cases)
{
    ::setenv(kOneCase, "1", 1);
    std::vector<std::string> failed;
    for (const std::string& name : cases) {
        const int status = std::system((Quoted(self) + " --gtest_filter=" + Quoted(name)).c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed.push_back(name);
    }
    std::printf("\n%zu cases, each in a process of its own: %zu failed\n", cases.size(), failed.size());
    for (const std::string& name : failed)
        std::printf("  FAILED %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool listing = false;
    std::string command = Quoted(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        listing = listing || arg == "--gtest_list_tests";
        command += " " + Quoted(arg);
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!listing && !std::getenv(kOneCase)) {
        const std::vector<std::string> cases = SelectedCases(command);
        if (cases.size() > 1)
            return RunEachAlone(argv[0], cases);
    }
    return RUN_ALL_TESTS();
}
