#pragma once
// EngineHostWatch: the "domark" tasks the engine host holds, and the host process that holds them.
// The run has one watch (AppContext::hostWatch), handed to the scoring routes and the item and
// practice windows through their score services (JobServices::Scores::hostWatch).
//
// Every task handed to the host window (EngineUtil::SendTaskText) is kept with the host's process
// and the title of the window that waits for its reply, until a reply for it is read
// (`Answered`); so is a task that could not be handed over because a host process runs but its
// window does not answer (`NotSent`). A look (`Check`, every 500 ms of the platform clock while a
// task is kept) finds a host that is gone: its process ended (killed, crashed, or closed with the
// task), or it is stopped (SIGSTOP, SIGTSTP: it runs nothing and its window answers nothing) at
// looks 2 s of the platform clock apart, or its engine makes no progress (the host used under 1 s
// of processor time in 60 s of the platform clock while it held a task whose window waits), when
// it is ended and started again. A host that lives, runs and is slow is no loss: it computes, and
// waits on a loaded machine say nothing of it. Each task it held is then answered
// at once to its window with `kHostLostCode` ("resultmark", sender "RidiruVI"), which the item
// windows take as an answer the engine could not judge (the recording kept for the retry, the
// message of the code shown), and the host is started again once when no engine host process
// runs (a reset that closed it has started the next one), so that the retry has a host.
// While the client stops its companion programs for its exit nothing is answered or started.
// A task is let go after the host's own wait for the engine (600 s of the platform clock), and the
// oldest past 64 kept: windows whose replies are not read through the watched readers leave
// theirs behind. A host that took a task and has not died keeps it: its own bound (the speech network's pass
// bound on the pass's processor time, the host's wait for the engine) answers the task.
//
// Called from any thread; the replies are sent on the UI thread (CMessageWindow). A look still
// queued when the watch is gone finds nothing to do.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class ScoreRouteRecord;

class EngineHostWatch {
 public:
  // The reply code of a task whose engine host ended before it answered.
  static constexpr int kHostLostCode = -5;

  // How the watch reaches the host processes. An empty function is the default: whether a host
  // process lives (win::IsProcessAlive), whether a living host is stopped (win::IsProcessStopped),
  // a host's processor time so far (win::ProcessProcessorMs), how the host is started again
  // (CompanionPrograms::ResetEngine on a job of the program's executor, unless the scoring goes
  // online), how a host that cannot answer is ended and started again (win::KillProcess and
  // CompanionPrograms::ResetEngine on a job of the program's executor) and the engine host
  // process a task not sent waits on (the "EvalHost.exe" this process started, 0 for none). A
  // test's own watch is made with its stand-ins.
  struct Hosts {
    std::function<bool(DWORD pid)> alive;
    std::function<bool(DWORD pid)> stopped;
    std::function<bool(DWORD pid, std::uint64_t* ms)> processorMs;
    std::function<void()> restart;
    std::function<void(DWORD pid)> end;
    std::function<DWORD()> hostProcess;
  };

  EngineHostWatch();
  explicit EngineHostWatch(Hosts hosts);
  ~EngineHostWatch();
  EngineHostWatch(const EngineHostWatch&) = delete;
  EngineHostWatch& operator=(const EngineHostWatch&) = delete;

  // The run's route record (AppContext::scoreRoute, which outlives every look), given by the
  // start-up before the first window: the restarts follow its score-while-recording switch (on:
  // the answers go online and no host is started again). Without one (null) the answers go to the
  // engine host.
  void Start(const ScoreRouteRecord* route);

  // A "domark" task sent to the engine host window `engine`: its id, the title of the window that
  // waits for its reply and its category.
  void Sent(HWND engine, const CString& taskId, const CString& replyTitle, const CString& category);
  // A "domark" task that was not sent: no host window answered (a host that is stopped or has not
  // published its window). Kept with the engine host process this client started, if one runs;
  // with none the asking window's own wait answers it.
  void NotSent(const CString& taskId, const CString& replyTitle, const CString& category);
  // The engine host process this client started, which a task not sent waits on; 0 when none runs.
  DWORD RunningHost() const;
  // A reply for the task was read: it is no longer watched. Tasks the same host took before it
  // are forgotten too (the host runs its tasks one at a time, in the order they came).
  void Answered(const CString& taskId);
  // One look at the hosts of the kept tasks; the tasks of a host that is gone are answered and the
  // host started again. Returns the number of tasks answered.
  int Check();
  // Tasks still watched.
  int Outstanding() const;

 private:
  struct HostWatchState;
  std::shared_ptr<HostWatchState> state_;  // shared with the looks queued on the UI thread, which hold it weakly
};
