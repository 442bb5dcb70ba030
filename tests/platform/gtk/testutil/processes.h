#pragma once
// Test and benchmark helpers: the processes below a process (web engines start their own), read
// from /proc.
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

inline pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  char state = 0;
  pid_t ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

inline std::string CommandName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The process and every process below it.
inline std::vector<pid_t> ProcessTree(pid_t root) {
  std::vector<pid_t> all;
  DIR* d = opendir("/proc");
  if (!d) return all;
  while (dirent* e = readdir(d)) {
    pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    for (pid_t p = pid, depth = 0; p > 1 && depth < 16; p = ParentOf(p), ++depth)
      if (p == root) {
        all.push_back(pid);
        break;
      }
  }
  closedir(d);
  return all;
}

}  // namespace testutil
