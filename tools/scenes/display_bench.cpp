// Benchmark of the visible client (not a test): on a private X server, starts the browser scene
// (a kit frame with one web view showing a local page) several times and reports, per run, the
// time from process start to the first frame the desktop drew, to the page loaded, and the memory
// of the process with its web processes once the page is shown. Figures go to docs/performance.md.
//
//   vek_display_bench [runs]      (default 5; vek_scenes is taken from this program's folder)
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/gtk/testutil/processes.h"
#include "tests/platform/gtk/testutil/xvfb.h"

extern char** environ;

namespace {

struct Run {
  double paintedMs = -1, loadedMs = -1;
  double clientRssMiB = 0, totalPssMiB = 0;
};

// A "Key: value kB" field of a /proc file, in MiB.
double FieldMiB(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  return 0;
}

Run OneRun(const std::string& scenes) {
  Run run;
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {scenes.c_str(), "browser", nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, scenes.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return run;
  }
  std::string buffer;
  pollfd p{out[0], POLLIN, 0};
  while (run.loadedMs < 0 && poll(&p, 1, 30000) > 0) {
    char chunk[256];
    ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (line.rfind("painted ", 0) == 0) run.paintedMs = std::atof(line.c_str() + 8);
      if (line.rfind("loaded ", 0) == 0) run.loadedMs = std::atof(line.c_str() + 7);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the page on screen, memory settled
  run.clientRssMiB = FieldMiB("/proc/" + std::to_string(pid) + "/status", "VmRSS");
  for (pid_t t : testutil::ProcessTree(pid)) run.totalPssMiB += FieldMiB("/proc/" + std::to_string(t) + "/smaps_rollup", "Pss");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string self = argv[0];
  const std::string scenes = self.substr(0, self.rfind('/') + 1) + "vek_scenes";
  testutil::Xvfb xvfb;
  if (xvfb.Display().empty()) {
    std::fprintf(stderr, "vek_display_bench: Xvfb did not start\n");
    return 1;
  }
  std::vector<double> painted, loaded, rss, pss;
  std::printf("run  first frame (ms)  page loaded (ms)  client RSS (MiB)  with web processes, PSS (MiB)\n");
  for (int i = 1; i <= runs; ++i) {
    Run r = OneRun(scenes);
    std::printf("%3d  %17.0f  %16.0f  %16.1f  %29.1f\n", i, r.paintedMs, r.loadedMs, r.clientRssMiB, r.totalPssMiB);
    painted.push_back(r.paintedMs);
    loaded.push_back(r.loadedMs);
    rss.push_back(r.clientRssMiB);
    pss.push_back(r.totalPssMiB);
  }
  std::printf("median %14.0f  %16.0f  %16.1f  %29.1f\n", Median(painted), Median(loaded), Median(rss), Median(pss));
  return 0;
}
