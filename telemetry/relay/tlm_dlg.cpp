#include "telemetry/relay/tlm_dlg.h"

#include "platform/win/copydata.h"
#include "platform/win/display.h"
#include "platform/win/process.h"
#include "telemetry/relay/relay_log.h"
#include "telemetry/relay/tlm_singleton.h"

namespace {

constexpr char kClassName[] = "TLMDlg";
constexpr char kTitle[] = "TLMLog";
constexpr int kHeldEventsFull = 20036;

}  // namespace

int FlushAndClearSpool(TaskSpool* spool) {
  const int code = CTLMSingleton::getInstance()->TLM_FlushLog();
  if (code == 0 && spool) spool->Remove();
  return code;
}

int LogEventFlushingWhenFull(const TLMTaskInfo& task, TaskSpool* spool) {
  CTLMSingleton* tlm = CTLMSingleton::getInstance();
  int code = tlm->TLM_EventLog(task.eventid, task.eventlabel, task.eventmsg);
  if (code == kHeldEventsFull && FlushAndClearSpool(spool) == 0) {
    code = tlm->TLM_EventLog(task.eventid, task.eventlabel, task.eventmsg);
  }
  if (task.eventduration != 0) tlm->TLM_SetEventDuration(task.eventid, task.eventduration);
  return code;
}

CTLMDlg::~CTLMDlg() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

HWND CTLMDlg::Create() {
  if (!CreateHostWindow(kClassName, WS_EX_TOOLWINDOW, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0)) {
    return nullptr;
  }
  SetTimer(hwnd_, kDrainTimer, kDrainPeriodMs, nullptr);
  return hwnd_;
}

int CTLMDlg::DoModal() {
  if (!Create()) return -1;
  RunMessageLoop();
  return 1;
}

LRESULT CTLMDlg::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_PAINT:
      ValidateRect(hwnd_, nullptr);
      return 0;
    default:
      return DefWindowProc(hwnd_, msg, wParam, lParam);
  }
}

LRESULT CTLMDlg::OnCopyData(const COPYDATASTRUCT* data) {
  TLMTaskInfo task;
  try {
    const TaskRead read = ReadTaskPayload(data, &task);
    if (read == TaskRead::kNotJson) return 0;
    if (read == TaskRead::kMissingMember) {
      TLM_LOG_ERROR("json parse details raise exception");
      return 0;
    }
    if (task.msgtype == "dolog" || task.msgtype == "doflush") {
      if (queue_.size() >= kQueueLimit) {
        TLM_LOG_ERROR("Task queue full (%zu tasks), id=%d not taken", queue_.size(), task.logid);
        return 0;
      }
      TLM_LOG_INFO(task.msgtype == "dolog" ? "Receive dolog, id=%d" : "Receive doflush, id=%d", task.logid);
      queue_.push_back(std::move(task));
      return 0;
    }
    TLM_LOG_ERROR("Task Parse raise exception: unsupport task type");
    DoFeedBack("-2", "tlmlog", "-1", "TLMLOG unsupport type", "TLMLOG unsupport task type Send back message raise exception",
               task.sender);
  } catch (...) {
    DoFeedBack("-2", "tlmlog", "-2", "TLMLOG Receive Handle raise exception",
               "TLMLOG Receive Handle Send back message raise exception", task.sender);
    TLM_LOG_ERROR("Task Receive Handle raise exception");
  }
  return 0;
}

void CTLMDlg::OnTimer(UINT_PTR id) {
  if (id == kDrainTimer) DrainQueue();
}

void CTLMDlg::DrainQueue() {
  if (draining_) return;  // a reply's wait handled a message that reached here: the running pass takes it
  draining_ = true;
  while (!queue_.empty()) {
    if (queue_.front().msgtype == "doflush") {
      TLMTaskInfo task = std::move(queue_.front());
      queue_.pop_front();
      DoTLMFlush(task);
      continue;
    }
    std::vector<TLMTaskInfo> batch;
    while (!queue_.empty() && queue_.front().msgtype == "dolog") {
      batch.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    DoTLMLogBatch(batch);
  }
  draining_ = false;
}

void CTLMDlg::DoTLMLogBatch(const std::vector<TLMTaskInfo>& batch) {
  for (const TLMTaskInfo& t : batch) {
    DoFeedBack(std::to_string(t.logid), "tlmlog_begin", "0", "TLMLOG DoTLMLog >>", "TLMLOG DoTLMLog >>", t.sender);
  }
  for (const TLMTaskInfo& t : batch) LogEventFlushingWhenFull(t, spool_);
  if (spool_ && !spool_->Append(batch)) TLM_LOG_ERROR("the spool %s could not be written", spool_->Path().c_str());
  for (const TLMTaskInfo& t : batch) {
    DoFeedBack(std::to_string(t.logid), "tlmlog_end", "0", "TLMLOG DoTLMLog <<", "TLMLOG DoTLMLog <<", t.sender);
  }
}

void CTLMDlg::DoTLMFlush(const TLMTaskInfo& t) {
  const std::string id = std::to_string(t.logid);
  DoFeedBack(id, "tlmflush_begin", "0", "TLMLOG DoTLMFlush >>", "TLMLOG DoTLMFlush >>", t.sender);
  FlushAndClearSpool(spool_);
  DoFeedBack(id, "tlmflush_end", "0", "TLMLOG DoTLMFlush <<", "TLMLOG DoTLMFlush <<", t.sender);
}

void CTLMDlg::DoFeedBack(const std::string& id, const std::string& task, const std::string& msgcode,
                         const std::string& msgstr, const std::string& failText, const std::string& receiver) {
  if (receiver.empty()) return;
  HWND to = FindWindow(nullptr, receiver.c_str());
  if (!to) return;
  const std::string reply = BuildReply(id, task, msgcode, msgstr, receiver);
  if (reply.empty()) {
    TLM_LOG_ERROR("DoFeedBack pJson is NULL");
    return;
  }
  try {
    win::SendCopyDataText(to, reply);
    TLM_LOG_DEBUG("Return to sender -> %s", reply.c_str());
  } catch (...) {
    TLM_LOG_ERROR("%s", failText.c_str());
  }
}
