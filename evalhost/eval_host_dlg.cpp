/*
 * Runs the host window, whose messages carry the task protocol. A request arrives by WM_COPYDATA,
 * is acknowledged at once, and a domark task joins tasks_; a worker thread runs TaskExecute for
 * the first one listed. Results wait in replies_ until the timer sends one per tick from the
 * window's thread, and sending a result also removes its task and starts the next. Cancelling sets
 * marks on the tasks at once, while removal from the list waits for the next reply sent. Closing
 * the window stops the workers before the engine is taken down.
 */
#include "evalhost/eval_host_dlg.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "evalhost/eval_host_app.h"
#include "evalhost/task_execute.h"
#include "evalhost/task_json.h"
#include "dailylog/write_log.h"
#include "platform/win/copydata.h"
#include "platform/win/display.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

constexpr char kClassName[] = "EvalHostDlg";
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr LONG_PTR WS_EX_APPWINDOW = 0x00040000;

// The window whose task list the engine's status callback reaches (one host window a process).
std::atomic<CEvalHostDlg*> g_host{nullptr};
// Null in an ordinary run, where the process then really exits; otherwise this function is called
// in place of the exit and is given the exit code.
std::atomic<CEvalHostDlg::EndAtOnce> g_endAtOnce{nullptr};

// The top-level window with exactly that title, or null (an empty title names no window).
HWND FindByTitle(const std::string& title) { return title.empty() ? nullptr : FindWindow(nullptr, title.c_str()); }

// This marks the task without interrupting its thread or unlisting it. OnEngineStatus calls
// SetFinished alone, so ThreadTerminated tells a task told to stop from one the engine has
// finished.
void SetBothFlags(MarkThreadInfo& info) {
  info.ThreadTerminated = 1;
  info.SetFinished();
}

}  // namespace

// EngineFunc cannot be copied, so the window works on the caller's object, which has to outlive
// it: OnDestroy still calls it.
CEvalHostDlg::CEvalHostDlg(const HostSettings& settings, EngineFunc& engine) : settings_(settings), engine_(engine) {}

CEvalHostDlg::~CEvalHostDlg() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  // g_host is cleared only if it still points here, so a window created later keeps its place. The
  // local copy is needed because a failed exchange writes the current value into its first
  // argument.
  CEvalHostDlg* self = this;
  g_host.compare_exchange_strong(self, nullptr);
  // The workers were stopped when the window was destroyed (OnDestroy); none runs any more.
}

HWND CEvalHostDlg::Create() {
  // Stored before the window exists, because creating it sends WM_CREATE, which initialises the
  // engine, and a status callback has to find its host.
  g_host.store(this);
  titleHeld_ = false;
  if (!CreateHostWindow(kClassName, 0, kHostTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 176, 74)) return nullptr;
  // Clients find the host by its title only: a window refused the title (another host holds it)
  // would run unreachable, and no client could close it.
  if (!win::IsWindowPublished(hwnd_)) {
    daily_log::ConsolePrint("EvalHost window title %s is held by another window\n", kHostTitle);
    EH_LOG_ERROR("EvalHost window title %s is held by another window: this host ends ", kHostTitle);
    titleHeld_ = true;
    // The engine is up already, since OnCreate ran during creation. Destroying the window brings
    // WM_DESTROY, so OnDestroy takes the engine down again. hwnd_ is cleared after that, because
    // OnDestroy still uses it, and the destructor then finds nothing to destroy.
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    return nullptr;
  }
  // Called directly, and only once the title is held, so a refused host never announces a start to
  // the client.
  OnInitDialog();
  return hwnd_;
}

int CEvalHostDlg::DoModal() {
  if (!Create()) return titleHeld_ ? kTitleHeld : kNoWindow;
  RunMessageLoop();
  return kRan;
}

