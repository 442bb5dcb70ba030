// Leaving an item window and the homework side of the item window base: the exit
// confirmation and the return request to the page that opened the window, the homework sequence
// id and points, the redo button's rule and the homework's result.
#include <memory>

#include "client/core/common_frame_thread.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/request_credentials.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_lookup.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/common_frame_wnd.h"
#include "client/exam/upload_wait.h"
#include "client/ui/window_placement.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// What a return request carries: the first and third texts, the first three flags and the
// follow-up message.
struct ReturnRequest {
  CString first;
  CString third;
  bool recreate;
  bool modal;
  bool closeCurrent;
  unsigned followUp;
};

// Posts the heap request to the main window; frees it when the post fails.
void PostReturn(HWND main, UINT message, const ReturnRequest& r) {
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = r.first;
  request->name = r.third;
  request->recreate = r.recreate;
  request->modal = r.modal;
  request->closeCurrent = r.closeCurrent;
  request->followUpMsg = r.followUp;
  msgpayload::Post(main, message, std::move(request));
}

}  // namespace

void CCommonFrameWnd::ExitItemWindow(bool fromMessage) {
  if (!fromMessage && m_slots.scoreLoadingGif != nullptr && m_slots.scoreLoadingGif->IsVisible()) {
    m_openers.ShowWarning(m_hWnd, 1, "评分中, 请稍候", 2000, 300, 100);
    return;
  }
  if (!fromMessage && m_run.askBeforeExit) {
    std::string text;
    const std::string module = m_runState.itemWindowKind.Kind();
    if (m_open.wrongbookMode) {
      text = "{p 10}{g 1}退出将不保存本次订正记录, \n确定退出错题订正?{/g}{/p}";
    } else if (module == "Examine" && m_run.redo) {
      // The item window plays a paper in 练习模式 (模考模式 is the simulated test's window).
      text = "{p 10}{g 1}是否退出练习？{/g}{/p}";
    } else if (module == "Examine") {
      text = "{p 10}{g 1}确定退出练习？退出后将保存进度, 下次可继续练习{/g}{/p}";
    } else {
      text = "{g 1}是否退出练习？{/g}";
    }
    // The question is modal over a running paper: nothing plays, records on or counts down
    // under it, and a cancel goes on where the run stood.
    HoldRunForQuestion(true);
    const int answer = m_openers.ShowConfirm(m_hWnd, text, "", "", 0, 0, 0);
    if (!::IsWindow(m_hWnd)) return;
    if (answer != 1) {
      HoldRunForQuestion(false);
      return;
    }
  }

  if (m_media.recorder.IsRecording()) m_media.recorder.StopRecord();
  if (m_media.player) m_media.player->Stop();
  HWND main = m_openers.MainWindow();
  if (main != nullptr) {
    ::EnableWindow(main, TRUE);
    ::ShowWindow(main, SW_SHOW);
    // Not maximised: the main window comes back where this window stands.
    if (m_controls.maxBtn != nullptr && m_controls.maxBtn->IsVisible()) WindowPlacement::FollowWith(main, m_hWnd);
    auto* refresh = new CCommonFrameThread(m_services.accounts, m_runState.mistakesToCorrect);
    refresh->window = main;
    refresh->mainWindow = main;
    refresh->paperId = m_open.pubNo;
    if (!VekGlobal::GetThreadPool().PostRequest(refresh)) {
      VEK_LOG(LOG_ERROR, "pCommonThread PostRequest failed");
      delete refresh;
    }
  }
  PostReturnRequest();
}

void CCommonFrameWnd::PostReturnRequest() {
  const CString title = ProductTexts::Name();
  const CString none;
  if (m_runState.itemWindowKind.Kind() == "Listen" && !HasHomework() && !m_open.wrongbookMode) {
    PostReturn(m_openers.MainWindow(), WM_OPEN_LISTEN_LIST, {m_open.pubNo, m_open.homeworkId, true, true, true, 0});
    return;
  }
  if (m_open.origin == title + "-同步练习-列表页") {
    PostReturn(m_openers.MainWindow(), WM_OPEN_PRACTICE_LIST, {m_open.pubNo, none, true, false, true, 0});
    return;
  }
  if (m_open.origin == title + "-同步课文-列表") {
    PostReturn(m_openers.MainWindow(), WM_OPEN_TEXT_LIST, {m_open.pubNo, none, true, false, true, WM_REFRESH_LIST});
    return;
  }
  if (m_open.origin == title + "-课文跟读-学习页") {
    const CString first = CResourceDetailTable::isChildPaper(m_open.pubNo)
                              ? CResourceDetailTable::getFollowSiblingPubNo(m_open.pubNo)
                              : m_open.pubNo;
    PostReturn(m_openers.MainWindow(), WM_OPEN_FOLLOW_STUDY, {first, m_open.homeworkId, true, false, false, 0});
    return;
  }
  if (m_open.origin == "ZxxlDetailFrame") {
    PostReturn(m_openers.MainWindow(), WM_OPEN_ZXXL_DETAIL, {none, none, false, false, false, WM_REFRESH_LIST});
    return;
  }
  if (m_openers.OpenHomeworkById(m_open.homeworkId, false)) return;
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow())) return;
  HWND main = m_openers.MainWindow();
  if (main == nullptr) return;
  ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  if (!m_open.followUpId.IsEmpty() && m_open.followUpId != "0") ::PostMessage(main, WM_WRONGBOOK_REFRESH, 0, 0);
}

void CCommonFrameWnd::InitSeqId() {
  CString seqId;
  if (!m_run.restart) seqId = CTblOpr::getHomeworkSeqId(m_open.pubNo);
  if (seqId.IsEmpty()) {
    seqId = RequestCredentials::MakeRequestSerial(m_open.homeworkId, m_services.requests.AccountName());
  }
  SetSeqId(seqId);
}

void CCommonFrameWnd::UpdateHomeworkPoints() {
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(m_open.homeworkId, homework);
  if (homework.FirstColumnID != "4" || !m_run.restart) return;
  CTblOpr::clearPaperScoresByPubNo(m_open.pubNo, "", m_services.tables.HomeworkTables());
  if (HasHomework()) CTblOpr::updatePaperPoints(m_open.pubNo, m_open.homeworkId, 0, homework.TotalPoint, 0, 0, false);
}

int CCommonFrameWnd::ShowMultiPractiseTips() {
  if (!HasHomework()) return -1;
  return m_openers.ShowHomeworkMultiPractiseTips(m_hWnd, m_open.homeworkId);
}

void CCommonFrameWnd::UpdateRedoButton() {
  if (WindowLookup::IsStudyPlanOpen() || m_parentColumn112) return;
  m_bars.ShowRedoButton(m_strategy->Kind());
}

void CCommonFrameWnd::FinishHomeworkResult() {
  if (WindowLookup::IsStudyPlanOpen() || m_parentColumn112) {
    m_bars.ShowBottomPanel(false);
    return;
  }
  if (m_strategy->Kind() != WindowKind::Practice) return;
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(m_open.homeworkId, homework);
  if (!(homework.Complete > 99.9999)) return;
  m_runState.homeworkReview.store(true);
  ShowReturnButtons(false);
  m_bars.ShowBottomPanel(true);
  UpdateRedoButton();
}

void CCommonFrameWnd::RedoAfterUpload() {
  UploadWait::RedoWhenUploaded(m_hWnd, HasHomework(), m_open.homeworkId,
                               ResourceRows::Of(m_services).GetCurrentUserInfo().Account);
}
