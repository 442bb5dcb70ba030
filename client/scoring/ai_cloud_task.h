#pragma once
// The cloud route's task list: cloud tasks (PXETask), their audio chunks (AUData) and the task
// manager (TaskMgr) that lists tasks, cuts stream audio into 6400-byte chunks and wakes the
// handler's task loop. The route's facade (CAICloudEngine) owns its one task manager and hands it
// to its handler.
//
// Pushes, appends and finishes are jobs on the task manager's pool that run one at a time in
// call order (one serial strand), so a stream's push, its blocks and its finish take effect as
// they were called whatever thread called them. The list lock guards the list, every task's
// pending audio and chunk list; the flags are atomics and may be read outside it.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/window.h"

class SimpleThreadPool;

struct AUData {
  std::unique_ptr<unsigned char[]> data;  // none for a last marker or a finished task's chunk
  int length = 0;
  int status = 0;  // 0 first, 1 continue, 2 last
  std::atomic<bool> taken{false};
};
using AUDataPtr = std::shared_ptr<AUData>;

struct PXETask {
  CString sessionId;
  CString taskId;  // cleared when a newer task with the same id is pushed
  CString category;
  CString wavPath;
  CString resourceId;
  CString region;
  CString sid;
  CString engineType;  // "study" or "mock"
  CString engine;      // engine name; empty until chosen
  HWND caller = nullptr;
  int mode = 0;  // 0 stream, 1 file
  std::string pending;
  std::vector<AUDataPtr> chunks;
  std::atomic<bool> done{false};
  std::atomic<bool> streamOpen{false};
  std::atomic<bool> timedOut{false};
  std::atomic<int> retryCount{0};

  // Done; every chunk's data freed (the chunks stay).
  void Finish();
  // One more attempt: retry count + 1, not done, every chunk to be sent again.
  void Renew();
  void SetTimedOut() { timedOut.store(true); }
  bool IsTimedOut() const { return timedOut.load(); }
};
using PXETaskPtr = std::shared_ptr<PXETask>;

class TaskMgr {
 public:
  static constexpr int kChunkBytes = 6400;
  static constexpr int kFileTailBytes = 12800;
  static constexpr int kWaveHeaderBytes = 44;

  TaskMgr();
  ~TaskMgr();
  TaskMgr(const TaskMgr&) = delete;
  TaskMgr& operator=(const TaskMgr&) = delete;

  // Queued jobs (the caller never waits).
  void PushTask(const PXETaskPtr& task);
  void AppendAudio(const unsigned char* bytes, int length);
  void FinishStream();

  // The first listed task not done (it stays listed and not done).
  bool PopTask(PXETaskPtr& out);
  // Sleeps until a push or NotifyAll; a push after the caller's last PopTask still wakes it.
  void WaitTask();
  void NotifyAll();
  // The first chunk of the task not yet taken, now marked taken.
  bool NextChunk(const PXETaskPtr& task, AUDataPtr& out);

  // The context filed under a task id (the homework, word task or classroom task the recording
  // belongs to): the handler chooses the engine of the account it names when it opens the task's
  // session. Filing again under the same id replaces it; an id never filed reads "".
  void FileContext(const CString& taskId, const CString& context);
  CString ContextOf(const CString& taskId);

  // Under the list lock (also for tests): the first task with stream open and not done; the
  // cutting of stream audio; the chunks of a wave file.
  PXETaskPtr FindStreamTask() REQUIRES(listLock_);
  static void CutAudio(PXETask& task, const unsigned char* bytes, int length, bool last);
  static void LoadFileChunks(PXETask& task);

  // Tests: the listed tasks; waits (bounded, real time) until every queued job has run; the
  // list emptied; the pool stopped as at exit.
  std::vector<PXETaskPtr> Tasks();
  bool WaitIdle(int timeoutMs = 10000);
  void ResetForTest();
  void StopPoolForTest();

 private:
  void Submit(const char* what, std::function<void()> job);
  void Drain();
  void DoPush(const PXETaskPtr& task);
  void DoAppend(const std::string& block);
  void DoFinish();

  vek::Mutex listLock_;
  std::vector<PXETaskPtr> tasks_ GUARDED_BY(listLock_);

  vek::Mutex contextLock_;
  std::map<std::string, CString> contexts_ GUARDED_BY(contextLock_);

  vek::Mutex wakeLock_;
  vek::CondVar wake_;
  std::uint64_t wakeSeq_ GUARDED_BY(wakeLock_) = 0;
  std::uint64_t seenSeq_ GUARDED_BY(wakeLock_) = 0;

  vek::Mutex strandLock_;
  vek::CondVar strandIdle_;
  std::deque<std::function<void()>> strand_;
  bool draining_ GUARDED_BY(strandLock_) = false;

  std::unique_ptr<SimpleThreadPool> pool_;
};

// The cloud route's facade with its handler. The run's one is the application context's
// (AppContext::cloud), handed to the scoring routes and windows through their score services
// (JobServices::Scores::cloud); tests make their own.
class CPXEHandler;
class ProgramConfigRecord;
class ResourceRows;
class CAICloudEngine {
 public:
  // The resource rows the handler names a task's engine from and the configuration whose build
  // version its mark-log rows carry (the run's, outliving the facade; null: an empty version).
  explicit CAICloudEngine(const ResourceRows& rows, const ProgramConfigRecord* config = nullptr);
  ~CAICloudEngine();
  CAICloudEngine(const CAICloudEngine&) = delete;
  CAICloudEngine& operator=(const CAICloudEngine&) = delete;

  // Logs in when the handler is not logged in; the kind has no effect. False.
  bool Init(int sdkKind);
  // Logs out when logged in. False.
  bool Uninit();
  // Files the context of a task before its start (TaskMgr::FileContext).
  void FileTaskContext(const CString& taskId, const CString& context) { tasks_.FileContext(taskId, context); }
  bool StartStreamTask(HWND caller, const CString& resourceId, const CString& category, const CString& taskId,
                       const CString& wavPath, const CString& region);
  bool AppendAudio(const unsigned char* bytes, int length, const CString& unused);
  // A block of the recorder's (the recorder's callback is bound to the score services of whoever
  // starts the recording, whose facade this is): to the stream task, as AppendAudio. False, the
  // block dropped, while no stream task was ever started on this facade.
  bool AppendToStream(const unsigned char* bytes, int length);
  bool FinishStreamTask();
  bool StartFileTask(HWND caller, const CString& resourceId, const CString& category, const CString& taskId,
                     const CString& wavPath, const CString& region, const CString& engine);

  CPXEHandler& Handler() { return *handler_; }
  // The route's task list (the handler's loop takes its tasks from it).
  TaskMgr& Tasks() { return tasks_; }

 private:
  // Made first, so that it outlives the handler that reads it.
  TaskMgr tasks_;
  std::shared_ptr<CPXEHandler> handler_;
  // Set by the first StartStreamTask (the recorder's thread reads it).
  std::atomic<bool> streamStarted_{false};
};
