#include "client/ui/main_message_loop.h"

#include <atomic>

#include "platform/cef/cef_policy.h"
#include "platform/dui/paint_manager.h"

namespace {

constexpr char kWindowClass[] = "Client_MessageWindow";
constexpr char kTaskMessage[] = "Client_CustomTask";

// Read by any thread that posts work; set and cleared on the UI thread.
std::atomic<CMainMessageLoopWin*> g_instance{nullptr};

}  // namespace

void CefClosureTask::Execute() {
  if (!closure_) return;
  std::function<void()> closure = std::move(closure_);
  closure_ = nullptr;
  closure();
}

CMainMessageLoopWin::CMainMessageLoopWin() {
  CEF_CHECK(g_instance == nullptr);
  task_message_id_ = RegisterWindowMessage(kTaskMessage);
  thread_id_ = std::this_thread::get_id();
  g_instance = this;
}

CMainMessageLoopWin::~CMainMessageLoopWin() {
  CEF_CHECK(g_instance != nullptr);
  g_instance = nullptr;
  // Tasks posted after the loop ended never ran; they are released here.
  vek::MutexLock lock(lock_);
  pending_tasks_.clear();
}

CMainMessageLoopWin* CMainMessageLoopWin::Get() { return g_instance.load(); }

bool CMainMessageLoopWin::RunsTasksOnCurrentThread() const { return std::this_thread::get_id() == thread_id_; }

int CMainMessageLoopWin::Run() {
  CEF_CHECK(RunsTasksOnCurrentThread());
  {
    vek::MutexLock lock(lock_);
    WNDCLASS wc;
    wc.lpfnWndProc = &CMainMessageLoopWin::MessageWndProc;
    wc.hInstance = nullptr;
    wc.lpszClassName = kWindowClass;
    RegisterClass(&wc);  // registered by an earlier run of this process: the same class
    _message_hwnd_ = CreateWindowEx(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    CEF_CHECK(_message_hwnd_);
    SetWindowLongPtr(_message_hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    while (!pending_tasks_.empty()) {
      PostTaskLocked(pending_tasks_.front());
      pending_tasks_.pop_front();
    }
  }

  MSG msg;
  int got;
  while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0) {
    if (DuiLib::CPaintManagerUI::TranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (got < 0) {
    cef::Log(LOGSEVERITY_ERROR, "UI message loop ended: the message queue failed");
    msg.wParam = 0;
  }

  {
    vek::MutexLock lock(lock_);
    DropQueuedTaskMessagesLocked();
    DestroyWindow(_message_hwnd_);
    _message_hwnd_ = nullptr;
  }
  return static_cast<int>(msg.wParam);
}

void CMainMessageLoopWin::PostTask(CefRefPtr<CefTask> task) {
  if (!task) return;
  vek::MutexLock lock(lock_);
  if (_message_hwnd_)
    PostTaskLocked(task);
  else
    pending_tasks_.push_back(task);
}

void CMainMessageLoopWin::PostClosure(std::function<void()> closure) { PostTask(new CefClosureTask(std::move(closure))); }

void CMainMessageLoopWin::PostTaskLocked(CefRefPtr<CefTask> task) {
  // The message carries one reference; the window procedure releases it after running the task.
  task->AddRef();
  if (!PostMessage(_message_hwnd_, task_message_id_, reinterpret_cast<WPARAM>(task.get()), 0)) task->Release();
}

void CMainMessageLoopWin::DropQueuedTaskMessagesLocked() {
  // Tasks still queued when the loop ends never run; their references go with their messages.
  MSG m;
  while (PeekMessage(&m, _message_hwnd_, task_message_id_, task_message_id_, PM_REMOVE))
    if (m.wParam) reinterpret_cast<CefTask*>(m.wParam)->Release();
}

LRESULT CMainMessageLoopWin::MessageWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CMainMessageLoopWin*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self && message == self->task_message_id_ && wParam) {
    auto* task = reinterpret_cast<CefTask*>(wParam);
    task->Execute();
    task->Release();
  } else if (message == WM_DESTROY) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
