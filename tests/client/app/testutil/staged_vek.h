#pragma once
// A staged copy of the installed client for tests that run the real program: a program folder
// with the built Vek, the shipped skin, configuration and database, its own machine store and
// user data folder; the program started as a child process with its output kept in files.
// The runtime folder (windows, mutexes) is the test program's, so the test finds the child's
// windows and can hold its mutex.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/vek_global_db.h"
#include "platform/crypt/protect.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

extern char** environ;

namespace apptest {

class StagedVek {
 public:
  StagedVek() : root_("/tmp/vek-staged-XXXXXX") {
    namespace fs = std::filesystem;
    const fs::path stage = VEK_STAGE_DIR;
    program_ = root_ / "prog";
    for (const char* sub : {"/prog/Log/AppLog", "/prog/localdata", "/hklm", "/data/Vek"}) {
      fs::create_directories(root_.path() + sub);
    }
    ::chmod((root_.path() + "/data/Vek").c_str(), 0700);
    // A hard link keeps the program's own path (the program folder) in the staged folder.
    std::error_code ec;
    fs::create_hard_link(stage / "Vek", fs::path(program_) / "Vek", ec);
    if (ec) fs::copy_file(stage / "Vek", fs::path(program_) / "Vek");
    fs::copy(stage / "Skin", fs::path(program_) / "Skin", fs::copy_options::recursive);
    fs::copy(stage / "config", fs::path(program_) / "config", fs::copy_options::recursive);
    fs::copy_file(stage / "localdata" / "VEK.db", fs::path(program_) / "localdata" / "VEK.db");
  }
  ~StagedVek() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StagedVek(const StagedVek&) = delete;
  StagedVek& operator=(const StagedVek&) = delete;

  const std::string& Program() const { return program_; }
  std::string MachineStore() const { return root_ / "hklm"; }
  std::string UserData() const { return root_ / "data"; }

  void WriteTestIni(const std::string& text) const { testutil::WriteText(program_ + "/test.ini", text); }
  // The service base address of the staged program; its object-store configuration address is
  // closed (nothing listens on the discard port), so no request of the program leaves the machine.
  void PointAt(const std::string& baseUrl) const {
    testutil::WriteText(program_ + "/config/apprt.cfg", "{\"servername\":\"" + baseUrl +
                                                            "\",\"configname\":\"http://127.0.0.1:9/oss/config\"}");
  }

  // Runs fn with this process's tables, log and secret key on the staged folder (the key the
  // program will read), then lets go of the database again.
  void WithDatabase(const std::function<void()>& fn) const {
    secret::SetKeyFolder(root_ / "data/Vek");
    CBaseOpr::SetAppDirectoryForTest(program_);
    AppPaths::SetAppDirectoryForTest(program_.c_str());
    VekGlobal::InitCore();
    fn();
    VekGlobal::ResetDatabaseForTest();
    CBaseOpr::SetAppDirectoryForTest("");
    AppPaths::SetAppDirectoryForTest("");
    secret::SetKeyFolder("");
  }

  // Starts the program with the arguments; stdout and stderr go to files.
  bool Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{program_ + "/Vek"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (entry.rfind("VEK_HKLM_DIR=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0) continue;
      env.push_back(entry);
    }
    env.push_back("VEK_HKLM_DIR=" + MachineStore());
    env.push_back("XDG_DATA_HOME=" + UserData());
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = root_ / "stdout.txt", err = root_ / "stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    int rc = ::posix_spawn(&pid_, cargv[0], &actions, &attr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Waits (bounded, real time) for the program to end; its exit code, or -1 when it did not end
  // or ended by a signal.
  int WaitExit(int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  void Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  std::string Stderr() const { return testutil::ReadText(root_ / "stderr.txt"); }
  // Every log file of the program, in name order.
  std::string Log() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(program_ + "/Log/AppLog")) {
      files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& f : files) text += testutil::ReadText(f);
    return text;
  }

  // Waits (bounded) for a window of that title; null when none came.
  static HWND WaitForWindow(const char* title, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (HWND w = ::FindWindow(nullptr, title)) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

 private:
  testutil::ScratchDir root_;
  std::string program_;
  pid_t pid_ = -1;
};

}  // namespace apptest
