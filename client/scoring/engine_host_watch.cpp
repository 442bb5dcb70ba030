// EngineHostWatch: the engine host's tasks in flight, answered when the host that held them is gone.
#include "client/scoring/engine_host_watch.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/core/companion_programs.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/score_route_record.h"
#include "client/scoring/engine_util.h"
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
// A host that holds a task and used less processor time than kBusyMs over kStuckMs of the
// platform clock makes no progress: its engine waits for something that never comes. A slow host
// computes (a host given a tenth of one processor uses 6 s in a minute); one whose engine waits
// polls for its end, a few milliseconds a second.
constexpr std::uint64_t kStuckMs = 60000;
constexpr std::uint64_t kBusyMs = 1000;
constexpr char kEngineProcess[] = "EvalHost.exe";

struct Kept {
  CString taskId, replyTitle, category;
  HWND engine = nullptr;
  DWORD pid = 0;
  std::uint64_t sentMs = 0;  // the platform clock's tick count when it was sent
  bool delivered = true;     // false: the host's window did not answer, the task was not sent
};

struct Progress {
  std::uint64_t cpuMs = 0;    // the host's processor time at the last progress seen
  std::uint64_t sinceMs = 0;  // the platform clock then
};
// Why a living host is taken for one that cannot answer.
enum class Unanswering { Ended, Stopped, Stuck };

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  if (window != nullptr) ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool AnswersGoOnline(const ScoreRouteRecord* route) { return route != nullptr && route->StreamScoreOn(); }

void DefaultRestart(const ScoreRouteRecord* route) {
  if (AnswersGoOnline(route)) return;  // the answers go online: no host is needed
  const bool queued = win::JobExecutor::Program().Run([] { CompanionPrograms::ResetEngine(); });
  if (!queued) VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host's restart could not be queued");
}

// A host that cannot answer (stopped, or its engine making no progress) is ended (a stopped
// process takes SIGKILL too) and, once it is gone, started again unless the answers go online or
// another host runs by then.
void DefaultEndStopped(DWORD pid, const ScoreRouteRecord* route) {
  if (pid == static_cast<DWORD>(::GetCurrentProcessId())) return;  // never the client itself
  const bool queued = win::JobExecutor::Program().Run([pid, route] {
    if (!win::KillProcess(pid)) VEK_LOG(LOG_WARNING, "EngineHostWatch: the engine host %u could not be ended", pid);
    win::WaitForProcessExit(pid, 5000);
    if (AnswersGoOnline(route) || CompanionPrograms::IsEngineAlive_byProcessName()) return;
    CompanionPrograms::ResetEngine();
  });
  if (!queued) VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host's end could not be queued");
}

// The engine host process this client started, 0 when none runs.
DWORD DefaultHostProcess() {
  const DWORD self = static_cast<DWORD>(::GetCurrentProcessId());
  for (const win::ProcessEntry& p : win::ListProcesses()) {
    if (p.exeName == kEngineProcess && p.parentPid == self && p.pid != self) return p.pid;
  }
  return 0;
}

// The reply the host would have sent had it lived: the task's code says the host ended.
void AnswerLost(const Kept& task, Unanswering how) {
  CString code;
  code.Format("%d", EngineHostWatch::kHostLostCode);
  const char* what = how == Unanswering::Stopped
                         ? "the engine host was stopped and did not answer: it is ended and started again"
                     : how == Unanswering::Stuck
                         ? "the engine host's engine made no progress with the task: it is ended and started again"
                         : "the engine host ended before it answered";
  const CString text = EngineUtil::BuildResultText(task.taskId, "resultmark", EngineUtil::kEngineWindowTitle,
                                                   task.replyTitle, "", code, what, "0", task.category, "", "", "", "");
  const CString title = task.replyTitle;
  CMessageWindow::Post(nullptr, [text, title] {
    HWND window = FindWndByTitle(nullptr, title.GetString());
    if (window != nullptr) EngineUtil::SendTaskText(window, text, nullptr);  // a reply: not watched
  });
}

}  // namespace

// The watch's tasks and hosts, shared with the looks it queues on the UI thread (which hold it
// weakly: a look queued when the watch is gone does nothing).
struct EngineHostWatch::HostWatchState : std::enable_shared_from_this<EngineHostWatch::HostWatchState> {
  explicit HostWatchState(Hosts h) : hosts(std::move(h)) {}

  void Keep(Kept task);
  void ScheduleLook();
  void Look();
  std::set<DWORD> StuckHosts();
  int Check();
  int Outstanding() const;

  const Hosts hosts;  // the stand-ins a test's watch is made with; empty: the defaults
  std::atomic<const ScoreRouteRecord*> route{nullptr};
  mutable vek::Mutex lock;
  std::deque<Kept> kept GUARDED_BY(lock);
  std::set<DWORD> restartedFor GUARDED_BY(lock);                  // hosts whose end started a new one
  std::map<DWORD, std::uint64_t> stoppedSince GUARDED_BY(lock);   // hosts seen stopped, since when
  std::map<DWORD, Progress> progress GUARDED_BY(lock);            // hosts holding tasks
  bool lookScheduled GUARDED_BY(lock) = false;
};

