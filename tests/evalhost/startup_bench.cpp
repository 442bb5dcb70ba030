// startup_bench: what starting costs, beside pocketsphinx loading the same en-us model in the same
// run. Each run, in turn: pocketsphinx_continuous on 0.1 s of silence (the whole process:
// Debian's en-us acoustic model, language model and dictionary loaded, the silence decoded);
// pxeInitialize of the engine interface on a private copy of a staged engine home, in a fresh
// process (the engine keeps process-wide state), split by the start-up's timing lines
// ("pxeInitialize::<phase>", "resmanage::libraries", "resmanage::resource <name>"); the staged
// EvalHost over the same home from its exec to its "callback" (engine started). Prints medians
// and ranges as Markdown, with the machine's load.
//   startup_bench [RUNS] [--stage DIR]   (default 9 runs, the build's stage folder)
// A stage without the timing lines (a build from before them) gives the totals alone.
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pocketsphinx_run.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace startup_bench {
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double ms_between(clock_type::time_point from, clock_type::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double cpu_ms(const rusage& r) {
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string load_average() {
  std::string text = read_text("/proc/loadavg");
  std::istringstream in(text);
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Median, low and high of a list (zeros when empty).
struct spread {
  double median = 0, low = 0, high = 0;
  std::size_t n = 0;
};
spread of(std::vector<double> v) {
  spread s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  s.low = v.front();
  s.high = v.back();
  return s;
}

// ---- the engine alone, in a child process ---------------------------------------------------------

// The child: loads the interface of the home, starts it, prints "<wall ms> <cpu ms> <rc>" of
// pxeInitialize and ends without stopping the engine (the start is what is measured).
int engine_child(const char* home) {
  const std::string library = std::string(home) + "/bin/libPexapi.so";
  void* h = dlopen(library.c_str(), RTLD_NOW);
  if (!h) {
    std::fprintf(stderr, "startup_bench: %s\n", dlerror());
    return 1;
  }
  auto init = reinterpret_cast<int (*)(void*)>(dlsym(h, "pxeInitialize"));
  if (!init) return 1;
  rusage r0{}, r1{};
  getrusage(RUSAGE_SELF, &r0);
  const auto t0 = clock_type::now();
  const int rc = init(nullptr);
  const auto t1 = clock_type::now();
  getrusage(RUSAGE_SELF, &r1);
  std::printf("%.3f %.3f %d\n", ms_between(t0, t1), cpu_ms(r1) - cpu_ms(r0), rc);
  std::fflush(stdout);
  _exit(rc == 0 ? 0 : 1);
}

// ---- the timing lines ------------------------------------------------------------------------------

// "<label> [<detail>] <ms> msec." lines of every log file below folder, summed per label (the
// detail joined to it with a blank).
std::map<std::string, double> timing_lines(const fs::path& folder) {
  std::map<std::string, double> out;
  std::error_code ec;
  for (const auto& f : fs::recursive_directory_iterator(folder, ec)) {
    if (!f.is_regular_file()) continue;
    std::istringstream lines(read_text(f.path()));
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t end = line.rfind(" msec.");
      if (end == std::string::npos) continue;
      std::size_t at = line.find("pxeInitialize::");
      if (at == std::string::npos) at = line.find("resmanage::");
      if (at == std::string::npos || at > end) continue;
      const std::string body = line.substr(at, end - at);
      const std::size_t cut = body.rfind(' ');
      if (cut == std::string::npos) continue;
      std::string label = body.substr(0, cut);
      while (!label.empty() && label.back() == ' ') label.pop_back();
      out[label] += std::atof(body.c_str() + cut + 1);
    }
  }
  return out;
}

void clear_logs(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
}

// ---- the private home --------------------------------------------------------------------------------

// A copy of the staged engine home: the libraries and configuration copied (the interface takes
// its home from its own file's real path), the resource folder linked, an empty log folder. The
// logs take the timing lines (level 71: warnings and timing), nothing else is changed.
void make_home(const fs::path& staged, const fs::path& home) {
  fs::create_directories(home);
  fs::copy(staged / "bin", home / "bin", fs::copy_options::recursive);
  fs::copy(staged / "cfg", home / "cfg", fs::copy_options::recursive);
  fs::create_directory_symlink(fs::canonical(staged / "data"), home / "data");
  fs::create_directories(home / "log");
  const fs::path unit = home / "cfg" / "pexa.cfu";
  std::string text = read_text(unit);
  const std::string head = "[logger]\nfile = ..\\log\\pexa.log\noutput = 1\nlevel = ";
  const std::size_t at = text.find(head);
  if (at != std::string::npos) {
    const std::size_t end = text.find('\n', at + head.size());
    text.replace(at + head.size(), end - at - head.size(), "71");
    write_text(unit, text);
  }
  write_text(home / "cfg" / "resmanage.cfg", "[logger]\nlevel = 71\n");
}

// Processor milliseconds a running process has used (utime + stime of /proc/<pid>/stat).
double process_cpu_ms(DWORD pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string v; in >> v;) f.push_back(v);
  if (f.size() < 13) return 0;
  return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int run(int argc, char** argv) {
  int runs = 9;
  fs::path stage = VEK_STAGE_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--engine-child") == 0 && i + 1 < argc) return engine_child(argv[i + 1]);
    if (std::strcmp(argv[i], "--stage") == 0 && i + 1 < argc)
      stage = argv[++i];
    else if (std::atoi(argv[i]) > 0)
      runs = std::atoi(argv[i]);
    else {
      std::fprintf(stderr, "usage: %s [RUNS] [--stage DIR]\n", argv[0]);
      return 2;
    }
  }
  const fs::path staged_home = stage / "engine" / "Pexa65_EN_Study_LMT";
  if (!fs::exists(staged_home / "bin" / "libPexapi.so") || !fs::exists(stage / "EvalHost")) {
    std::fprintf(stderr, "startup_bench: no staged engine home or EvalHost in %s\n", stage.c_str());
    return 2;
  }
  if (!pocketsphinx_run::installed()) {
    std::fprintf(stderr, "startup_bench: pocketsphinx and pocketsphinx-en-us are not installed\n");
    return 2;
  }

  testutil::ScratchDir dir{"/tmp/vek-startup-bench-XXXXXX"};
  const fs::path root = dir.path(), home = root / "home", program = root / "prog";
  testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", (root / "runtime").string()};
  fs::create_directories(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all);
  make_home(staged_home, home);
  fs::create_directories(program / "engine");
  fs::create_directories(program / "Log" / "VERar");
  fs::copy_file(stage / "EvalHost", program / "EvalHost");
  fs::create_directory_symlink(home, program / "engine" / "PEXA65_EN_Study_LMT");
  const fs::path silence = root / "silence.wav";
  write_text(silence, wav_fixture::pcm16_silence(1600));  // 0.1 s at 16 kHz
  const std::string self = fs::canonical("/proc/self/exe").string();

  std::vector<double> ps_wall, ps_cpu, eng_wall, eng_cpu, eng_proc, host_wall, host_cpu, host_engine;
  std::map<std::string, std::vector<double>> phases;
  std::vector<std::string> phase_order;
  std::string loads = load_average();
  for (int r = 0; r < runs; ++r) {
    double wall = 0, cpu = 0;
    if (!pocketsphinx_run::decode(silence.string(), &wall, &cpu)) {
      std::fprintf(stderr, "startup_bench: pocketsphinx_continuous failed\n");
      return 1;
    }
    ps_wall.push_back(wall);
    ps_cpu.push_back(cpu);

    clear_logs(home / "log");
    const fs::path out = root / "engine.out";
    if (!pocketsphinx_run::run_program({self, "--engine-child", home.string()}, out.string(), &wall, &cpu)) {
      std::fprintf(stderr, "startup_bench: the engine did not start\n%s\n", read_text(home / "log" / "pexa.log").c_str());
      return 1;
    }
    double init_wall = 0, init_cpu = 0;
    std::istringstream(read_text(out)) >> init_wall >> init_cpu;
    eng_wall.push_back(init_wall);
    eng_cpu.push_back(init_cpu);
    eng_proc.push_back(wall);
    for (const auto& [label, ms] : timing_lines(home / "log")) {
      if (!phases.count(label)) phase_order.push_back(label);
      phases[label].push_back(ms);
    }

    clear_logs(home / "log");
    evalhost_test::Peer client("VekBenchClient");
    const auto t0 = clock_type::now();
    const DWORD pid = win::StartProcess((program / "EvalHost").string(), {"RidiruVI", "VekBenchClient", "false", "false"});
    if (pid == 0 || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 120000, 1)) {
      std::fprintf(stderr, "startup_bench: the host did not start\n");
      return 1;
    }
    host_wall.push_back(ms_between(t0, clock_type::now()));
    host_cpu.push_back(process_cpu_ms(pid));
    const auto host_lines = timing_lines(home / "log");
    const auto total = host_lines.find("pxeInitialize::total");
    if (total != host_lines.end()) host_engine.push_back(total->second);
    if (HWND host = FindWindow(nullptr, "RidiruVI")) PostMessage(host, WM_CLOSE, 0, 0);
    if (!win::WaitForProcessExit(pid, 60000)) {
      std::fprintf(stderr, "startup_bench: the host did not end\n");
      win::KillProcess(pid);
      return 1;
    }
  }
  loads += " / " + load_average();

  utsname u{};
  uname(&u);
  std::printf("startup_bench: %d runs, stage %s, %s %s, %ld processors, load average %s (before / after)\n\n", runs,
              stage.c_str(), u.sysname, u.release, sysconf(_SC_NPROCESSORS_ONLN), loads.c_str());
  auto row = [](const char* what, const spread& s) {
    std::printf("| %s | %.1f | %.1f-%.1f |\n", what, s.median, s.low, s.high);
  };
  std::printf("| span | median (ms) | range (ms) |\n|---|---|---|\n");
  const spread ps = of(ps_wall), eng = of(eng_wall);
  row("pocketsphinx_continuous, 0.1 s of silence, whole process", ps);
  row("pocketsphinx_continuous, processor time", of(ps_cpu));
  row("pxeInitialize", eng);
  row("pxeInitialize, processor time (every thread)", of(eng_cpu));
  row("engine process: exec, interface loaded, pxeInitialize", of(eng_proc));
  row("EvalHost exec to \"callback\"", of(host_wall));
  row("EvalHost processor time at \"callback\"", of(host_cpu));
  if (!host_engine.empty()) row("of which the host's pxeInitialize", of(host_engine));
  std::printf("\npxeInitialize / pocketsphinx whole process (medians): %.2f\n", ps.median > 0 ? eng.median / ps.median : 0);

  if (!phases.empty()) {
    std::printf("\n| phase of pxeInitialize (timing line) | median (ms) | range (ms) |\n|---|---|---|\n");
    for (const std::string& label : phase_order) {
      const spread s = of(phases[label]);
      std::printf("| %s | %.2f | %.2f-%.2f |\n", label.c_str(), s.median, s.low, s.high);
    }
  }
  return 0;
}

}  // namespace startup_bench

int main(int argc, char** argv) { return startup_bench::run(argc, argv); }
