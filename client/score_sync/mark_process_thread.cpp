/*
 * Reports stored mark-log rows to the service one at a time through pool jobs. A tick takes the
 * next unhandled row, raises the shared busy flag and hands a heap-allocated job to the pool; the
 * job sends the row, lowers the flag and deletes itself. The outcome travels back as a posted
 * window message, so the job itself never marks the row.
 */
#include "client/score_sync/mark_process_thread.h"

#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/score_sync/score_utils.h"
#include "client/server/srv_interface.h"
#include "platform/win/window.h"

std::atomic<bool> CMarkProcessThread::busy{false};

namespace {

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

void PostHandled(HWND main, int logId) {
  if (main != nullptr) PostMessage(main, WM_MARK_LOG_HANDLED, static_cast<WPARAM>(logId), 1);
}

}  // namespace

CMarkProcessThread::CMarkProcessThread(const MarkLogRow& row, HWND mainWindow, const JobServices::Requests& requests)
    : row_(row), mainWindow_(mainWindow), requests_(requests) {
  row_.IsHandled = 0;
}

int CMarkProcessThread::Execute() {
  CScoreUtils(requests_).MarkReport(row_, mainWindow_);
  SetFinished(1);
  // Lowered only after the report has returned, so a tick cannot start a second one meanwhile. No
  // member may be touched once the job has deleted itself below.
  busy = false;
  delete this;
  return 0;
}

int CScoreUtils::MarkReport(const MarkLogRow& row, HWND mainWindow) {
  CString resourceId = ResourceRows::Of(m_requests).GetCurrentUserInfo().ResID;
  if (resourceId.IsEmpty()) {
    // Without a resource id the row still counts as handled; otherwise later ticks could keep
    // picking it.
    PostHandled(mainWindow, row.LogID);
    return 0;
  }
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "record_status", Decimal(row.RecordStatus));
  AddRequestParam(params, "upload_status", Decimal(row.UploadStatus));
  AddRequestParam(params, "upload_file_id", Decimal(row.UploadFileID));
  AddRequestParam(params, "mark_count", Decimal(row.MarkCount));
  AddRequestParam(params, "point_count", Decimal(row.PointCount));
  AddRequestParam(params, "result_status", Decimal(row.ResultStatus));
  AddRequestParam(params, "use_time", Decimal(row.UseTime));
  AddRequestParam(params, "system", Decimal(row.System));
  AddRequestParam(params, "mark_type", row.MarkType);
  AddRequestParam(params, "memo", row.Memo);
  AddRequestParam(params, "token", m_requests.Token());
  AddRequestParam(params, "aicloud_channel", row.AICloudChannel);
  AddRequestParam(params, "aicloud_errcode", row.AICloudErrCode);
  CString body, msg;
  int code = -8888;
  // A missing reply or a non-zero code posts nothing, so the row stays unhandled and can be picked
  // again by a later tick.
  if (m_requests.Send("m/data/mark-report", params, body, code, msg) && code == 0) PostHandled(mainWindow, row.LogID);
  return 0;
}

void MarkLogTick(const std::atomic<bool>& closing, HWND mainWindow, const JobServices::Requests& requests) {
  if (ProgramConfigRecord::PostToServerFlag(requests.config) == "0") {
    VEK_LOG(LOG_INFO, "VekGlobal::PostToServer_Flag is closed << ");
    return;
  }
  if (closing.load()) {
    VEK_LOG(LOG_INFO, "OnTimer() IsAppClosing << ");
    return;
  }
  if (CMarkProcessThread::busy.load()) return;
  MarkLogRow row;
  if (CMarkLogTable::getNextUnhandled(row) == 0) return;
  auto* job = new CMarkProcessThread(row, mainWindow, requests);
  // Raised before the post because the job may finish on a pool thread before PostRequest returns;
  // raising it afterwards could overwrite the job's own reset and block further reports. After an
  // accepted post the job pointer must not be used.
  CMarkProcessThread::busy = true;
  VEK_LOG(LOG_INFO, "PostRequest(CMarkProcessThread)");
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "PostRequest(CMarkProcessThread) refused");
    CMarkProcessThread::busy = false;
    delete job;
  }
}
