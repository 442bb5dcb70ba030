// The read-write practice window's composition pages: the task, the topic choice, the writing
// box and its word count, and the draft saved locally and to the service.
#include "client/core/program_config.h"
#include "client/db/homework_item_db.h"
#include "client/practice/Write/write_item_frame.h"

#include <memory>
#include <string>

#include "client/core/message_window.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Essay/essay_topics.h"
#include "client/practice/Write/write_item_common.h"
#include "client/practice/Write/write_util.h"
#include "client/server/read_write_req.h"
#include "client/ui/cef_browser_ui.h"

using namespace DuiLib;

// Keeps a composition page in step across three copies of its draft: the box, the row in m_essays
// and the local table. Showing a page fills the box from the row, typing changes the box alone,
// and SaveComposition carries the text to the table, the row and then the service. Rows hold UTF-8
// and controls hold ANSI, so text is converted each time it crosses. A topic change comes in two
// steps: OnTopicClicked may ask about written text, then OnSelectChanged stores the choice.
void CWriteItemFrame::ShowCompositionPart() {
  // English is written here: the window's input method is kept aside until a question page.
  if (!m_imcTaken) {
    // ImmAssociateContext returns the context it replaces. On a second composition page in a row
    // that would be null and would overwrite the kept one, so m_imcTaken lets this run once.
    m_keptImc = ImmAssociateContext(m_hWnd, nullptr);
    m_imcTaken = true;
  }
  UpdateNextButton();
  // Compositions are numbered after the groups, so the page must not be a question page: with 3
  // groups, m_index 4 is m_essays[1].
  EssayRow& essay = m_essays[m_index - m_groups.size()];
  const CString desc = CStringUtil::Utf8ToAnsiString(essay.Desc.GetString());
  if (m_cef != nullptr) {
    m_cef->LoadUrl(ProgramConfigRecord::DataFolder(m_requests.config) + "\\common\\pc-paper.html", [] {});
    m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_requests.config));
    // The task text goes in as a string literal (the service's text never runs as script).
    m_cef->ExecuteJavaScriptFormat("setPaper(%s)", ScriptStringLiteral(desc).c_str());
  }
  CString index;
  index.Format("%u/%d", m_index + 1, m_pageCount);
  SetControlText("SelectIdxTxt", index.str());
  SetControlText("UnitName", CStringUtil::Utf8ToAnsiString(essay.Name.GetString()).str());
  SetPanelState(m_mode == WriteMode::kCorrection ? PanelState::kCorrection : PanelState::kComposition);
  // A composition without a saved row counts as an empty draft, which also makes the button read
  // as a start rather than a revision.
  const CString draft = essay.exRow ? essay.exRow->Draft : CString();
  SetControlText("EdPratice", CStringUtil::Utf8ToAnsiString(draft.GetString()).str());
  SetControlText("LbPratice", draft.IsEmpty() ? "开始写作" : "修改作文");
  // The count is read back from the box, so this must follow the line that fills EdPratice.
  UpdateWordCount();
  CControlUI* select = m_pm.FindControl("VerSelect");
  if (essay.HasChild == 0 || essay.ChildIDList.IsEmpty()) {
    // SaveComposition reads this visibility later to decide whether a topic belongs in the label.
    if (select != nullptr) select->SetVisible(false);
    return;
  }
  if (select != nullptr) select->SetVisible(true);
  CControlUI* row = m_pm.FindControl("HorSelect");
  essay_topics::Fill(&m_pm, row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr,
                     essay.ChildIDList, draft, essay.exRow ? essay.exRow->ActiveChildID : CString());
}

void CWriteItemFrame::OnSelectChanged(TNotifyUI& msg) {
  // The upper bound also stops an empty paper: with no groups and no essays, m_index 0 is not a
  // question page, but 0 >= 0 returns here.
  if (msg.pSender == nullptr || OnQuestionPage() || m_index >= m_groups.size() + m_essays.size()) return;
  const CString name(msg.pSender->GetName().c_str());
  if (name.Find("OpDesc") < 0) return;
  const CString topic = essay_topics::TopicId(name);
  if (topic.IsEmpty()) return;
  EssayRow& essay = m_essays[m_index - m_groups.size()];
  if (essay.exRow) essay.exRow->ActiveChildID = topic;
  // The paper id fills just one of the first two arguments, the first for a homework and the
  // second for the other modes; the table is written even when the row in memory is absent.
  EssayTbl::SetActiveChild(m_mode == WriteMode::kHomework ? m_paperId : CString(), m_mode == WriteMode::kHomework ? CString() : m_paperId, essay.EssayID,
                           topic);
  if (m_cef != nullptr) {
    m_cef->ExecuteJavaScriptFormat("setPaper(%s)", ScriptStringLiteral(std::string(msg.pSender->GetUserData())).c_str());
  }
  CString label;
  label.Format("%s（%s）", EditText().IsEmpty() ? "开始写作" : "修改作文", msg.pSender->GetText().c_str());
  SetControlText("LbPratice", label.str());
  // This puts the panel back on its reading tab, closing a writing panel that was open.
  SetPanelState(PanelState::kComposition);
}

