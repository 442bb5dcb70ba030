#pragma once
// Test-only helpers shared by the tests of the platform system services and of the client core:
// a private scratch folder removed with all it holds, environment variables set for a scope, and
// whole files written and read as text, and a bounded wait for a file another process makes.
#include <cstdlib>
#include <cstdio>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace testutil {

class ScratchDir {
 public:
  // `tmpl` is a mkdtemp template: a path ending in "XXXXXX".
  explicit ScratchDir(std::string tmpl) {
    char* p = ::mkdtemp(tmpl.data());
    if (!p) {
      // Without its folder a test would build paths from the root: stop the test program.
      std::fprintf(stderr, "ScratchDir: cannot create %s\n", tmpl.c_str());
      std::abort();
    }
    path_ = p;
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // A test may have taken away its own rights to the folder.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Sets a variable of this process's environment; the old value (or its absence) comes back at
// the end of the scope.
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
  std::optional<std::string> old_;
};

// Writes the whole file, making its folders first.
inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Waits (bounded) for a file another process writes when it is ready.
inline bool WaitForFile(const std::string& path, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (std::filesystem::exists(path)) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace testutil
