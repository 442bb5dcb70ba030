#pragma once
// Tests and benchmarks only: a process held to the first processors it may run on, and a
// program's captured output.
#include <sched.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace evalhost_test {

// Holds this process (and the processes it starts) to the first n processors it may run on.
inline bool hold_to_processors(int n) {
  cpu_set_t now, held;
  CPU_ZERO(&held);
  if (sched_getaffinity(0, sizeof now, &now) != 0) return false;
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < n; ++c)
    if (CPU_ISSET(c, &now)) {
      CPU_SET(c, &held);
      ++taken;
    }
  return taken == n && sched_setaffinity(0, sizeof held, &held) == 0;
}

// A shell command's output (both streams) and exit code (-1 when it did not exit).
inline int run_captured(const std::string& command, std::string* out) {
  out->clear();
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out->append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace evalhost_test
