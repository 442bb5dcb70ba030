#include "platform/win/process.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/win/testutil/own_processes.h"
#include "tests/platform/win/testutil/winsys.h"

using namespace winsys_test;

namespace {
bool Contains(const std::vector<DWORD>& v, DWORD x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

TEST(CommandLine, SplitAsTheSystemDoes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" \"two words\"  c", {"C:\\Program Files\\x.exe", "two words", "c"}},
      {"p a\\\\\"b c\" d", {"p", "a\\b c", "d"}},
      {"p \\\"q\\\" x\\y", {"p", "\"q\"", "x\\y"}},
      {"p \"\" \"a\"\"b\"", {"p", "", "a\"b"}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(win::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Processes, CreateProcessPassesArgumentsAndWorkingFolder) {
  ScratchDir d;
  std::string out = d / "args.txt";
  // The program is named in its system form; arguments hold blanks, quotes and shell characters.
  std::string line = "\"" + TestProg() + ".exe\" args " + out + " \"two words\" \"$(touch " + d.path() +
                     "/pwned)\" \\\"quoted\\\"";
  PROCESS_INFORMATION pi;
  STARTUPINFO si;
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, d.path().c_str(), &si, &pi));
  EXPECT_EQ(pi.dwProcessId, pi.dwThreadId);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(ReadText(out), d.path() + "\ntwo words\n$(touch " + d.path() + "/pwned)\n\"quoted\"\n");
  EXPECT_FALSE(std::filesystem::exists(d / "pwned"));

  char missing[] = "NoSuchProgram.exe x";
  EXPECT_FALSE(CreateProcess(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  char prog[] = "p";
  EXPECT_FALSE(CreateProcess(TestProg().c_str(), prog, nullptr, nullptr, FALSE, 0, nullptr,
                             (d.path() + "/nope").c_str(), &si, &pi));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Ending and finding by name stay within the desktop session (the runtime folder the process was
// started with): a program of the same name in another session of the same user is neither found
// nor ended, one in this session is.
TEST(Processes, ByNameStaysInTheSession) {
  ScratchDir d, ours, theirs;
  std::string name = "VekSession" + std::to_string(::getpid());
  std::filesystem::copy_file(TestProg(), d / name);
  ScopedEnv session("XDG_RUNTIME_DIR", ours.path());
  DWORD here = win::StartProcess(d / (name + ".exe"), {"sleep", "60000"});
  DWORD there = 0;
  {
    ScopedEnv other("XDG_RUNTIME_DIR", theirs.path());
    there = win::StartProcess(d / (name + ".exe"), {"sleep", "60000"});
  }
  ASSERT_NE(here, 0u);
  ASSERT_NE(there, 0u);
  EXPECT_TRUE(win::InThisSession(here));
  EXPECT_FALSE(win::InThisSession(there));
  EXPECT_EQ(win::FindProcessesByName(name, true, true), std::vector<DWORD>{here});
  EXPECT_EQ(win::FindProcessesByName(name, true, false).size(), 2u);  // not limited: both
  EXPECT_EQ(win::KillProcessesByName(name + ".exe"), 1);
  EXPECT_TRUE(win::WaitForProcessExit(here, 10000));
  EXPECT_TRUE(win::IsProcessAlive(there));
  EXPECT_TRUE(win::KillProcess(there));
  EXPECT_TRUE(win::WaitForProcessExit(there, 10000));
}

TEST(Processes, FindAliveKillAndWait) {
  // A copy of the dummy under a name no other test run uses, since ending by name hits every
  // process of the user with that name.
  ScratchDir d;
  std::string name = "VekDummy" + std::to_string(::getpid());
  std::filesystem::copy_file(TestProg(), d / name);
  DWORD pid = win::StartProcess(d / (name + ".exe"), {"sleep", "60000"});
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(win::IsProcessAlive(pid));
  std::string upper = name;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    bool exactCase;
    bool found;
  } cases[] = {
      {name + ".exe", true, true},
      {name, true, true},
      {upper + ".EXE", true, false},
      {upper + ".EXE", false, true},
      {name.substr(0, name.size() - 1), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Contains(win::FindProcessesByName(c.name, c.exactCase, true), pid), c.found) << c.name;
  }
  auto entries = win::ListProcesses();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.pid == pid; });
  ASSERT_NE(it, entries.end());
  EXPECT_EQ(it->exeName, name + ".exe");
  EXPECT_EQ(it->parentPid, GetCurrentProcessId());

  EXPECT_FALSE(win::WaitForProcessExit(pid, 30));
  EXPECT_EQ(win::KillProcessesByName(upper + ".exe"), 1);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 10000));
  EXPECT_FALSE(win::IsProcessAlive(pid));  // reaped, not left as a zombie
  EXPECT_FALSE(Contains(win::FindProcessesByName(name + ".exe"), pid));
  EXPECT_FALSE(win::KillProcess(pid));
}

