#pragma once
// Every test program that links isolated_settings.cpp keeps its settings in a
// temporary folder of its own, set before anything reads settings; the real
// user's files are never touched. A test program started by another with
// QUORVEX_TEST_CONFIG_HOME naming that one's folder shares it instead.

#include <string>

namespace testing_support {
// The XDG_CONFIG_HOME of this test run.
const std::string& ConfigHome();
}  // namespace testing_support
