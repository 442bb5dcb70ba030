#pragma once
// The call record of the engine's stand-in libraries: each call appends one line to the file
// that an environment variable names (nothing when the variable is unset), so a test reads the
// calls back even after the library has been unloaded.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fake_log {

inline void append(const char* variable, const std::string& line) {
  const char* path = std::getenv(variable);
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

// An integer setting from the environment, or fallback.
inline int setting(const char* variable, int fallback) {
  const char* v = std::getenv(variable);
  return v && *v ? std::atoi(v) : fallback;
}

}  // namespace fake_log
