#pragma once
// Test helpers of the platform system services: a private scratch folder per test, scoped
// environment variables, and the helper program the tests start.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/platform/win/testutil/scratch.h"

namespace winsys_test {

class ScratchDir : public testutil::ScratchDir {
 public:
  ScratchDir() : testutil::ScratchDir((std::filesystem::temp_directory_path() / "winsys-XXXXXX").string()) {}
};

using testutil::ReadText;
using testutil::ScopedEnv;
using testutil::WaitForFile;
using testutil::WriteText;

inline std::string TestProg() { return std::string(VEK_TEST_BIN_DIR) + "/winsys_testprog"; }

// A name unique to this test process, so parallel runs never share named objects.
inline std::string UniqueName(const std::string& base) { return base + "-" + std::to_string(::getpid()); }

}  // namespace winsys_test
