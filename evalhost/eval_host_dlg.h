#pragma once
// The engine host's window: a top-level window of its own class titled "RidiruVI" that loads
// the engine when it is created, takes the client's tasks by WM_COPYDATA, runs scoring tasks one
// at a time on worker threads, sends one result reply per tick of its one-second timer, and
// uninitialises the engine when it is destroyed (after the running worker has ended; a worker
// that has not ended within ShutdownWaitMs ends the host at once, the engine left as it is).
#include <memory>
#include <string>
#include <vector>

#include "engine/api/pexapi.h"
#include "evalhost/engine_func.h"
#include "evalhost/eval_host_task.h"
#include "evalhost/host_settings.h"
#include "evalhost/mark_thread_list.h"
#include "evalhost/reply_queue.h"
#include "platform/win/host_window.h"
#include "platform/win/job_executor.h"
#include "platform/win/window.h"

class CEvalHostDlg : public win::HostWindow {
 public:
  static constexpr UINT_PTR kReplyTimer = 1;
  static constexpr UINT kReplyPeriodMs = 1000;

  // The window of a host with these settings over this engine binding (both the program's, and
  // outliving the window).
  CEvalHostDlg(const HostSettings& settings, EngineFunc& engine);
  // Destroys the window if it still exists.
  ~CEvalHostDlg() override;
  CEvalHostDlg(const CEvalHostDlg&) = delete;
  CEvalHostDlg& operator=(const CEvalHostDlg&) = delete;

  // How a run of the window ended (DoModal).
  static constexpr int kRan = 1;
  static constexpr int kNoWindow = -1;
  // Another window holds the title, so no client could reach this one: it was destroyed again.
  static constexpr int kTitleHeld = -2;

  // Creates the window (WM_CREATE loads the engine) and runs the initialisation step; null when
  // the window cannot be made or cannot be published under its title (TitleHeld()).
  HWND Create();
  bool TitleHeld() const { return titleHeld_; }
  // Create, then run the window's messages until it is destroyed: kRan, kNoWindow or kTitleHeld.
  int DoModal();

  // ---- the window's handlers -----------------------------------------------------------------------
  int OnCreate();
  BOOL OnInitDialog();
  LRESULT OnCopyData(HWND from, const COPYDATASTRUCT* data);
  void OnTimer(UINT_PTR id);
  void OnDestroy();

  // ---- the task protocol -------------------------------------------------------------------------------
  // Sends one immediate reply to the window titled like the caller; the error text is logged when
  // sending fails.
  void TaskParseResult(const std::string& id, const std::string& task, const std::string& msgcode,
                       const std::string& msgstr, const std::string& errorText, const std::string& notice = "");

  // ---- scoring tasks ---------------------------------------------------------------------------------
  void doMarkTask(const EvalHostTask& task);
  void OnCancelTask(const EvalHostTask& task);
  void OnTerminateTask(const EvalHostTask& task);
  // Builds the result reply of a task and appends it to the reply queue (any thread).
  void QueueResult(int code, const std::string& resultFs, const std::string& category, const std::string& region,
                   const std::string& message, const EvalHostTask& task, const std::string& resultXml);
  // Sends one result reply and moves the task list on (UI thread).
  void SendQueueTask(const EvalHostTask& reply);
  // The engine's status callback; the user data is the task id's text.
  static int OnEngineStatus(HPXEINST instance, int kind, int status, void* reserved, void* userData);

  // How the host ends at once when a task outlives the wait at its window's end (tests: one that
  // records; null: the process's immediate end).
  using EndAtOnce = void (*)(int exitCode);
  static void SetEndAtOnceForTest(EndAtOnce end);

  const HostSettings& Settings() const { return settings_; }
  EngineFunc& Engine() { return engine_; }
  MarkThreadList& Tasks() { return tasks_; }
  ReplyQueue& Replies() { return replies_; }
  // Workers running (tests).
  std::size_t WorkerCount();

 private:
  LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Starts the worker of a listed task; when no thread can be made, the task is answered at once
  // with -1 so the list moves on.
  void StartWorker(const MarkThreadList::Entry& entry, const char* who);
  // A task's worker outlived the bounded wait at the window's end: the process ends at once
  // (the end tests install returns, and the engine then stays up under the worker).
  static void EndWithTasksRunning(const char* where, unsigned waitedMs);

  const HostSettings& settings_;
  EngineFunc& engine_;
  bool titleHeld_ = false;
  // A cancel and a termination of all tasks, each taken by the next reply sent (UI thread).
  bool cancelPending_ = false;
  bool terminateAllPending_ = false;
  MarkThreadList tasks_;
  ReplyQueue replies_;
  // The tasks' workers: a cancelled task's worker ends on its own while the next task starts.
  // OnDestroy stops them (bounded); the window is never freed under a running one.
  win::JobExecutor workers_;
};
