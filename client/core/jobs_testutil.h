/*
 * Each helper ties a change of process or disk state to an object's lifetime: the constructor
 * makes it and the destructor takes it back. LogCapture owns a Scratch and points the process-wide
 * log at it, so one capture at a time is the rule, since a second one resets the log state of the
 * first.
 */
#pragma once
// Helpers of the tests of companion programs, data folder, settings and jobs: a scratch
// folder, scoped environment variables and a log reader.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "client/core/log.h"
#include "platform/win/file.h"

namespace jobs_test {

class Scratch {
 public:
  Scratch() {
    // mkdtemp writes the final name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/vek-jobs-XXXXXX";
    char* p = ::mkdtemp(tmpl);
    path_ = p ? p : "";
  }
  ~Scratch() {
    std::error_code ec;
    // Gives the owner full rights on the folder again, so one that a test made read-only can still
    // be emptied; errors go to ec because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  // Empty when the variable was not set before, which differs from set to an empty text: the
  // destructor then unsets it.
  std::optional<std::string> old_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The client log written into a scratch folder for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    // The log keeps its file path once computed, so the reset must come first for the new folder
    // to take effect.
    ResetLogForTest();
    SetLogFolder(dir_.path());
  }
  // Runs before dir_ is destroyed, so the log has let go of the folder when it is deleted.
  ~LogCapture() { ResetLogForTest(); }
  std::string Text() const {
    if (CurrentLogFilePath().empty()) return {};
    return ReadFile(win::ResolvePath(CurrentLogFilePath()));
  }
  size_t Count(const std::string& needle) const {
    std::string text = Text();
    size_t n = 0;
    // Steps one character past each hit, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  Scratch dir_;
};

}  // namespace jobs_test