void CWriteItemFrame::OnTopicClicked(TNotifyUI& msg) {
  auto* clicked = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface("Option")) : nullptr;
  // With no words written, or on the topic already selected, there is nothing to lose, so the
  // click goes on without a question.
  if (clicked == nullptr || clicked->IsSelected() || CEssayPraticeFrame::CountWords(EditText()) < 1) return;
  const int answer = m_openers.ShowConfirm(m_hWnd, "{g 1}更换作文选题将会清空编辑中的作文\n是否确定更换选题?{/g}", "",
                                            "", 0, 1, 0);
  if (answer == 1) {
    ClearComposition();
    UpdateWordCount();
    return;
  }
  // The kit selects the clicked option after this click: the old topic (and the open writing
  // panel) come back once it has.
  CControlUI* row = m_pm.FindControl("HorSelect");
  // Read now, because after the kit's own selection this would return the clicked option instead
  // of the old one.
  COptionUI* previous =
      essay_topics::Selected(row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr);
  CTabLayoutUI* panel = FindTabLayout("TbUnderPannel");
  const bool writing = panel != nullptr && panel->GetCurSel() == 1;
  // The posted step can run after the window is destroyed; m_alive goes with the window, so an
  // expired pointer tells the step to touch nothing.
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::Post(m_hWnd, [this, alive, previous, writing] {
    if (alive.expired()) return;
    if (previous != nullptr) previous->Selected(true);
    if (writing) {
      // Reselecting the old topic leads through OnSelectChanged, which closes the writing panel,
      // so the reopening has to come second.
      if (CControlUI* open = m_pm.FindControl("BtnPratice")) open->Activate();
    }
  });
}

void CWriteItemFrame::ClearComposition() {
  SetControlText("EdPratice", "");
  if (!OnQuestionPage() && m_index < m_groups.size() + m_essays.size()) {
    EssayRow& essay = m_essays[m_index - m_groups.size()];
    // ShowCompositionPart refills the box from this draft, so the old text would come back if only
    // the box were emptied. The table keeps its draft until the next save.
    if (essay.exRow) essay.exRow->Draft.Empty();
  }
}

CString CWriteItemFrame::EditText() {
  CControlUI* edit = m_pm.FindControl("EdPratice");
  return edit != nullptr ? CString(edit->GetText().c_str()) : CString();
}

void CWriteItemFrame::UpdateWordCount() {
  const int words = CEssayPraticeFrame::CountWords(EditText());
  CString text;
  text.Format("字数:  %d", words);
  SetControlText("LbTextCount", text.str());
  if (CControlUI* save = m_pm.FindControl("BtnSave")) save->SetEnabled(words > 0);
}

int CWriteItemFrame::SaveComposition() {
  if (OnQuestionPage() || m_index >= m_groups.size() + m_essays.size()) return 0;
  EssayRow& essay = m_essays[m_index - m_groups.size()];
  const CString draft = CStringUtil::AnsiToUtf8String(EditText());
  const CString table = m_mode == WriteMode::kHomework ? EssayTbl::kHomeworkTable : EssayTbl::kExamTable;
  // Stored locally before the request goes out, so a failed request does not lose the text.
  EssayTbl::UpdateExDraft(table, m_paperId, essay.EssayID, draft, "");
  if (essay.exRow) essay.exRow->Draft = draft;
  CString label = "修改作文";
  CControlUI* select = m_pm.FindControl("VerSelect");
  CControlUI* row = m_pm.FindControl("HorSelect");
  if (select != nullptr && select->IsVisible()) {
    if (COptionUI* topic = essay_topics::Selected(
            row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr)) {
      label += " (" + CString(topic->GetText().c_str()) + ")";
    }
  }
  SetControlText("LbPratice", label.str());
  // SubmitCorrection sends the corrected paper itself, so here the local copy is enough.
  if (m_mode == WriteMode::kCorrection) return 0;
  const auto data = m_shared.Current(false);
  const int useTime = m_mode == WriteMode::kHomework && data->homework ? data->homework->UseTime : 0;
  const int type = m_mode == WriteMode::kHomework ? 0 : 1;
  const CString paperId = m_paperId;
  const CString essayId = essay.EssayID;
  // The job captures copies and neither the window nor m_essays, so it does not depend on either
  // while it runs on another thread.
  const int code = WriteUtil::RunBehindLoading(m_openers, GetHWND(), "read-write composition " + essayId + " saved",
                                               [type, paperId, essayId, draft, useTime, requests = m_requests] {
                                                 return ReadWriteReq::SaveCompositionDraft(requests, type, paperId, essayId,
                                                                                           draft, useTime);
                                               });
  // An expired homework gets no warning here; the code is returned, and ConfirmExit turns it into
  // WM_HOMEWORK_EXPIRED.
  if (code != 0 && code != write_item::kExpired) m_openers.ShowWarning(GetHWND(), 0, "作文保存失败, 请检查网络", 3000, 0, 0);
  return code;
}
