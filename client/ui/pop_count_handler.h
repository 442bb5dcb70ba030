#pragma once
// CPopCountHandler: the short count-down shown inside a container before a practice or a
// recording starts. Mode 0 or 1 zooms three pictures ("Follow/count_down_3.png", "_2", "_1"),
// each over 41 steps 25 ms apart; mode 2 shows a number that counts down once a second from the
// count; any other mode shows nothing. The timing runs on a worker thread the owner supplies (the
// runner); every change to a control is queued to the UI thread, guarded by the handler's hidden
// window, so steps still queued when the handler is gone are skipped. Stop (and destruction) end
// a running count-down at its next step; its completion then does not run.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/message_window.h"
#include "platform/mfc/cstring.h"

namespace DuiLib {
class CContainerUI;
class CControlUI;
class CLabelUI;
class CVerticalLayoutUI;
}  // namespace DuiLib

class CPopCountHandler : public CTaskVirtualWin {
 public:
  using Task = std::function<void()>;
  // Runs a task on a worker thread.
  using Runner = std::function<void(Task)>;

  CPopCountHandler();
  ~CPopCountHandler() override;

  // The settings, read when the controls are built (mode) and when a count-down runs (mode and
  // count). Stored unchanged.
  void SetCountDownStyle(int style) { mode_ = style; }
  void SetCountDownSeconds(int seconds) { count_ = seconds; }
  void SetMode(int mode) { mode_ = mode; }
  void SetCount(int count) { count_ = count; }
  void SetText(const CString& text) { text_ = text; }
  int Mode() const { return mode_; }
  int Count() const { return count_; }
  const CString& Text() const { return text_; }

  // Builds the overlay for the current mode inside the container and keeps the runner.
  void Init(DuiLib::CContainerUI* container, Runner runner);
  // Runs the count-down through the runner; the completion (when set) runs on the UI thread
  // when it has ended. Nothing without a runner.
  void Run(Task completion);
  // Ends a running count-down at its next step, without its completion.
  void Stop();

  // The controls built (tests and owners).
  DuiLib::CVerticalLayoutUI* Layout() const { return layout_; }
  DuiLib::CControlUI* Image() const { return image_; }
  DuiLib::CLabelUI* Label() const { return label_; }
  const std::vector<CString>& Images() const { return images_; }

 private:
  // Queues a step to the UI thread; skipped when the handler's window is gone or it stopped.
  // Set once the handler stops; a running task waits on it between its steps.
  struct StopSignal;
  using Stopping = std::shared_ptr<StopSignal>;
  static void PostStep(HWND guard, const Stopping& stopping, Task step);
  void RunImages(HWND guard, const Stopping& stopping, std::size_t images);
  void RunNumbers(HWND guard, const Stopping& stopping, int count);

  DuiLib::CContainerUI* container_ = nullptr;
  DuiLib::CVerticalLayoutUI* layout_ = nullptr;
  DuiLib::CControlUI* image_ = nullptr;
  DuiLib::CLabelUI* label_ = nullptr;
  Runner runner_;
  std::vector<CString> images_;
  // Shared with the running task, which may outlive the handler by one step.
  Stopping stopping_;
  CString text_;
  int mode_ = 0;
  int count_ = 3;
};
