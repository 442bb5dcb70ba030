#pragma once
// Helpers of the tests of companion programs, data folder, settings and jobs: a scratch
// folder, scoped environment variables and a log reader.
#include <string>

#include "client/core/log.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace jobs_test {

class Scratch : public testutil::ScratchDir {
 public:
  Scratch() : testutil::ScratchDir("/tmp/vek-jobs-XXXXXX") {}
};

using testutil::ScopedEnv;

inline void WriteFile(const std::string& path, const std::string& text) { testutil::WriteText(path, text); }
inline std::string ReadFile(const std::string& path) { return testutil::ReadText(path); }

// The client log written into a scratch folder for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    ResetLogForTest();
    SetLogFolder(dir_.path());
  }
  ~LogCapture() { ResetLogForTest(); }
  std::string Text() const {
    if (CurrentLogFilePath().empty()) return {};
    return ReadFile(win::ResolvePath(CurrentLogFilePath()));
  }
  size_t Count(const std::string& needle) const {
    std::string text = Text();
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  Scratch dir_;
};

}  // namespace jobs_test
