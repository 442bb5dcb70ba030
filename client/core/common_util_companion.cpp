// CCommonUtil: the companion programs (engine host, telemetry relay, updater), launching
// programs and addresses, and ending processes by name.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "client/core/common_util.h"
#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "platform/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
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
CString g_telemetryAppId GUARDED_BY(g_lock) = "3f8a1c5e";
std::function<bool(DWORD, const std::string&)> g_processFilter;
std::function<bool(const std::string&)> g_webOpener;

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

bool IsWebAddress(const CString& text) {
  CString lower = text;
  lower.MakeLower();
  return lower.Find("http://") == 0 || lower.Find("https://") == 0;
}

bool HasScheme(const CString& text) {
  int colon = text.Find(':');
  if (colon < 2) return false;  // "C:" is a drive, not a scheme
  for (int i = 0; i < colon; ++i) {
    char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The existing program file of a path written as the system writes it ("X.exe" is "X").
std::string ProgramFile(const CString& path) {
  std::string p = win::ResolvePath(path.GetString());
  if (win::IsRegularFile(p) && ::access(p.c_str(), X_OK) == 0) return p;
  if (p.size() > 4 && strcasecmp(p.c_str() + p.size() - 4, ".exe") == 0) {
    std::string bare = win::ResolvePath(p.substr(0, p.size() - 4));
    if (win::IsRegularFile(bare) && ::access(bare.c_str(), X_OK) == 0) return bare;
  }
  return {};
}

}  // namespace

CString CCommonUtil::GetTelemetryAppId() {
  vek::MutexLock lock(g_lock);
  return g_telemetryAppId;
}

void CCommonUtil::SetTelemetryAppId(const CString& appId) {
  vek::MutexLock lock(g_lock);
  g_telemetryAppId = appId;
}

void CCommonUtil::SetProcessFilterForTest(std::function<bool(DWORD, const std::string&)> filter) {
  vek::MutexLock lock(g_lock);
  g_processFilter = std::move(filter);
}

void CCommonUtil::ShellOpen(HWND window, const CString& verb, const CString& file, const CString& parameters,
                            const CString& directory, int showCommand) {
  CString target = ApplyTestPort(file);
  if (HasScheme(target)) {
    if (!IsWebAddress(target)) {
      VEK_LOG(LOG_WARNING, "ShellOpen refused: not an http or https address");
      return;
    }
    ShellExecute(window, verb.IsEmpty() ? nullptr : verb.GetString(), target.GetString(), nullptr, nullptr,
                 showCommand);
    return;
  }
  std::string program = ProgramFile(target);
  if (program.empty()) {
    VEK_LOG(LOG_WARNING, "ShellOpen refused: %s is not a program", target.GetString());
    return;
  }
  std::vector<std::string> args;
  if (!parameters.IsEmpty()) {
    args = win::SplitCommandLine(std::string("x ") + parameters.GetString());
    args.erase(args.begin());
  }
  std::string folder = directory.IsEmpty() ? std::string() : win::ResolvePath(directory.GetString());
  if (win::StartProcess(program, args, folder) == 0) {
    VEK_LOG(LOG_WARNING, "ShellOpen could not start %s", program.c_str());
  }
}

bool CCommonUtil::OpenWebLink(const CString& url) {
  const CString target = ApplyTestPort(url);
  // "http://" or "https://" and a host.
  const int hostAt = target.Find("://") + 3;
  CString scheme = target.Left(hostAt - 3);
  scheme.MakeLower();
  const bool web = hostAt > 3 && (scheme == "http" || scheme == "https") && hostAt < target.GetLength() &&
                   CString("/?#").Find(target[hostAt]) < 0;
  if (!web) {
    VEK_LOG(LOG_WARNING, "OpenWebLink refused: not an http or https address: %s",
            RedactSecrets(target.GetString()).c_str());
    return false;
  }
  std::function<bool(const std::string&)> opener;
  {
    vek::MutexLock lock(g_lock);
    opener = g_webOpener;
  }
  if (opener) return opener(target.GetString());
  const bool opened = reinterpret_cast<std::intptr_t>(
                          ShellExecute(nullptr, "open", target.GetString(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
  if (!opened) VEK_LOG(LOG_WARNING, "OpenWebLink: the desktop's opener did not start");
  return opened;
}

void CCommonUtil::SetWebOpenerForTest(std::function<bool(const std::string& url)> opener) {
  vek::MutexLock lock(g_lock);
  g_webOpener = std::move(opener);
}

void CCommonUtil::StartEvalHost(const CString& engineType, const CString& replyTitle) {
  CString program, commandLine;
  program.Format("%s\\EvalHost.exe", GetAppDirectory());
  commandLine.Format("%s %s false false", engineType, replyTitle);
  ShellOpen(nullptr, "open", program, commandLine, "", SW_SHOW);
}

void CCommonUtil::CloseWindowsByTitle(const CString& title) {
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

void CCommonUtil::ResetEngine() {
  CloseWindowsByTitle(kEngineWindowTitle);
  StartEvalHost(kEngineType, ProductTexts::Name());
  VEK_LOG(LOG_INFO, "Engine reset");
}

bool CCommonUtil::IsEngineAlive_byProcessName() {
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

CString CCommonUtil::GetTLMStartString() {
  CString text;
  text.Format("appid=%s;gender=male;age=20;userid=%s;devid=1;appname=%s;channel=1;appver=%s;sdkver=1.0.0.1100",
              StartStringValue("appid", GetTelemetryAppId()).GetString(),
              StartStringValue("userid", VekGlobal::Account().c_str()).GetString(),
              StartStringValue("appname", ProductTexts::BareName()).GetString(),
              StartStringValue("appver", VekGlobal::Version().c_str()).GetString());
  return text;
}

void CCommonUtil::StartTLMLog() {
  CString program;
  program.Format("%s\\TLM.exe", GetAppDirectory());
  ShellOpen(nullptr, "open", program, GetTLMStartString(), "", SW_SHOW);
}

void CCommonUtil::CloseTLMLog() {
  // The relay flushes and closes its session on WM_CLOSE; one that has not ended within the
  // bound is ended (what it acknowledged waits in its spool).
  if (HWND relay = FindWindow(nullptr, kRelayWindowTitle)) {
    PostMessage(relay, WM_CLOSE, 0, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRelayCloseWaitMs);
    while (!FindOwnProcesses(kRelayProcess).empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  KillProcessByName(kRelayProcess);
}

void CCommonUtil::StopHelperProcesses() {
  CloseWindowsByTitle(kEngineWindowTitle);
  CloseTLMLog();
  KillProcessByName(kUpdaterProcess);
}

void CCommonUtil::KillProcessByName(const CString& exeName) {
  for (const win::ProcessEntry& p : FindOwnProcesses(exeName)) {
    if (!win::KillProcess(p.pid)) VEK_LOG(LOG_WARNING, "could not end %s (%u)", exeName.GetString(), p.pid);
  }
}
