#include "updater/infra/ui_task_window.h"

namespace vekupdate {

UiTaskWindow::~UiTaskWindow() {
  if (window_ != nullptr && IsWindow(window_)) SetWindowLongPtr(window_, GWLP_USERDATA, 0);
  vek::RecursiveMutexLock guard(lock_);
  queue_.clear();
}

UiTaskWindow& UiTaskWindow::Instance() {
  static UiTaskWindow instance;
  static std::once_flag created;
  std::call_once(created, [] { instance.Create(); });
  return instance;
}

void UiTaskWindow::Create() {
  taskMessage_ = RegisterWindowMessage("CCustomTask");
  uiThread_ = std::this_thread::get_id();
  WNDCLASS wc;
  wc.lpfnWndProc = &UiTaskWindow::WndProc;
  wc.lpszClassName = "CMessageWindow";
  RegisterClass(&wc);  // taken already (a second object in the process): the same procedure serves
  window_ = CreateWindowEx(0, "CMessageWindow", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window_ != nullptr) SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void UiTaskWindow::Post(HWND owner, Task task) {
  Enqueue([owner, task = std::move(task)] {
    if (task && (owner == nullptr || IsWindow(owner))) task();
  });
}

void UiTaskWindow::Post(std::weak_ptr<void> owner, Task task) {
  Enqueue([owner = std::move(owner), task = std::move(task)] {
    if (task && !owner.expired()) task();
  });
}

void UiTaskWindow::Enqueue(Task guarded) {
  vek::RecursiveMutexLock guard(lock_);
  queue_.push_back(std::make_shared<Task>(std::move(guarded)));
  PostMessage(window_, taskMessage_, 0, 0);
}

void UiTaskWindow::RunOne() {
  std::shared_ptr<Task> task;
  {
    vek::RecursiveMutexLock guard(lock_);
    if (queue_.empty()) return;  // a stray message: the task of the last one ran already
    running_ = std::move(queue_.front());
    queue_.pop_front();
    task = running_;
  }
  if (task && *task) (*task)();
}

LRESULT UiTaskWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<UiTaskWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self != nullptr && msg == self->taskMessage_) self->RunOne();
  if (msg == WM_DESTROY) SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace vekupdate
