#pragma once
// The relay's hidden window "TLMLog" (published to the user's other programs): it takes "dolog"
// and "doflush" tasks by WM_COPYDATA into a queue of at most 256 tasks, which its 200 ms timer
// drains in order. Every task carried out is answered to the window titled as its sender with a
// begin and an end reply; a "dolog"'s end reply goes only after its event is in the spool. A
// task that finds the queue full gets no reply (the client sends it again). WM_CLOSE ends the
// window.
#include <deque>
#include <string>
#include <vector>

#include "platform/win/host_window.h"
#include "platform/win/window.h"
#include "telemetry/relay/task_spool.h"
#include "telemetry/relay/tlm_task.h"

class CTLMDlg : public win::HostWindow {
 public:
  static constexpr UINT_PTR kDrainTimer = 1000;
  static constexpr UINT kDrainPeriodMs = 200;
  static constexpr std::size_t kQueueLimit = 256;

  explicit CTLMDlg(TaskSpool* spool) : spool_(spool) {}
  ~CTLMDlg() override;
  CTLMDlg(const CTLMDlg&) = delete;
  CTLMDlg& operator=(const CTLMDlg&) = delete;

  HWND Create();
  // Create, then run the window's messages until it is destroyed. 1 ran, -1 no window.
  int DoModal();

  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  void OnTimer(UINT_PTR id);
  // Carries out every queued task in order (tasks arriving meanwhile included).
  void DrainQueue();
  std::size_t Queued() const { return queue_.size(); }

  // Sends one reply to the window titled receiver (none: nothing sent).
  static void DoFeedBack(const std::string& id, const std::string& task, const std::string& msgcode,
                         const std::string& msgstr, const std::string& failText, const std::string& receiver);

 private:
  LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DoTLMLogBatch(const std::vector<TLMTaskInfo>& batch);
  void DoTLMFlush(const TLMTaskInfo& task);

  TaskSpool* spool_;
  std::deque<TLMTaskInfo> queue_;
  bool draining_ = false;
};

// Logs the event; when the library holds as many events as it may, flushes (removing the spool
// when the flush sent or stored them) and logs it again.
int LogEventFlushingWhenFull(const TLMTaskInfo& task, TaskSpool* spool);
// Flushes; a flush that sent or stored the events removes the spool.
int FlushAndClearSpool(TaskSpool* spool);