LRESULT CEvalHostDlg::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    // The sender is blocked until this returns and the data is valid only until then, so scoring
    // is left to a worker that has its own copy of the task.
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    // An area left invalid would make Windows send WM_PAINT again and again.
    case WM_PAINT:
      ValidateRect(hwnd_, nullptr);  // nothing to draw
      return 0;
    case WM_QUERYDRAGICON:
      return 0;
    default:
      return DefWindowProc(hwnd_, msg, wParam, lParam);
  }
}

int CEvalHostDlg::OnCreate() {
  if (engine_.Load(settings_.EngineLibrary)) EH_LOG_TERSE("EngineFunc LoadLibrary finished ");
  EH_LOG_TERSE("debug->before SingletonStatic::getInstance()->m_gEngineFunc ");
  // Also called when Load failed: it then answers -1, and the one error line below covers both
  // cases.
  const int rc = engine_.pxeInitializeEx();
  EH_LOG_TERSE("debug->after SingletonStatic::getInstance()->m_gEngineFunc ");
  if (rc != 0) EH_LOG_ERROR("EngineFunc pxeInitializeEx raise exception, return code = %d ", rc);
  EH_LOG_TERSE("debug->final SingletonStatic::getInstance()->m_gEngineFunc ");
  // Zero even when the engine failed, since -1 would abort the window's creation. The host stays
  // reachable and can still answer its client.
  return 0;
}