EngineHostWatch::EngineHostWatch() : EngineHostWatch(Hosts{}) {}
EngineHostWatch::EngineHostWatch(Hosts hosts) : state_(std::make_shared<HostWatchState>(std::move(hosts))) {}
EngineHostWatch::~EngineHostWatch() = default;

void EngineHostWatch::Start(const ScoreRouteRecord* route) { state_->route.store(route); }

void EngineHostWatch::HostWatchState::Keep(Kept task) {
  {
    vek::MutexLock held(lock);
    kept.push_back(std::move(task));
    while (kept.size() > kMostKept) kept.pop_front();
  }
  ScheduleLook();
}

void EngineHostWatch::HostWatchState::Look() {
  {
    vek::MutexLock held(lock);
    lookScheduled = false;
  }
  Check();
  if (Outstanding() > 0) ScheduleLook();
}

void EngineHostWatch::HostWatchState::ScheduleLook() {
  {
    vek::MutexLock held(lock);
    if (lookScheduled) return;
    lookScheduled = true;
  }
  CMessageWindow::PostDelayed(nullptr, kLookMs, [weak = weak_from_this()] {
    if (const std::shared_ptr<HostWatchState> state = weak.lock()) state->Look();
  });
}

void EngineHostWatch::Sent(HWND engine, const CString& taskId, const CString& replyTitle, const CString& category) {
  // The health check waits for nothing. An empty id is the lesson window's, which takes any reply.
  if (taskId == "health_check") return;
  state_->Keep(Kept{taskId, replyTitle, category, engine, ProcessOf(engine), ::GetTickCount64(), true});
}

DWORD EngineHostWatch::RunningHost() const {
  return state_->hosts.hostProcess ? state_->hosts.hostProcess() : DefaultHostProcess();
}

void EngineHostWatch::NotSent(const CString& taskId, const CString& replyTitle, const CString& category) {
  if (taskId == "health_check") return;
  const DWORD pid = RunningHost();
  if (pid == 0) return;  // no host runs: the asking window's own wait answers it
  VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host %u runs but its window does not answer: task %s of %s not sent",
          pid, taskId.GetString(), replyTitle.GetString());
  state_->Keep(Kept{taskId, replyTitle, category, nullptr, pid, ::GetTickCount64(), false});
}

void EngineHostWatch::Answered(const CString& taskId) {
  HostWatchState& s = *state_;
  vek::MutexLock held(s.lock);
  for (size_t at = 0; at < s.kept.size(); ++at) {
    if (s.kept[at].taskId != taskId) continue;
    const DWORD pid = s.kept[at].pid;
    std::deque<Kept> left;
    for (size_t i = 0; i < s.kept.size(); ++i) {
      if (i > at || s.kept[i].pid != pid) left.push_back(s.kept[i]);
    }
    s.kept.swap(left);
    return;
  }
}

// The hosts whose engine has made no progress: a host holding a task it took, alive and not
// stopped, that used less than kBusyMs of processor time over kStuckMs of the platform clock. A
// slow host computes (its network passes, its decoding), however loaded the machine is; one
// whose engine never returns only waits. Hosts whose tasks' windows are all gone hold nothing
// anyone waits for: their tasks are let go instead.
std::set<DWORD> EngineHostWatch::HostWatchState::StuckHosts() {
  std::map<DWORD, std::set<std::string>> candidates;  // host, the titles of its tasks' windows
  {
    vek::MutexLock held(lock);
    const std::uint64_t now = ::GetTickCount64();
    std::set<DWORD> holding;
    for (const Kept& task : kept) {
      if (task.delivered && task.pid != 0) holding.insert(task.pid);
    }
    for (auto it = progress.begin(); it != progress.end();) {
      it = holding.count(it->first) != 0 ? std::next(it) : progress.erase(it);
    }
    const DWORD self = static_cast<DWORD>(::GetCurrentProcessId());
    for (DWORD pid : holding) {
      // A window of the client's own that holds the host's title (a test program's stand-in) is
      // no host process whose time tells anything, unless a test gives the time.
      if (pid == self && !hosts.processorMs) continue;
      std::uint64_t cpu = 0;
      const bool read = hosts.processorMs ? hosts.processorMs(pid, &cpu) : win::ProcessProcessorMs(pid, &cpu);
      if (!read) continue;  // gone: the look below answers for it
      auto [at, added] = progress.emplace(pid, Progress{cpu, now});
      if (added || cpu >= at->second.cpuMs + kBusyMs) {
        at->second = Progress{cpu, now};
        continue;
      }
      if (now - at->second.sinceMs < kStuckMs) continue;
      for (const Kept& task : kept) {
        if (task.pid == pid && task.delivered) candidates[pid].insert(task.replyTitle.GetString());
      }
    }
  }
  std::set<DWORD> stuck;
  std::set<DWORD> unwaited;
  for (const auto& [pid, titles] : candidates) {
    bool waited = false;
    for (const std::string& title : titles) waited = waited || FindWndByTitle(nullptr, title.c_str()) != nullptr;
    (waited ? stuck : unwaited).insert(pid);
  }
  if (!unwaited.empty()) {
    vek::MutexLock held(lock);
    std::deque<Kept> left;
    for (const Kept& task : kept) {
      if (unwaited.count(task.pid) == 0 || !task.delivered) left.push_back(task);
    }
    kept.swap(left);
    for (DWORD pid : unwaited) progress.erase(pid);
  }
  return stuck;
}