// A process stopped by a signal is alive and stopped until it is continued; ended, it is neither.
TEST(Processes, AStoppedProcessIsToldFromARunningOne) {
  DWORD pid = win::StartProcess(TestProg(), {"sleep", "60000"});
  ASSERT_NE(pid, 0u);
  // The state changes as the process takes the signal: waited for, within a bound.
  const auto seen = [pid](bool stopped) {
    for (int i = 0; i < 1000; ++i) {
      if (win::IsProcessStopped(pid) == stopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  EXPECT_FALSE(win::IsProcessStopped(pid));
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  EXPECT_TRUE(seen(true));
  EXPECT_TRUE(win::IsProcessAlive(pid));
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGCONT), 0);
  EXPECT_TRUE(seen(false));
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  EXPECT_TRUE(seen(true));
  EXPECT_TRUE(win::KillProcess(pid));  // a stopped process is ended too
  EXPECT_TRUE(win::WaitForProcessExit(pid, 10000));
  EXPECT_FALSE(win::IsProcessStopped(pid));
  EXPECT_FALSE(win::IsProcessStopped(0));
}

// A process's processor time grows while it computes and is unreadable once it has ended.
TEST(Processes, ProcessorTimeOfAProcess) {
  std::uint64_t before = 0;
  ASSERT_TRUE(win::ProcessProcessorMs(GetCurrentProcessId(), &before));
  // Computing until it shows, however loaded the machine (bounded).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::uint64_t after = before;
  volatile std::uint64_t spin = 0;
  while (after < before + 50 && std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < 100000; ++i) spin = spin + 1;
    ASSERT_TRUE(win::ProcessProcessorMs(GetCurrentProcessId(), &after));
  }
  EXPECT_GE(after, before + 50);
  DWORD pid = win::StartProcess(TestProg(), {"sleep", "60000"});
  ASSERT_NE(pid, 0u);
  std::uint64_t child = 0;
  EXPECT_TRUE(win::ProcessProcessorMs(pid, &child));
  EXPECT_TRUE(win::KillProcess(pid));
  EXPECT_TRUE(win::WaitForProcessExit(pid, 10000));
  EXPECT_FALSE(win::ProcessProcessorMs(pid, &child));
  EXPECT_FALSE(win::ProcessProcessorMs(0, &child));
}

