/*
 * Pages through a finished paper's answers in an embedded browser, without collecting input. One
 * index covers both kinds of page: the question groups come first and the compositions follow, and
 * the base class's ShowPage is called after each change of index. A group's page is a local file
 * fed by script calls, while a composition's comes from the service. Leaving the window posts a
 * request to the main window, whose target depends on the mode and on the submitted flag in the
 * shared data.
 */
#include "client/practice/Write/write_result_item_frame.h"

#include <memory>

#include "client/core/program_config.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/web_host.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/server/account_switches.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

// The maker holds references, and each frame also keeps config by reference, so config must
// outlive the windows as well as the registration.
void CWriteResultItemFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                          const ProgramConfigRecord& config,
                                          const JobServices::Requests& requests, WriteSharedData& shared) {
  makers.Register("CWriteResultItemFrame", [&openers, &config, &requests, &shared](const FrameArgs&) {
    auto* frame = new CWriteResultItemFrame(openers, config, requests, shared);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CWriteResultItemFrame::OnWindowInit(TNotifyUI&) {
  // Passes the paper id for homework and an empty id in the other modes.
  AccountSwitches::SetTranslateSwitch(m_config.Get().dataFolder, m_mode == WriteMode::kHomework ? m_paperId : CString(),
                                      true);
  const auto data = m_shared.Current(false);
  if (m_mode == WriteMode::kCorrection && data->submitted) {
    const bool corrected = !(data->mistake && data->mistake->notCorrected);
    HWND self = GetHWND();
    // Works on copies of the handle and the openers, so the delayed call doesn't depend on this
    // object. Without a mistake record the attempt is reported as corrected.
    CMessageWindow::PostDelayed(self, 800, [self, corrected, openers = m_openers] {
      openers.ShowWarning(self, corrected ? 1 : 0, corrected ? "订正成功" : "订正失败", 3000, 0, 100);
    });
  }
  // The first page comes with the follow-up message (1229 or 1288).
}

// Outside correction mode the paper's name is the title. In correction mode an earlier correction
// outranks the submitted flag, the same order as in the report window.
void CWriteResultItemFrame::SetTitleText() {
  if (m_mode != WriteMode::kCorrection) {
    SetControlText("ItemName", m_paperName.str());
    return;
  }
  const auto data = m_shared.Current(false);
  const char* title = data->mistake && data->mistake->correctedBefore ? "已订正错题详情"
                      : data->submitted                               ? "错题订正"
                                                                      : "错题详情";
  SetControlText("ItemName", title);
}

// The index starts at 0: with 5 pages, index 0 disables the previous button and index 4 the next
// one.
void CWriteResultItemFrame::UpdateNextButton() {
  if (CControlUI* prev = m_pm.FindControl("BtnPrevItem")) prev->SetEnabled(m_index != 0);
  if (CControlUI* next = m_pm.FindControl("BtnNextItem")) next->SetEnabled(static_cast<int>(m_index) + 1 < m_pageCount);
}

void CWriteResultItemFrame::NextQuestion() {
  // Checked here as well as in UpdateNextButton, because OnNextClicked calls this directly. The
  // last page is the end; no answer sheet follows.
  if (static_cast<int>(m_index) + 1 >= m_pageCount) return;
  ++m_index;
  ShowPage();
}

void CWriteResultItemFrame::PrevQuestion() {
  if (m_index == 0) return;
  --m_index;
  ShowPage();
}

// Valid only while m_index is below the number of groups, since it is used on m_groups directly.
// The group pointer itself may be null, which gives an empty id and an empty unit name.
void CWriteResultItemFrame::ShowQuestion(const CString& questionId, int preOrder, int order) {
  UpdateNextButton();
  const auto& group = m_groups[m_index];
  if (m_cef != nullptr) {
    // The page has to be loaded before the zoom and data calls, which are meant for its scripts.
    m_cef->LoadUrl(m_config.Get().dataFolder + "\\common\\read-write-answer.html");
    m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_requests.config));
  }
  CString index;
  index.Format("%u/%d", m_index + 1, m_pageCount);
  SetControlText("SelectIdxTxt", index.str());
  if (m_cef != nullptr) {
    const CString pageData = WriteUtil::BuildCombinationJson(m_groups, group ? group->ID : CString(), true);
    // The number of the page's first question, so that numbering runs on across groups instead of
    // restarting.
    const int first = FirstQuestionNumber(m_groups, m_index);
    // Without a particular question the script gets 0 as its target instead of a string.
    if (!group || questionId.IsEmpty()) {
      m_cef->ExecuteJavaScriptFormat("setData(%s,0,%d,0)", ScriptStringLiteral(pageData).c_str(), first);
    } else {
      // Joins the ids and the order key with underscores: group G1 and question Q2 give G1_Q2_
      // followed by the key. Both strings go through ScriptStringLiteral, since raw JSON text
      // would break the call.
      const CString target = group->ID + "_" + questionId + "_" + CReadWriteTable::makeOrderKey(preOrder, order);
      m_cef->ExecuteJavaScriptFormat("setData(%s,%s,%d,0)", ScriptStringLiteral(pageData).c_str(),
                                     ScriptStringLiteral(target).c_str(), first);
    }
  }
  SetPanelState(m_mode == WriteMode::kCorrection ? PanelState::kCorrectionResult : PanelState::kQuestionPage);
  SetControlText("UnitName", group ? group->Name.str() : std::string());
}

void CWriteResultItemFrame::ShowCompositionPart() {
  UpdateNextButton();
  // Compositions follow the groups in the page index: with 3 groups, index 4 is the second
  // composition, m_essays[1].
  const EssayRow& essay = m_essays[m_index - m_groups.size()];
  // Without a result row there is no SeqID to build the address from, so the method ends with just
  // the buttons updated.
  if (!essay.exRow) return;
  std::string url = ServiceWebBase(m_config.Get()).str() + "/zw/pc-result.html?seq_id=" + CStringUtil::UrlEncode(essay.exRow->SeqID, false).str();
  // In correction mode the paper id doubles as the mistake's id.
  if (m_mode == WriteMode::kCorrection) url += "&mistake_id=" + CStringUtil::UrlEncode(m_paperId, false).str();
  if (m_cef != nullptr) {
    m_cef->LoadUrl(url.c_str());
    m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_requests.config));
  }
  SetPanelState(m_mode == WriteMode::kCorrection ? PanelState::kCorrectionResult : PanelState::kAnswerPage);
  SetControlText("UnitName", CStringUtil::Utf8ToAnsiString(essay.Name.GetString()).str());
  CString index;
  index.Format("%u/%d", m_index + 1, m_pageCount);
  SetControlText("SelectIdxTxt", index.str());
}

