// CompanionPrograms: the companion programs (engine host, telemetry relay, updater), finding and
// ending them by window title or process name.
#include "client/core/companion_programs.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/core/web_links.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

constexpr char kEngineWindowTitle[] = "RidiruVI";
constexpr char kEngineType[] = "RidiruVI";
constexpr char kEngineProcess[] = "EvalHost.exe";
constexpr char kRelayProcess[] = "TLM.exe";
constexpr char kRelayWindowTitle[] = "TLMLog";
constexpr int kRelayCloseWaitMs = 2000;
constexpr char kUpdaterProcess[] = "VekUpdate.exe";
constexpr UINT kCloseSendTimeoutMs = 1000;
constexpr int kCloseRounds = 30;

vek::Mutex g_lock;
std::function<bool(DWORD, const std::string&)> g_processFilter GUARDED_BY(g_lock);
std::atomic<bool> g_stopping{false};

std::function<bool(DWORD, const std::string&)> ProcessFilter() {
  vek::MutexLock lock(g_lock);
  return g_processFilter;
}

// This user's processes of this session (never this one) whose executable name is exactly the name.
std::vector<win::ProcessEntry> FindOwnProcesses(const CString& exeName) {
  std::vector<win::ProcessEntry> found;
  auto filter = ProcessFilter();
  unsigned uid = static_cast<unsigned>(::getuid());
  DWORD self = GetCurrentProcessId();
  for (const win::ProcessEntry& p : win::ListProcesses()) {
    if (p.exeName != exeName.GetString()) continue;
    if (p.uid != uid || p.pid == self || !win::InThisSession(p.pid)) continue;
    if (filter && !filter(p.pid, p.exePath)) continue;
    found.push_back(p);
  }
  return found;
}

}  // namespace

void CompanionPrograms::SetProcessFilterForTest(std::function<bool(DWORD, const std::string&)> filter) {
  vek::MutexLock lock(g_lock);
  g_processFilter = std::move(filter);
}

void CompanionPrograms::StartEvalHost(const CString& engineType, const CString& replyTitle) {
  g_stopping.store(false);
  CString program, commandLine;
  program.Format("%s\\EvalHost.exe", AppPaths::GetAppDirectory());
  commandLine.Format("%s %s false false", engineType, replyTitle);
  // The engine host is a program of the program folder, never an address on a test host: no
  // test port applies to it.
  WebLinks::ShellOpen(nullptr, "open", program, commandLine, "", SW_SHOW, ProgramConfig());
}

void CompanionPrograms::CloseWindowsByTitle(const CString& title) {
  for (int round = 0;; ++round) {
    HWND hwnd = FindWindow(nullptr, title.GetString());
    if (!hwnd) return;
    if (round >= kCloseRounds) {
      VEK_LOG(LOG_ERROR, "CloseWindowsByTitle gave up: %s still open after %d rounds", title.GetString(),
              kCloseRounds);
      return;
    }
    DWORD_PTR result = 0;
    SendMessageTimeout(hwnd, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kCloseSendTimeoutMs, &result);
    Sleep(100);
  }
}

void CompanionPrograms::ResetEngine() {
  CompanionPrograms::CloseWindowsByTitle(kEngineWindowTitle);
  CompanionPrograms::StartEvalHost(kEngineType, ProductTexts::Name());
  VEK_LOG(LOG_INFO, "Engine reset");
}

bool CompanionPrograms::IsEngineAlive_byProcessName() {
  VEK_LOG(LOG_DEBUG, "IsEngineAlive_byProcessName - Begin");
  bool alive = false;
  auto filter = ProcessFilter();
  for (const win::ProcessEntry& p : win::ListProcesses()) {
    if (p.exeName == kEngineProcess && win::InThisSession(p.pid) && (!filter || filter(p.pid, p.exePath))) {
      alive = true;
      break;
    }
  }
  VEK_LOG(LOG_DEBUG, "IsEngineAlive_byProcessName - End");
  return alive;
}

namespace {

// A value of the relay's start string. The relay cuts the string at every ";" and each pair at
// its "=", with no escape, and the string reaches it as one command-line argument: a value
// holding ";", "=", a quote, a blank or a control character would change the pairs, so it is
// left empty (with a WARNING line that names the key, not the value).
CString StartStringValue(const char* key, const CString& value) {
  for (int i = 0; i < value.GetLength(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == ';' || c == '=' || c == '"' || c <= 0x20 || c == 0x7F) {
      VEK_LOG(LOG_WARNING, "telemetry start string: the %s text holds a separator, left empty", key);
      return CString();
    }
  }
  return value;
}

}  // namespace

CString CompanionPrograms::GetTLMStartString(const CString& account, const ProgramConfig& config) {
  CString text;
  text.Format("appid=%s;gender=male;age=20;userid=%s;devid=1;appname=%s;channel=1;appver=%s;sdkver=1.0.0.1100",
              StartStringValue("appid", config.telemetryAppId).GetString(),
              StartStringValue("userid", account).GetString(),
              StartStringValue("appname", ProductTexts::BareName()).GetString(),
              StartStringValue("appver", config.version.c_str()).GetString());
  return text;
}

void CompanionPrograms::StartTLMLog(const CString& account, const ProgramConfig& config) {
  CString program;
  program.Format("%s\\TLM.exe", AppPaths::GetAppDirectory());
  WebLinks::ShellOpen(nullptr, "open", program, CompanionPrograms::GetTLMStartString(account, config), "",
                      SW_SHOW, config);
}

void CompanionPrograms::CloseTLMLog() {
  // The relay flushes and closes its session on WM_CLOSE; one that has not ended within the
  // bound is ended (what it acknowledged waits in its spool).
  if (HWND relay = FindWindow(nullptr, kRelayWindowTitle)) {
    PostMessage(relay, WM_CLOSE, 0, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRelayCloseWaitMs);
    while (!FindOwnProcesses(kRelayProcess).empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  CompanionPrograms::KillProcessByName(kRelayProcess);
}

bool CompanionPrograms::StoppingHelperProcesses() { return g_stopping.load(); }

void CompanionPrograms::StopHelperProcesses() {
  g_stopping.store(true);
  CompanionPrograms::CloseWindowsByTitle(kEngineWindowTitle);
  CompanionPrograms::CloseTLMLog();
  CompanionPrograms::KillProcessByName(kUpdaterProcess);
}

void CompanionPrograms::KillProcessByName(const CString& exeName) {
  for (const win::ProcessEntry& p : FindOwnProcesses(exeName)) {
    if (!win::KillProcess(p.pid)) VEK_LOG(LOG_WARNING, "could not end %s (%u)", exeName.GetString(), p.pid);
  }
}