int EngineHostWatch::Check() { return state_->Check(); }

int EngineHostWatch::HostWatchState::Check() {
  if (CompanionPrograms::StoppingHelperProcesses()) {
    // The client ends its companions as it exits: a host ended on purpose owes no answer, and
    // none is started again.
    vek::MutexLock held(lock);
    kept.clear();
    return 0;
  }
  const std::set<DWORD> stuck = StuckHosts();
  std::vector<Kept> lost;
  std::map<DWORD, Unanswering> ended;  // hosts that cannot answer: ended and started again
  bool restart = false;
  {
    vek::MutexLock held(lock);
    std::set<DWORD> gone;
    std::set<DWORD> living;
    std::set<DWORD> stoppedNow;
    std::deque<Kept> left;
    const std::uint64_t now = ::GetTickCount64();
    for (const Kept& task : kept) {
      if (now - task.sentMs > kHostWaitMs) continue;
      if (living.count(task.pid) == 0 && gone.count(task.pid) == 0) {
        const bool alive = task.pid != 0 && (hosts.alive ? hosts.alive(task.pid) : win::IsProcessAlive(task.pid));
        const bool stopped = alive && (hosts.stopped ? hosts.stopped(task.pid) : win::IsProcessStopped(task.pid));
        if (stopped) {
          stoppedNow.insert(task.pid);
          const auto since = stoppedSince.emplace(task.pid, now).first->second;
          if (now - since >= kStoppedMs) ended[task.pid] = Unanswering::Stopped;
        } else if (alive && stuck.count(task.pid) != 0) {
          ended[task.pid] = Unanswering::Stuck;
        }
        (alive && ended.count(task.pid) == 0 ? living : gone).insert(task.pid);
      }
      if (gone.count(task.pid) != 0) {
        lost.push_back(task);
      } else {
        left.push_back(task);
      }
    }
    kept.swap(left);
    // A host that runs again (continued) starts a new count should it stop once more.
    for (auto it = stoppedSince.begin(); it != stoppedSince.end();) {
      it = stoppedNow.count(it->first) != 0 && ended.count(it->first) == 0 ? std::next(it)
                                                                          : stoppedSince.erase(it);
    }
    for (const auto& [pid, why] : ended) progress.erase(pid);
    for (DWORD pid : gone) {
      if (restartedFor.insert(pid).second && ended.count(pid) == 0) restart = true;
    }
  }
  for (const Kept& task : lost) {
    const auto why = ended.find(task.pid);
    const Unanswering how = why == ended.end() ? Unanswering::Ended : why->second;
    VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host %s with task %s of %s: answered %d, its recording kept",
            how == Unanswering::Stopped ? "was stopped and did not answer"
            : how == Unanswering::Stuck ? "made no progress"
                                        : "ended",
            task.taskId.GetString(), task.replyTitle.GetString(), kHostLostCode);
    AnswerLost(task, how);
  }
  // A stopped host holds the window title and takes no task until it is continued, and a host
  // whose engine never returns takes tasks it never answers: it is ended and a new one started,
  // as for a host that died.
  for (const auto& [pid, why] : ended) {
    if (why == Unanswering::Stopped) {
      VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host %u has been stopped for %llu ms: ending it and starting it again",
              pid, static_cast<unsigned long long>(kStoppedMs));
    } else {
      VEK_LOG(LOG_ERROR,
              "EngineHostWatch: the engine host %u used under %llu ms of processor time in %llu ms with a task: ending it "
              "and starting it again",
              pid, static_cast<unsigned long long>(kBusyMs), static_cast<unsigned long long>(kStuckMs));
    }
    if (hosts.end) {
      hosts.end(pid);
    } else {
      DefaultEndStopped(pid, route.load());
    }
  }
  // Started again only when no engine host runs: a reset that closed the host has started the
  // next one already.
  if (restart && !CompanionPrograms::IsEngineAlive_byProcessName()) {
    VEK_LOG(LOG_ERROR, "EngineHostWatch: the engine host is gone, starting it again");
    if (hosts.restart) {
      hosts.restart();
    } else {
      DefaultRestart(route.load());
    }
  }
  return static_cast<int>(lost.size());
}

int EngineHostWatch::Outstanding() const { return state_->Outstanding(); }

int EngineHostWatch::HostWatchState::Outstanding() const {
  vek::MutexLock held(lock);
  return static_cast<int>(kept.size());
}
