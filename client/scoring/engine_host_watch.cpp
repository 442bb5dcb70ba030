// EngineHostWatch: the engine host's tasks in flight, answered when the host that held them is gone.
#include "client/scoring/engine_host_watch.h"

#include <cstdint>
#include <iterator>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/core/companion_programs.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_switches.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kLookMs = 500;
// Tasks of windows that never report their replies are let go past this many (oldest first), and
// once the host's own wait for the engine (600 s) has passed: by then the host answered them or
// gave them up itself.
constexpr size_t kMostKept = 64;
constexpr std::uint64_t kHostWaitMs = 600000;
// A host seen stopped (SIGSTOP, SIGTSTP) at two looks this far apart on the platform clock
// cannot answer: a stopped process runs nothing, however idle or loaded the machine is.
constexpr std::uint64_t kStoppedMs = 2000;
constexpr char kEngineProcess[] = "EvalHost.exe";

struct Kept {
  CString taskId, replyTitle, category;
  HWND engine = nullptr;
  DWORD pid = 0;
  std::uint64_t sentMs = 0;  // the platform clock's tick count when it was sent
  bool delivered = true;     // false: the host's window did not answer, the task was not sent
};

vek::Mutex g_lock;
std::deque<Kept> g_kept GUARDED_BY(g_lock);
std::set<DWORD> g_restartedFor GUARDED_BY(g_lock);  // hosts whose end started a new one
std::map<DWORD, std::uint64_t> g_stoppedSince GUARDED_BY(g_lock);  // hosts seen stopped, since when
bool g_lookScheduled GUARDED_BY(g_lock) = false;
std::function<bool(DWORD)> g_alive GUARDED_BY(g_lock);
std::function<void()> g_restart GUARDED_BY(g_lock);
std::function<bool(DWORD)> g_stopped GUARDED_BY(g_lock);
std::function<void(DWORD)> g_endStopped GUARDED_BY(g_lock);
std::function<DWORD()> g_hostProcess GUARDED_BY(g_lock);

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  if (window != nullptr) ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

void DefaultRestart() {
  if (StreamScoreOn.load()) return;  // the answers go online: no host is needed
  const bool queued = win::JobExecutor::Program().Run([] { CompanionPrograms::ResetEngine(); });
  if (!queued) VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host's restart could not be queued");
}

// A stopped host is ended (a stopped process takes SIGKILL) and, once it is gone, started again
// unless the answers go online or another host runs by then.
void DefaultEndStopped(DWORD pid) {
  const bool queued = win::JobExecutor::Program().Run([pid] {
    if (!win::KillProcess(pid)) VEK_LOG(LOG_WARNING, "EngineHostWatch: the stopped engine host %u could not be ended", pid);
    win::WaitForProcessExit(pid, 5000);
    if (StreamScoreOn.load() || CompanionPrograms::IsEngineAlive_byProcessName()) return;
    CompanionPrograms::ResetEngine();
  });
  if (!queued) VEK_LOG(LOG_ERROR, "EngineHostWatch: the stopped engine host's end could not be queued");
}

// The engine host process this client started, 0 when none runs.
DWORD DefaultHostProcess() {
  const DWORD self = static_cast<DWORD>(::GetCurrentProcessId());
  for (const win::ProcessEntry& p : win::ListProcesses()) {
    if (p.exeName == kEngineProcess && p.parentPid == self && p.pid != self) return p.pid;
  }
  return 0;
}

void ScheduleLook();

void Look() {
  {
    vek::MutexLock lock(g_lock);
    g_lookScheduled = false;
  }
  EngineHostWatch::Check();
  if (EngineHostWatch::Outstanding() > 0) ScheduleLook();
}

void ScheduleLook() {
  {
    vek::MutexLock lock(g_lock);
    if (g_lookScheduled) return;
    g_lookScheduled = true;
  }
  CMessageWindow::PostDelayed(nullptr, kLookMs, [] { Look(); });
}

// The reply the host would have sent had it lived: the task's code says the host ended.
void AnswerLost(const Kept& task, bool stopped) {
  CString code;
  code.Format("%d", EngineHostWatch::kHostLostCode);
  const char* what = stopped ? "the engine host was stopped and did not answer: it is ended and started again"
                             : "the engine host ended before it answered";
  const CString text = EngineUtil::BuildResultText(task.taskId, "resultmark", EngineUtil::kEngineWindowTitle,
                                                   task.replyTitle, "", code, what, "0", task.category, "", "", "", "");
  const CString title = task.replyTitle;
  CMessageWindow::Post(nullptr, [text, title] {
    HWND window = FindWndByTitle(nullptr, title.GetString());
    if (window != nullptr) EngineUtil::SendTaskText(window, text);
  });
}

}  // namespace

void EngineHostWatch::Sent(HWND engine, const CString& taskId, const CString& replyTitle, const CString& category) {
  // The health check waits for nothing. An empty id is the lesson window's, which takes any reply.
  if (taskId == "health_check") return;
  {
    vek::MutexLock lock(g_lock);
    g_kept.push_back(Kept{taskId, replyTitle, category, engine, ProcessOf(engine), ::GetTickCount64(), true});
    while (g_kept.size() > kMostKept) g_kept.pop_front();
  }
  ScheduleLook();
}

DWORD EngineHostWatch::RunningHost() {
  std::function<DWORD()> hook;
  {
    vek::MutexLock lock(g_lock);
    hook = g_hostProcess;
  }
  return hook ? hook() : DefaultHostProcess();
}

