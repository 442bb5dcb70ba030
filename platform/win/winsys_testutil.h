#pragma once
// Test helpers of the platform system services: a private scratch folder per test, scoped
// environment variables, and the helper program the tests start.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win/testutil/scratch.h"

namespace winsys_test {

class ScratchDir : public testutil::ScratchDir {
 public:
  ScratchDir() : testutil::ScratchDir((std::filesystem::temp_directory_path() / "winsys-XXXXXX").string()) {}
};

using testutil::ReadText;
using testutil::ScopedEnv;
using testutil::WriteText;

inline std::string TestProg() { return std::string(VEK_TEST_BIN_DIR) + "/winsys_testprog"; }

// Waits (bounded) for a file a child writes when it is ready.
inline bool WaitForFile(const std::string& path, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (std::filesystem::exists(path)) return true;
    ::usleep(10000);
  }
  return false;
}

// A name unique to this test process, so parallel runs never share named objects.
inline std::string UniqueName(const std::string& base) { return base + "-" + std::to_string(::getpid()); }

}  // namespace winsys_test
