#pragma once
// Benchmark helper: pocketsphinx beside the engine in one run. A program run to its end with its
// wall and processor time (the whole process, as GNU time gives them), and pocketsphinx_continuous
// on a recording with Debian's en-us model (acoustic model, language model, dictionary).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace pocketsphinx_run {

inline const char* const k_model = "/usr/share/pocketsphinx/model/en-us";

// Runs a program (args[0] a path) with its output thrown away, or standard output into out; its
// wall and processor milliseconds (user and system, every thread); false when it did not start or
// did not end with 0.
inline bool run_program(const std::vector<std::string>& args, const std::string& out, double* wall_ms, double* cpu_ms) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid) return false;
  *wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  *cpu_ms = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether Debian's pocketsphinx and its en-us model are installed.
inline bool installed() {
  return ::access("/usr/bin/pocketsphinx_continuous", X_OK) == 0 &&
         ::access((std::string(k_model) + "/en-us/mdef").c_str(), R_OK) == 0;
}

// pocketsphinx_continuous decoding a 16 kHz mono WAV file with the en-us model, the whole process.
inline bool decode(const std::string& wav, double* wall_ms, double* cpu_ms) {
  const std::string m = k_model;
  return run_program({"/usr/bin/pocketsphinx_continuous", "-infile", wav, "-hmm", m + "/en-us", "-lm", m + "/en-us.lm.bin",
                      "-dict", m + "/cmudict-en-us.dict", "-logfn", "/dev/null"},
                     "", wall_ms, cpu_ms);
}

}  // namespace pocketsphinx_run