void EngineHostWatch::NotSent(const CString& taskId, const CString& replyTitle, const CString& category) {
  if (taskId == "health_check") return;
  const DWORD pid = RunningHost();
  if (pid == 0) return;  // no host runs: the asking window's own wait answers it
  VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host %u runs but its window does not answer: task %s of %s not sent",
          pid, taskId.GetString(), replyTitle.GetString());
  {
    vek::MutexLock lock(g_lock);
    g_kept.push_back(Kept{taskId, replyTitle, category, nullptr, pid, ::GetTickCount64(), false});
    while (g_kept.size() > kMostKept) g_kept.pop_front();
  }
  ScheduleLook();
}

void EngineHostWatch::Answered(const CString& taskId) {
  vek::MutexLock lock(g_lock);
  for (size_t at = 0; at < g_kept.size(); ++at) {
    if (g_kept[at].taskId != taskId) continue;
    const DWORD pid = g_kept[at].pid;
    std::deque<Kept> left;
    for (size_t i = 0; i < g_kept.size(); ++i) {
      if (i > at || g_kept[i].pid != pid) left.push_back(g_kept[i]);
    }
    g_kept.swap(left);
    return;
  }
}

int EngineHostWatch::Check() {
  if (CompanionPrograms::StoppingHelperProcesses()) {
    // The client ends its companions as it exits: a host ended on purpose owes no answer, and
    // none is started again.
    vek::MutexLock lock(g_lock);
    g_kept.clear();
    return 0;
  }
  std::vector<Kept> lost;
  std::set<DWORD> stoppedHosts;  // hosts that cannot answer: ended and started again
  bool restart = false;
  std::function<void()> restartHook;
  std::function<void(DWORD)> endHook;
  {
    vek::MutexLock lock(g_lock);
    std::set<DWORD> gone;
    std::set<DWORD> living;
    std::set<DWORD> stoppedNow;
    std::deque<Kept> left;
    const std::uint64_t now = ::GetTickCount64();
    for (const Kept& task : g_kept) {
      if (now - task.sentMs > kHostWaitMs) continue;
      if (living.count(task.pid) == 0 && gone.count(task.pid) == 0) {
        const bool alive = task.pid != 0 && (g_alive ? g_alive(task.pid) : win::IsProcessAlive(task.pid));
        const bool stopped = alive && (g_stopped ? g_stopped(task.pid) : win::IsProcessStopped(task.pid));
        if (stopped) {
          stoppedNow.insert(task.pid);
          const auto since = g_stoppedSince.emplace(task.pid, now).first->second;
          if (now - since >= kStoppedMs) stoppedHosts.insert(task.pid);
        }
        (alive && stoppedHosts.count(task.pid) == 0 ? living : gone).insert(task.pid);
      }
      if (gone.count(task.pid) != 0) {
        lost.push_back(task);
      } else {
        left.push_back(task);
      }
    }
    g_kept.swap(left);
    // A host that runs again (continued) starts a new count should it stop once more.
    for (auto it = g_stoppedSince.begin(); it != g_stoppedSince.end();) {
      it = stoppedNow.count(it->first) != 0 && stoppedHosts.count(it->first) == 0 ? std::next(it)
                                                                                   : g_stoppedSince.erase(it);
    }
    for (DWORD pid : gone) {
      if (g_restartedFor.insert(pid).second && stoppedHosts.count(pid) == 0) restart = true;
    }
    restartHook = g_restart;
    endHook = g_endStopped;
  }
  for (const Kept& task : lost) {
    const bool stopped = stoppedHosts.count(task.pid) != 0;
    VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host %s with task %s of %s: answered %d, its recording kept",
            stopped ? "was stopped and did not answer" : "ended", task.taskId.GetString(), task.replyTitle.GetString(),
            kHostLostCode);
    AnswerLost(task, stopped);
  }
  // A stopped host holds the window title and takes no task until it is continued: it is ended
  // and a new one started, as for a host that died.
  for (DWORD pid : stoppedHosts) {
    VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host %u has been stopped for %llu ms: ending it and starting it again",
            pid, static_cast<unsigned long long>(kStoppedMs));
    if (endHook) {
      endHook(pid);
    } else {
      DefaultEndStopped(pid);
    }
  }
  // Started again only when no engine host runs: a reset that closed the host has started the
  // next one already.
  if (restart && !CompanionPrograms::IsEngineAlive_byProcessName()) {
    VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host is gone, starting it again");
    if (restartHook) {
      restartHook();
    } else {
      DefaultRestart();
    }
  }
  return static_cast<int>(lost.size());
}

int EngineHostWatch::Outstanding() {
  vek::MutexLock lock(g_lock);
  return static_cast<int>(g_kept.size());
}

void EngineHostWatch::SetHooksForTest(std::function<bool(DWORD)> alive, std::function<void()> restart) {
  vek::MutexLock lock(g_lock);
  g_alive = std::move(alive);
  g_restart = std::move(restart);
}

void EngineHostWatch::SetStoppedHooksForTest(std::function<bool(DWORD)> stopped, std::function<void(DWORD)> end,
                                             std::function<DWORD()> hostProcess) {
  vek::MutexLock lock(g_lock);
  g_stopped = std::move(stopped);
  g_endStopped = std::move(end);
  g_hostProcess = std::move(hostProcess);
}

void EngineHostWatch::ResetForTest() {
  vek::MutexLock lock(g_lock);
  g_kept.clear();
  g_restartedFor.clear();
  g_stoppedSince.clear();
}
