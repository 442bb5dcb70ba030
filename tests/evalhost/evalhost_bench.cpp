// evalhost_bench: the engine's fixed overhead as the client meets it. The staged EvalHost is
// started in a private program folder whose engine home holds the engine interface, its
// libraries and the shipped category's chain (the engine log at its shipped level); per run:
// milliseconds from the start of the process to its "callback" (engine started), and from sending
// "domark" of a 5 s recording to the "resultmark". Prints the median, minimum and maximum of each
// over the runs as a Markdown table.
//   evalhost_bench [RUNS]   (default 20)
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace {

using clock_type = std::chrono::steady_clock;

double Ms(clock_type::time_point from, clock_type::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
  double median, low, high;
};

Figures Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs < 1) {
    std::fprintf(stderr, "usage: %s [RUNS]\n", argv[0]);
    return 2;
  }
  evalhost_test::staged_host staged(5);
  staged.home.set_log_level("low");
  const std::string& program = staged.program;
  const std::string &paper = staged.paper, &wave = staged.wave;

  std::vector<double> start, mark;
  std::string lastCode;
  for (int run = 0; run < runs; ++run) {
    evalhost_test::Peer client("VekBenchClient");
    const auto t0 = clock_type::now();
    const DWORD pid = win::StartProcess(program + "/EvalHost", {"RidiruVI", "VekBenchClient", "false", "false"});
    if (pid == 0 || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 120000, 5)) {
      std::fprintf(stderr, "run %d: the host did not start\n", run + 1);
      return 1;
    }
    const auto t1 = clock_type::now();
    HWND host = FindWindow(nullptr, "RidiruVI");
    if (!host) {
      std::fprintf(stderr, "run %d: no host window\n", run + 1);
      return 1;
    }
    const auto t2 = clock_type::now();
    win::SendCopyDataText(host, evalhost_test::Request("7", "domark", evalhost_test::MarkContent(paper, wave), "1",
                                                       "VekBenchClient"));
    if (!evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000, 5)) {
      std::fprintf(stderr, "run %d: no result\n", run + 1);
      return 1;
    }
    const auto t3 = clock_type::now();
    lastCode = client.of("resultmark")[0].c("msgcode");
    start.push_back(Ms(t0, t1));
    mark.push_back(Ms(t2, t3));
    PostMessage(host, WM_CLOSE, 0, 0);
    if (!win::WaitForProcessExit(pid, 60000)) {
      std::fprintf(stderr, "run %d: the host did not end\n", run + 1);
      return 1;
    }
  }

  utsname u{};
  uname(&u);
  std::printf("%d runs on %s %s; resultmark msgcode %s\n\n", runs, u.sysname, u.release, lastCode.c_str());
  std::printf("| span | median (ms) | min (ms) | max (ms) |\n|---|---|---|---|\n");
  const Figures s = Of(start), m = Of(mark);
  std::printf("| EvalHost start to \"callback\" | %.1f | %.1f | %.1f |\n", s.median, s.low, s.high);
  std::printf("| \"domark\" (5 s recording) to \"resultmark\" | %.1f | %.1f | %.1f |\n", m.median, m.low, m.high);
  return 0;
}
