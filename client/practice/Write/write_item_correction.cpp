// The read-write practice window in correction mode: the corrected answer submitted, and the
// way on to the next mistake.
#include "client/practice/Write/write_item_frame.h"

#include <memory>

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "client/practice/Write/write_item_common.h"
#include "client/practice/Write/write_util.h"
#include "client/server/read_write_req.h"

using namespace DuiLib;

// Stores the corrected answer, submits it, records the outcome in the shared data and asks the
// main window for the answer view, whose result panel reads those flags. NextMistake leaves the
// window by way of two posted messages. Both methods do nothing outside correction mode.
void CWriteItemFrame::SubmitCorrection() {
  if (m_mode != WriteMode::kCorrection) return;
  const auto mistake = m_shared.Current(false)->mistake;
  // Kind 0 is a composition; its save returns 0 in this mode, so only the other branch has an
  // expiry to check.
  if (mistake && mistake->kind == 0) {
    SaveComposition();
  } else if (CollectAnswers() == write_item::kExpired) {
    msgpayload::Post<WM_HOMEWORK_EXPIRED>(m_openers.MainWindow());
    return;
  }
  const CString mistakeId = m_paperId;
  const int code = WriteUtil::RunBehindLoading(m_openers, write_item::FrontOr(GetHWND()), "read-write mistake " + mistakeId + " corrected",
                                               [mistakeId, requests = m_requests] { return ReadWriteReq::SubmitPaper(requests, 2, mistakeId, CString(), 0); });
  // Only negative codes are failures: 0 is a completed submission still not corrected, 1 a
  // corrected one.
  if (code < 0) {
    m_shared.Update([](RWDataStruct::UISharedData& d) {
      d.submitted = false;
      if (d.mistake) d.mistake->notCorrected = true;
    });
    m_openers.ShowWarning(write_item::FrontOr(GetHWND()), 0, "网络请求失败，请重试", 3000, 0, 100);
    return;
  }
  // Set before the answer view is requested, since SetPanelState chooses its buttons from
  // notCorrected.
  m_shared.Update([code](RWDataStruct::UISharedData& d) {
    d.submitted = true;
    if (d.mistake) d.mistake->notCorrected = code == 0;
  });
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->followUpMsg = WM_WRITE_FIRST_PAGE;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_ANSWER, std::move(request));
}

void CWriteItemFrame::NextMistake() {
  if (m_mode != WriteMode::kCorrection) return;
  // The return is posted first, so the mistake's text opens after it.
  msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  msgpayload::Post<WM_WRONGBOOK_TEXT>(m_openers.MainWindow(), std::make_unique<CString>(m_paperId));
}
