// The read-write practice window's pages: where a paper opens, the question page, the moves
// between pages and to the answer sheet, and the jump to a group or composition.
#include "client/core/program_config.h"
#include "client/db/homework_item_db.h"
#include "client/practice/Write/write_item_frame.h"

#include <memory>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/script_literal.h"
#include "client/core/window_messages.h"
#include "client/practice/Write/write_item_common.h"
#include "client/practice/Write/write_util.h"
#include "client/ui/cef_browser_ui.h"

using namespace DuiLib;

// Pages run through all groups first and the compositions after them, so a group's index is its
// page number. The first group with an item not yet answered wins; only when there is none does
// the search go on to the compositions, where an empty draft marks the page to open. With three
// groups answered, a first composition drafted and a second one empty, the result is 3 + 1 = 4. A
// paper with nothing left open, or with nothing in it, opens at page 0.
unsigned CWriteItemFrame::FindResumePage(const RwCombList& groups, const std::vector<EssayRow>& essays) {
  for (unsigned i = 0; i < groups.size(); ++i) {
    // A null group is passed over but still uses up its index, because i is returned as the page
    // number.
    if (!groups[i]) continue;
    for (const auto& ques : groups[i]->Questions) {
      if (!ques) continue;
      for (const auto& info : ques->Infos) {
        if (info && !info->Answered) return i;
      }
    }
  }
  unsigned passed = 0;
  for (const EssayRow& essay : essays) {
    if (!essay.exRow) continue;
    if (essay.exRow->Draft.IsEmpty()) return static_cast<unsigned>(groups.size()) + passed;
    ++passed;
  }
  return 0;
}

// Counts the items that have no sub-questions (HasNext of 0) in the groups before this one,
// starting from 1. With 5 and 4 such items in the first two groups, group 2 starts at 10. Parents
// and null entries add nothing, in step with the way the answer tree numbers its buttons, and an
// index past the end just counts all groups.
int CWriteItemFrame::FirstQuestionNumber(const RwCombList& groups, unsigned group) {
  int number = 1;
  for (unsigned i = 0; i < group && i < groups.size(); ++i) {
    if (!groups[i]) continue;
    for (const auto& ques : groups[i]->Questions) {
      if (!ques) continue;
      for (const auto& info : ques->Infos) number += info && info->HasNext == 0 ? 1 : 0;
    }
  }
  return number;
}

void CWriteItemFrame::ShowPage() {
  if (m_pageCount == 0) {
    // A paper without pages shows its empty page and offers only the way out.
    SetControlText("SelectIdxTxt", "0/0");
    if (CControlUI* next = m_pm.FindControl("BtnNextItem")) next->SetEnabled(false);
    if (CControlUI* prev = m_pm.FindControl("BtnPrevItem")) prev->SetEnabled(false);
    return;
  }
  if (OnQuestionPage()) {
    ShowQuestion();
  } else {
    ShowCompositionPart();
  }
}

// ShowPage calls this without a target and OnJumpTo with one. A null group still gets its page
// loaded, with an empty id that makes BuildCombinationJson return "{}" and with a blank unit name.
void CWriteItemFrame::ShowQuestion(const CString& questionId, int preOrder, int order) {
  // The input context put aside in m_keptImc goes back to the window here. The flag and the handle
  // are cleared at once, so the next question page does not attach it again.
  if (m_imcTaken) {
    ImmAssociateContext(m_hWnd, m_keptImc);
    m_imcTaken = false;
    m_keptImc = nullptr;
  }
  UpdateNextButton();
  // m_index counts from 0 and the label from 1: index 2 of 7 pages reads "3/7".
  CString index;
  index.Format("%u/%d", m_index + 1, m_pageCount);
  SetControlText("SelectIdxTxt", index.str());
  const auto& group = m_groups[m_index];
  if (m_cef != nullptr) {
    // The load has to come before the script calls, since setZoom and setData are functions of the
    // page it opens.
    m_cef->LoadUrl(ProgramConfigRecord::DataFolder(m_requests.config) + "\\common\\read-write.html");
    m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_requests.config));
    // The page data (with the stored answers, which the page shows again: a box shown empty would
    // be collected as emptied) goes in as a string literal; the page reads it as JSON.
    const CString pageData = WriteUtil::BuildCombinationJson(m_groups, group ? group->ID : CString(), true);
    const int first = FirstQuestionNumber(m_groups, m_index);
    const int correction = m_mode == WriteMode::kCorrection ? 1 : 0;
    // Without a question to go to, the second argument of setData is a plain 0; with one it is a
    // quoted string made of the group id, the question id and the order key, joined by
    // underscores.
    if (!group || questionId.IsEmpty()) {
      m_cef->ExecuteJavaScriptFormat("setData(%s,0,%d,1,%d)", ScriptStringLiteral(pageData).c_str(), first,
                                     correction);
    } else {
      const CString target = group->ID + "_" + questionId + "_" + CReadWriteTable::makeOrderKey(preOrder, order);
      m_cef->ExecuteJavaScriptFormat("setData(%s,%s,%d,1,%d)", ScriptStringLiteral(pageData).c_str(),
                                     ScriptStringLiteral(target).c_str(), first, correction);
    }
  }
  SetPanelState(m_mode == WriteMode::kCorrection ? PanelState::kCorrection : PanelState::kQuestionPage);
  if (CControlUI* select = m_pm.FindControl("VerSelect")) select->SetVisible(false);
  SetControlText("LbPratice", "");
  SetControlText("UnitName", group ? group->Name.str() : std::string());
}