TEST(Processes, ExitCodesAndTermination) {
  DWORD pid = win::StartProcess(TestProg(), {"sleep", "50", "7"});
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(h, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(h);

  pid = win::StartProcess(TestProg(), {"sleep", "60000"});
  h = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  GetExitCodeProcess(h, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(h, 3));
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  GetExitCodeProcess(h, &code);
  EXPECT_EQ(code, 3u);
  EXPECT_FALSE(TerminateProcess(h, 3));  // already ended
  CloseHandle(h);

  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
}

TEST(Processes, KillTreeEndsDescendants) {
  // A child that starts a grandchild; killing the tree ends both.
  ScratchDir d;
  std::string script = d / "spawner";
  WriteText(script, "#!/bin/sh\n\"" + TestProg() + "\" sleep 60000 &\necho $! > \"" + d.path() + "/grandchild\"\nwait\n");
  ::chmod(script.c_str(), 0755);
  DWORD pid = win::StartProcess(script, {});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(WaitForFile(d / "grandchild"));
  DWORD grandchild = 0;
  for (int i = 0; i < 100 && grandchild == 0; ++i) {
    grandchild = static_cast<DWORD>(std::atol(ReadText(d / "grandchild").c_str()));
    if (!grandchild) ::usleep(10000);
  }
  ASSERT_NE(grandchild, 0u);
  EXPECT_TRUE(win::KillProcess(pid, true));
  EXPECT_TRUE(win::WaitForProcessExit(pid, 10000));
  EXPECT_TRUE(win::WaitForProcessExit(grandchild, 10000));
}

TEST(Processes, ShellExecuteStartsProgramsAndRefusesOtherSchemes) {
  ScratchDir d;
  std::string out = d / "out.txt";
  HINSTANCE r = ShellExecute(nullptr, "open", (TestProg() + ".exe").c_str(),
                             ("args \"" + out + "\" \"a b\"").c_str(), d.path().c_str(), 1);
  EXPECT_GT(reinterpret_cast<std::intptr_t>(r), 32);
  ASSERT_TRUE(WaitForFile(out));
  for (int i = 0; i < 100 && ReadText(out).find("a b\n") == std::string::npos; ++i) ::usleep(10000);
  EXPECT_EQ(ReadText(out), d.path() + "\na b\n");

  struct Case {
    const char* file;
    std::intptr_t result;
  } refused[] = {
      {"file:///etc/passwd", 5}, {"javascript:alert(1)", 5}, {"smb://host/share", 5}, {"NoSuchFile.exe", 2},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", c.file, nullptr, nullptr, 1)),
              c.result)
        << c.file;
  }
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "print", out.c_str(), nullptr, nullptr, 1)), 31);
}

TEST(Processes, CurrentIds) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(mine, GetCurrentThreadId());
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(win::MainThreadId(), GetCurrentProcessId());
}

// The tests' helper ends only what this program started from a folder: a process of the same
// program that another parent left behind there keeps running.
TEST(Processes, TestsEndOnlyTheirOwnProcessesFromTheirFolder) {
  ScratchDir d;
  const std::string program = d / "EvalHost";
  std::filesystem::copy_file("/bin/sleep", program);
  const DWORD child = win::StartProcess(program, {"30"});
  ASSERT_NE(child, 0u);
  // Started by a shell that leaves at once: the process then belongs to no process of ours.
  const std::string pidFile = d / "orphan.pid";
  ASSERT_EQ(std::system(("sh -c '\"" + program + "\" 30 >/dev/null 2>&1 & echo $! >\"" + pidFile + "\"'").c_str()),
            0);
  ASSERT_TRUE(WaitForFile(pidFile));
  std::string pidText;
  for (int i = 0; i < 100 && (pidText = ReadText(pidFile)).find('\n') == std::string::npos; ++i) ::usleep(10000);
  const DWORD orphan = static_cast<DWORD>(std::stoul(pidText));
  // Both run the program from the folder once they have started it.
  auto runsProgram = [&](DWORD pid) {
    for (const win::ProcessEntry& p : win::ListProcesses()) {
      if (p.pid == pid) return p.exePath == program;
    }
    return false;
  };
  for (int i = 0; i < 500 && !(runsProgram(child) && runsProgram(orphan)); ++i) ::usleep(10000);
  ASSERT_TRUE(runsProgram(child));
  ASSERT_TRUE(runsProgram(orphan));

  EXPECT_EQ(testutil::OwnProcesses([&](const std::string& exe) { return exe == program; }),
            std::vector<DWORD>{child});
  EXPECT_EQ(testutil::EndOwnProcessesIn(d.path()), 1);
  EXPECT_TRUE(win::WaitForProcessExit(child, 10000));
  EXPECT_TRUE(win::IsProcessAlive(orphan)) << "not this program's";
  ::kill(static_cast<pid_t>(orphan), SIGKILL);
}
