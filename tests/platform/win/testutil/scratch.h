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
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

namespace testutil {

namespace scratch_detail {

// The scratch folders this process made and has not removed yet. A case that ends its process
// with std::exit (a fresh copy of the program running one case) skips the destructors of its
// locals, so the folders left are removed when the process exits; a forked child (a death test)
// removes none of its parent's.
struct Registry {
  std::mutex mu;
  std::map<std::string, pid_t> folders;
};

inline Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: the exit handler still needs it
  return *r;
}

inline void remove_folder(const std::string& path) {
  std::error_code ec;
  // A test may have taken away its own rights to the folder.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path, ec);
}

inline void remove_left_at_exit() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  for (const auto& [path, owner] : r.folders)
    if (owner == ::getpid()) remove_folder(path);
  r.folders.clear();
}

inline void track(const std::string& path) {
  static const bool installed = (std::atexit(&remove_left_at_exit), true);
  (void)installed;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  r.folders[path] = ::getpid();
}

inline void untrack(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  r.folders.erase(path);
}

}  // namespace scratch_detail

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
    scratch_detail::track(path_);
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    scratch_detail::untrack(path_);
    scratch_detail::remove_folder(path_);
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

// Writes the whole file, making its folders first (a bare file name is written where the program
// runs: it has no folder to make).
inline void WriteText(const std::string& path, const std::string& text) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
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