// The previous button is disabled on page 0, but the next button stays usable on the last page,
// where OnNextClicked makes it open the answer sheet. Only its three state images change there,
// for example to "Common/Icon_Next_Hover_G.png".
void CWriteItemFrame::UpdateNextButton() {
  if (CControlUI* prev = m_pm.FindControl("BtnPrevItem")) prev->SetEnabled(m_index != 0);
  CControlUI* next = m_pm.FindControl("BtnNextItem");
  if (next == nullptr) return;
  const bool last = static_cast<int>(m_index) + 1 >= m_pageCount;
  const char* suffix = last ? "_G" : "";
  static const char* const kStates[][2] = {{"normalimage", "Normal"}, {"hotimage", "Hover"}, {"pushedimage", "Pushed"}};
  for (const auto& state : kStates) {
    CString image;
    image.Format("Common/Icon_Next_%s%s.png", state[1], suffix);
    next->SetAttribute(state[0], image.GetString());
  }
}

// Takes ownership of the request: it is copied and deleted first, so that no later return has to
// free it. A composition id takes precedence over a group id, and an id that is not in the paper
// leaves the current page as it is.
void CWriteItemFrame::OnJumpTo(WriteJumpRequest* request) {
  if (request == nullptr) return;
  const WriteJumpRequest jump = *request;
  delete request;
  if (!jump.compositionId.IsEmpty()) {
    for (size_t i = 0; i < m_essays.size(); ++i) {
      if (m_essays[i].EssayID != jump.compositionId) continue;
      // Composition pages follow the groups, so the second composition (i = 1) after three groups
      // is page 4.
      m_index = static_cast<unsigned>(m_groups.size() + i);
      ShowCompositionPart();
      return;
    }
    return;
  }
  for (size_t i = 0; i < m_groups.size(); ++i) {
    if (!m_groups[i] || m_groups[i]->ID != jump.combinationId) continue;
    m_index = static_cast<unsigned>(i);
    ShowQuestion(jump.questionId, jump.preOrder, jump.order);
    return;
  }
}

// Stores what the shown page holds, by way of the answers or the composition. Only an expired
// homework holds the move back, after the main window has been told; any other result lets it go
// on. Callers must run this before they change m_index, so that the page stored is the one still
// on screen.
bool CWriteItemFrame::LeavePage() {
  if (m_pageCount == 0) return true;
  if ((OnQuestionPage() ? CollectAnswers() : SaveComposition()) == write_item::kExpired) {
    msgpayload::Post<WM_HOMEWORK_EXPIRED>(m_openers.MainWindow());
    return false;
  }
  return true;
}

void CWriteItemFrame::NextQuestion() {
  // The range test stands first, so on the last page nothing is collected and nothing moves.
  if (static_cast<int>(m_index) + 1 >= m_pageCount || !LeavePage()) return;
  ++m_index;
  ShowPage();
}

void CWriteItemFrame::PrevQuestion() {
  // m_index is unsigned, so the test for 0 also keeps the decrement from wrapping round.
  if (m_index == 0 || !LeavePage()) return;
  --m_index;
  ShowPage();
}

void CWriteItemFrame::OnNextClicked() {
  if (static_cast<int>(m_index) + 1 >= m_pageCount) {
    OpenAnswerSheet();
  } else {
    NextQuestion();
  }
}

void CWriteItemFrame::OpenAnswerSheet() {
  // The restore is sent, not posted, so a maximized window has handled it before the answers are
  // collected.
  if (::IsZoomed(GetHWND())) ::SendMessage(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  if (!LeavePage()) return;
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_SHEET, std::move(request));
}
