// EngineHostWatch: the engine host's tasks in flight, answered when the host that held them is gone.
#include "client/scoring/engine_host_watch.h"

#include <cstdint>
#include <deque>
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

struct Kept {
  CString taskId, replyTitle, category;
  HWND engine = nullptr;
  DWORD pid = 0;
  std::uint64_t sentMs = 0;  // the platform clock's tick count when it was sent
};

vek::Mutex g_lock;
std::deque<Kept> g_kept GUARDED_BY(g_lock);
std::set<DWORD> g_restartedFor GUARDED_BY(g_lock);  // hosts whose end started a new one
bool g_lookScheduled GUARDED_BY(g_lock) = false;
std::function<bool(DWORD)> g_alive GUARDED_BY(g_lock);
std::function<void()> g_restart GUARDED_BY(g_lock);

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
void AnswerLost(const Kept& task) {
  CString code;
  code.Format("%d", EngineHostWatch::kHostLostCode);
  const CString text =
      EngineUtil::BuildResultText(task.taskId, "resultmark", EngineUtil::kEngineWindowTitle, task.replyTitle, "", code,
                                  "the engine host ended before it answered", "0", task.category, "", "", "", "");
  const CString title = task.replyTitle;
  CMessageWindow::Post(nullptr, [text, title] {
    HWND window = FindWndByTitle(nullptr, title.GetString());
    if (window != nullptr) EngineUtil::SendTaskText(window, text);
  });
}

}  // namespace

void EngineHostWatch::Sent(HWND engine, const CString& taskId, const CString& replyTitle, const CString& category) {
  if (taskId.IsEmpty() || taskId == "health_check") return;  // the health check waits for nothing
  {
    vek::MutexLock lock(g_lock);
    g_kept.push_back(Kept{taskId, replyTitle, category, engine, ProcessOf(engine), ::GetTickCount64()});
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
  bool restart = false;
  std::function<void()> restartHook;
  {
    vek::MutexLock lock(g_lock);
    std::set<DWORD> gone;
    std::set<DWORD> living;
    std::deque<Kept> left;
    const std::uint64_t now = ::GetTickCount64();
    for (const Kept& task : g_kept) {
      if (now - task.sentMs > kHostWaitMs) continue;
      if (living.count(task.pid) == 0 && gone.count(task.pid) == 0) {
        const bool alive = task.pid != 0 && (g_alive ? g_alive(task.pid) : win::IsProcessAlive(task.pid));
        (alive ? living : gone).insert(task.pid);
      }
      if (gone.count(task.pid) != 0) {
        lost.push_back(task);
      } else {
        left.push_back(task);
      }
    }
    g_kept.swap(left);
    for (DWORD pid : gone) {
      if (g_restartedFor.insert(pid).second) restart = true;
    }
    restartHook = g_restart;
  }
  for (const Kept& task : lost) {
    VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host ended with task %s of %s: answered %d, its recording kept",
            task.taskId.GetString(), task.replyTitle.GetString(), kHostLostCode);
    AnswerLost(task);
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

void EngineHostWatch::ResetForTest() {
  vek::MutexLock lock(g_lock);
  g_kept.clear();
  g_restartedFor.clear();
}
