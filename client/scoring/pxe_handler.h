#pragma once
// CPXEHandler: the back half of the cloud route. Logs the program in to the cloud speech
// service (platform/vcs), takes the listed cloud tasks one at a time on its task loop, streams
// each task's chunks into an evaluation session, fetches the result and its download
// addresses, sends the asking window the "resultmark" reply and records one MarkLog row. Failed
// attempts are renewed up to three times; the fourth failure gets the final-failure reply.
//
// Pauses and limits run on the platform clock: 10 ms between chunk looks (about 5 s without
// audio ends the sending), 100 ms between result polls (60 s at most).
#include <atomic>
#include <memory>
#include <mutex>

#include "client/core/cloud_settings.h"
#include "client/core/simple_thread_pool.h"
#include "client/scoring/ai_cloud_task.h"
#include "platform/mfc/cstring.h"

class ProgramConfigRecord;
class ResourceRows;

class CPXEHandler {
 public:
  static constexpr int kFinalFailure = 100010114;

  // The route's task list the loop takes its tasks and chunks from and the resource rows whose
  // entries name the engine of a task (its owner's, both outliving the handler), and the
  // configuration whose build version the mark-log row of a finished task carries, whose cloud
  // addresses the login and the download links use and whose client settings choose the audio's
  // compression (the run's, outliving it too; null: an empty version, the built-in addresses and
  // the default settings).
  CPXEHandler(TaskMgr& tasks, const ResourceRows& rows, const ProgramConfigRecord* config = nullptr);
  ~CPXEHandler();

  int Login();
  int Logout();
  void Stop();
  bool IsLoggedIn() const { return loggedIn_.load(); }
  bool HandleTask(const PXETaskPtr& task);

  // Steps of one task, on the task loop's thread (public for tests).
  bool PrepareTask();
  int SessionBegin();
  CString ChooseEngine();
  int TextPut(const char* text, unsigned int length);
  bool SendDataToSrv();
  bool AudioWrite(const AUDataPtr& chunk);
  bool GetResult();
  bool FetchResult(CString& resultXml, CString& wavUrl, CString& xmlUrl);
  CString GetLinkByKey(const CString& key, bool recording);
  CString GetParam(const char* name);
  void SessionEnd();
  void FinishTask(int errorCode);

  // The session parameter text as passed to the SDK, and its logged form (tabs removed).
  static CString BuildSessionParams(const PXETask& task, const CString& aue);
  // The MarkLog memo of an attempt.
  static CString BuildMemo(const PXETask& task, int errorCode);

  // Tests: waits (bounded, real time) until the task loop has ended; a task is being handled.
  bool WaitLoopEnded(int timeoutMs = 10000);
  bool Busy() const { return busy_.load(); }

 private:
  void StartLoop();
  void TaskLoop();
  // The cloud addresses of the configuration handed (the built-in ones without one).
  CloudSettings Cloud() const;

  TaskMgr& tasks_;
  const ResourceRows& rows_;
  const ProgramConfigRecord* const config_;
  PXETaskPtr task_ = std::make_shared<PXETask>();
  std::atomic<int> state_{0};
  std::atomic<bool> abort_{false};
  std::atomic<bool> stop_{true};
  std::atomic<bool> sessionOpen_{false};
  std::atomic<bool> loggedIn_{false};
  std::atomic<int> loops_{0};
  std::atomic<bool> busy_{false};
  int errorCode_ = 0;
  SimpleThreadPool pool_{5};
};