BOOL CEvalHostDlg::OnInitDialog() {
  // Create published the window under this title already; setting it again keeps it.
  SetWindowText(hwnd_, kHostTitle);
  SetTimer(hwnd_, kReplyTimer, kReplyPeriodMs, nullptr);
  // What the engine lacks (its speech model, its sentence-meaning model, each with the command that
  // fetches it) rides on the start reply as "notice", once, the notes joined by "; ", and each goes
  // to the host's log.
  std::string notice;
  EngineFunc& engine = engine_;
  for (const char* key : {"speech_model", "meaning_model"}) {
    std::string note;
    // A key adds nothing when the engine does not answer it or has nothing to say. Notes "A" and
    // "B" give "A; B"; a single note gets no separator.
    if (!engine.IsLoaded() || engine.pxeAboutEx(key, &note) != 0 || note.empty()) continue;
    EH_LOG_ERROR("engine notice: %s", note.c_str());
    notice += (notice.empty() ? "" : "; ") + note;
  }
  // The id is "-1" because this reply belongs to no task.
  TaskParseResult("-1", "callback", "0", "Engine Started Success", "Engine Start Send back message raise exception",
                  notice);
  if (!settings_.ShowDialog) {
    // The window is not shown but still exists, as clients find it by its title. The tool-window
    // style keeps it off the taskbar, and SetWindowPos, given neither SWP_NOSIZE nor SWP_NOMOVE,
    // shrinks it to nothing at the screen's origin.
    const LONG_PTR ex = GetWindowLongPtr(hwnd_, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd_, GWL_EXSTYLE, (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    ShowWindow(hwnd_, SW_SHOW);
  }
  return TRUE;
}

void CEvalHostDlg::OnDestroy() {
  // From here no tick sends a reply or starts another task.
  KillTimer(hwnd_, kReplyTimer);
  // No task may reach the engine once it is down: every task is told to stop, and the running
  // one is waited for (bounded).
  tasks_.ForEach([](const std::string&, MarkThreadInfo& info) { SetBothFlags(info); });
  if (!workers_.Stop(settings_.ShutdownWaitMs)) {
    EndWithTasksRunning("OnDestroy", settings_.ShutdownWaitMs);
    // Needed when a test function stands in for the exit: the call above then comes back, and the
    // engine must not be uninitialised under a running task.
    return;
  }
  const int rc = engine_.pxeUninitializeEx();
  if (rc != 0) EH_LOG_ERROR("EngineFunc pxeUninitializeEx raise exception, return code = %d ", rc);
}

// ---- the task protocol ------------------------------------------------------------------------------

LRESULT CEvalHostDlg::OnCopyData(HWND, const COPYDATASTRUCT* data) {
  // Each request gets an immediate answer with a code: 0 for accepted, -1 for text that is not
  // JSON, -2 for wrong details, -3 for an unknown task name and -4 for an exception. The answer
  // carries the task's id for 0 and -3, and "-1" as the id in the other cases.
  EvalHostTask task;
  try {
    const TaskParseOutcome outcome = ParseTaskRequest(win::CopyDataText(data), &task);
    if (outcome.result == TaskParse::NotJson) {
      TaskParseResult("-1", "taskparse", "-1", "Task Json parse error",
                      "Engine Task json parse Send back message raise exception");
      return 0;
    }
    if (outcome.senderRead) EH_LOG_TERSE("oncopydata sender-> %s", task.TaskSender.c_str());
    if (outcome.result == TaskParse::Details) {
      TaskParseResult("-1", "taskparse", "-2", "Task json parse details error",
                      "Engine Task json parse details Send back message raise exception");
      EH_LOG_ERROR("json parse details raise exception");
      return 0;
    }
    const std::string& name = task.TaskName;
    if (name == "domark" || name == "docancel" || name == "doterminal") {
      // Sent before the task is handled, so it says the request was understood and not how the
      // task went. If the handler then throws, a second answer with -4 follows.
      TaskParseResult(task.TaskID, "taskparse", "0", "task parse success",
                      "Engine task parse success Send back message raise exception");
      if (name == "domark")
        doMarkTask(task);
      else if (name == "docancel")
        OnCancelTask(task);
      else
        OnTerminateTask(task);
    } else {
      TaskParseResult(task.TaskID, "taskparse", "-3", "Task:[" + name + "],unsupport task type",
                      "Engine unsupport task type Send back message raise exception");
      EH_LOG_ERROR("Task Parse raise exception: unsupport task type");
    }
  } catch (...) {
    TaskParseResult("-1", "taskparse", "-4", "Task Receive Handle raise exception",
                    "Task Receive Handle Send back message raise exception");
    EH_LOG_ERROR("Task Receive Handle raise exception");
  }
  return 0;
}

// Sends at once, past replies_, and to the window named on the command line rather than to the
// task's sender. Without such a window nothing is sent or logged. errorText goes to the log alone,
// when building or sending the reply throws.
void CEvalHostDlg::TaskParseResult(const std::string& id, const std::string& task, const std::string& msgcode,
                                   const std::string& msgstr, const std::string& errorText,
                                   const std::string& notice) {
  const std::string& caller = settings_.CallerName;
  HWND to = FindByTitle(caller);
  if (!to) return;
  try {
    EvalHostTask reply;
    reply.Content = ImmediateContent(msgcode, msgstr, notice);
    if (reply.Content.empty()) {
      EH_LOG_ERROR("TaskParseResult jr is NULL");
      return;
    }
    reply.TaskID = id;
    reply.TaskName = task;
    reply.TaskSender = kHostTitle;
    reply.TaskReceiver = caller;
    reply.CanCancel = "0";
    const std::string text = PrintTask(reply);
    if (text.empty()) {
      EH_LOG_ERROR("TaskParseResult jo is NULL");
      return;
    }
    win::SendCopyDataText(to, text);
    EH_LOG_TERSE("%s", text.c_str());
  } catch (...) {
    EH_LOG_ERROR("%s", errorText.c_str());
  }
}

// ---- scoring tasks ------------------------------------------------------------------------------------

void CEvalHostDlg::doMarkTask(const EvalHostTask& task) {
  auto entry = std::make_shared<MarkThreadInfo>(task);
  // Read before Insert, after which the list is no longer empty. The first of two tasks starts
  // here; the second waits until SendQueueTask has sent a reply.
  const bool first = tasks_.Empty();
  // A task whose id is listed already is dropped: it gets no result of its own.
  if (tasks_.Insert(task.TaskID, entry) && first) StartWorker(entry, "doMarkTask");
  EH_LOG_TERSE("MarkThreadList Count = %d ", static_cast<int>(tasks_.Size()));
}

void CEvalHostDlg::StartWorker(const MarkThreadList::Entry& entry, const char* who) {
  // The worker gets its own copy of the task, so it does not depend on the list entry, which may
  // be erased while it runs. The shared WorkerThread keeps the done mark alive for the same
  // reason.
  const EvalHostTask task = *entry->Task;
  auto worker = std::make_shared<WorkerThread>();
  if (!workers_.Run([this, worker, task] {
        TaskExecute(*this, task);
        worker->done = true;
      })) {
    EH_LOG_ERROR("%s cannot start a thread for TaskID=%s ", who, task.TaskID.c_str());
    // A task that cannot start still gets a result, -1. Sending it removes the task from the list
    // and lets the next one start.
    QueueResult(-1, "", "", "", "TaskExecute ThreadTerminated", task, "");
    return;
  }
  // A set Thread means the task has been started; SendQueueTask checks it so as not to start the
  // same task twice.
  entry->Thread = worker;
  EH_LOG_TERSE(
      "%s New Thread Info: TaskID=%s, TaskName=%s, TaskSender=%s, TaskReceiver=%s, TaskContent=%s, CanCancel=%s, "
      "pThreadID=0x%p ",
      who, task.TaskID.c_str(), task.TaskName.c_str(), task.TaskSender.c_str(), task.TaskReceiver.c_str(),
      task.Content.c_str(), task.CanCancel.c_str(), static_cast<void*>(worker.get()));
}

std::size_t CEvalHostDlg::WorkerCount() { return workers_.Active(); }

void CEvalHostDlg::SetEndAtOnceForTest(EndAtOnce end) { g_endAtOnce.store(end); }

void CEvalHostDlg::EndWithTasksRunning(const char* where, unsigned waitedMs) {
  // A task still inside the engine past the wait: the engine is not uninitialised under it, nor
  // the window freed that it works for. The host ends at once, as a closed host does.
  EH_LOG_ERROR("%s a task thread has not ended within %u ms: the host ends at once ", where,
               waitedMs);
  // _exit skips the usual flushing of stdio buffers, so the last log lines could be lost without
  // this.
  std::fflush(nullptr);
  if (EndAtOnce end = g_endAtOnce.load()) {
    end(CEvalHostApp::kExitClosed);
    return;
  }
  ::_exit(CEvalHostApp::kExitClosed);
}

void CEvalHostDlg::OnCancelTask(const EvalHostTask& task) {
  if (task.TaskID == "all") {
    tasks_.ForEach([](const std::string&, MarkThreadInfo& info) {
      // CanCancel counts for "all" only; a request that names one id marks that task whatever its
      // CanCancel says.
      if (info.Task->CanCancel == "1") SetBothFlags(info);
    });
    // The entries stay listed for now; SendQueueTask removes them after the next reply it sends.
    cancelPending_ = true;
    return;
  }
  if (auto entry = tasks_.Find(task.TaskID)) SetBothFlags(*entry);
  EH_LOG_TERSE("Task: %s Has been Canceled by Caller", task.TaskID.c_str());
}

void CEvalHostDlg::OnTerminateTask(const EvalHostTask& task) {
  if (task.TaskID == "all") {
    // Unlike a cancel of "all", this marks the tasks that do not allow cancelling too.
    tasks_.ForEach([](const std::string&, MarkThreadInfo& info) { SetBothFlags(info); });
    terminateAllPending_ = true;
    return;
  }
  if (auto entry = tasks_.Find(task.TaskID)) SetBothFlags(*entry);
  EH_LOG_TERSE("Task: %s Has been Terminated by Caller", task.TaskID.c_str());
}

void CEvalHostDlg::QueueResult(int code, const std::string& resultFs, const std::string& category,
                               const std::string& region, const std::string& message, const EvalHostTask& task,
                               const std::string& resultXml) {
  EvalHostTask reply;
  reply.TaskID = task.TaskID;
  reply.TaskName = "resultmark";
  // Sender and receiver are swapped, so the result goes back to the window that sent the request.
  reply.TaskSender = task.TaskReceiver;
  reply.TaskReceiver = task.TaskSender;
  reply.CanCancel = "0";
  reply.Content = ResultContent(resultXml, resultFs, category, region, std::to_string(code), message);
  // Queued and not sent from here, so a worker never waits on the client's window; the timer sends
  // it from the window's thread.
  replies_.Push(std::move(reply));
}

void CEvalHostDlg::OnTimer(UINT_PTR id) {
  // Stopped during the send and started again afterwards, so the full period passes between a
  // send, which waits for the receiver, and the next tick.
  KillTimer(hwnd_, kReplyTimer);
  if (id == kReplyTimer) {
    // One reply a tick: three waiting replies take three ticks. The reply leaves the queue after
    // it has been sent.
    if (std::optional<EvalHostTask> reply = replies_.Front()) {
      SendQueueTask(*reply);
      replies_.PopFront();
    }
  }
  // Without a window SetTimer would make a timer tied to none.
  if (hwnd_) SetTimer(hwnd_, kReplyTimer, kReplyPeriodMs, nullptr);
}

void CEvalHostDlg::SendQueueTask(const EvalHostTask& reply) {
  // If the receiver's window is gone the reply is dropped, but the steps below still run, so the
  // list moves on.
  if (HWND to = FindByTitle(reply.TaskReceiver)) {
    const std::string text = PrintTask(reply);
    if (!text.empty()) win::SendCopyDataText(to, text);
  }
  EH_LOG_TERSE("TaskID: %s, TaskName: %s, TaskSender: %s, TaskReceiver: %s, CanCancel: %s, content: %s  ",
               reply.TaskID.c_str(), reply.TaskName.c_str(), reply.TaskSender.c_str(), reply.TaskReceiver.c_str(),
               reply.CanCancel.c_str(), reply.Content.c_str());
  // Must come before First below, which would otherwise return the task just answered, and no
  // other would start.
  tasks_.Erase(reply.TaskID);
  EH_LOG_TERSE(" erase MarkThreadList Count = %d ", static_cast<int>(tasks_.Size()));
  // Terminating all outranks a pending cancel and drops it, since the list is emptied anyway.
  if (std::exchange(terminateAllPending_, false)) {
    cancelPending_ = false;
    tasks_.Clear();
    EH_LOG_TERSE("All Task Has been Terminated by Caller, MarkThreadList Count = %d ", static_cast<int>(tasks_.Size()));
  }
  if (std::exchange(cancelPending_, false)) {
    // With A answered, B cancellable and C not, a cancel of "all" drops B here without a result
    // and C starts next. After a terminate of "all" nothing is left to start.
    tasks_.EraseCancellable();
    EH_LOG_TERSE("Some Task Has been Canceled by Caller, MarkThreadList Count = %d ", static_cast<int>(tasks_.Size()));
  }
  // The next task: the first listed one, unless it runs already.
  MarkThreadList::Entry next = tasks_.First();
  if (next && !next->Thread) StartWorker(next, "SendQueueTask");
}

int CEvalHostDlg::OnEngineStatus(HPXEINST, int kind, int status, void*, void* userData) {
  // Any other pair is ignored: kind 2 with status 1 returns here and the task stays unfinished.
  if (kind != 2 || status != 2) return 0;
  const char* id = static_cast<const char*>(userData);
  CEvalHostDlg* host = g_host.load();
  // A missing host, a null id and an unlisted task all end as a null entry and go to the error
  // line. The entry is shared, so it stays valid here even if it is erased from the list
  // meanwhile.
  MarkThreadList::Entry entry = host && id ? host->tasks_.Find(id) : nullptr;
  if (entry) {
    entry->SetFinished();
    EH_LOG_TERSE("Thread: %s Execute Finished", id);
  } else {
    EH_LOG_ERROR("Task: %s raise exception", id ? id : "");
  }
  return 0;
}