void CWriteResultItemFrame::OpenAnswerSheet() {
  // SendMessage returns after the window has been restored, so a maximised window is back to
  // normal size before the report is requested.
  if (::IsZoomed(GetHWND())) ::SendMessage(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  msgpayload::Post<WM_OPEN_WRITE_REPORT>(m_openers.MainWindow());
}

// Outside correction mode the exit leads to the report. In correction mode a mistake of kind 1 not
// yet submitted does too; the others return to the main window, and a submitted one then opens the
// wrongbook.
void CWriteResultItemFrame::ConfirmExit() {
  if (::IsZoomed(GetHWND())) ::SendMessage(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  const auto data = m_shared.Current(false);
  if (m_mode != WriteMode::kCorrection) {
    msgpayload::Post<WM_OPEN_WRITE_REPORT>(m_openers.MainWindow());
    return;
  }
  if (data->mistake && data->mistake->kind == 1 && !data->submitted) {
    msgpayload::Post<WM_OPEN_WRITE_REPORT>(m_openers.MainWindow());
    return;
  }
  msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  if (data->submitted) msgpayload::Post<WM_MAIN_WRONGBOOK>(m_openers.MainWindow(), 1);
}

// Starts another attempt. The submitted flag is cleared before the request is posted, so the
// practice window finds it unset; closeCurrent is set in addition to recreate, unlike in the
// report's ReviseMistake.
void CWriteResultItemFrame::OnResultAction() {
  if (m_mode != WriteMode::kCorrection) return;
  m_shared.Update([](RWDataStruct::UISharedData& d) { d.submitted = false; });
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->closeCurrent = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_ITEM, std::move(request));
}
