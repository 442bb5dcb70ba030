#include "client/practice/Write/write_item_frame.h"

#include <memory>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Essay/essay_topics.h"
#include "client/practice/Write/write_answers.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/db/homework_list.h"
#include "client/server/homework_struct.h"
#include "client/server/net_check.h"
#include "client/server/read_write_req.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

constexpr int kExpired = 91007;
constexpr const char* kSaveFailed = "{g 1}练习进度保存失败, 请检查网络{/g}";

void PostToMain(UINT message, WPARAM wParam = 0) {
  if (HWND main = VekGlobal::mainWindow.load()) ::PostMessage(main, message, wParam, 0);
}

// The window in front (a dialog or the answer sheet over the practice window), else `self`.
HWND FrontOr(HWND self) {
  HWND active = ::GetActiveWindow();
  return active != nullptr && ::IsWindow(active) ? active : self;
}

// The time-limit notice shown modally over owner.
void ShowLimitReachedModal(HWND owner) {
  if (DuiLib::CWindowWnd* notice = FrameUtil::ShowLimitReached(owner)) notice->ShowModal();
}

}  // namespace

void CWriteItemFrame::RegisterMaker() {
  FrameMakers::Register("CWriteItemFrame", [](const FrameArgs&) {
    auto* frame = new CWriteItemFrame;
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CWriteItemFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

unsigned CWriteItemFrame::FindResumePage(const RwCombList& groups, const std::vector<EssayRow>& essays) {
  for (unsigned i = 0; i < groups.size(); ++i) {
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

CWriteItemFrame::~CWriteItemFrame() {
  if (m_paperId.IsEmpty() || m_reviewOnly) return;
  const auto data = GetUISharedData(false);
  if (m_mode == 0) {
    // A submitted paper starts its next attempt from zero.
    const int used = data->submitted ? 0 : data->homework ? data->homework->UseTime : 0;
    HomeworkList::SaveUseTime(m_paperId, used, false);
  }
  CReadWriteTable::deleteHandledEx(m_mode != 0, m_paperId);
}

std::string CWriteItemFrame::AnswerTimeText(int limitSeconds, int usedSeconds) {
  const int value = limitSeconds > 0 ? limitSeconds - usedSeconds : usedSeconds;
  CString text;
  text.Format("%02d:%02d", value / 60, value % 60);
  return text.str();
}

void CWriteItemFrame::OnWindowInit(TNotifyUI&) {
  ShowPage();
  // The pending answers and the clock wait until the page is up (the loading window and the
  // notices are modal).
  CMessageWindow::Post(GetHWND(), [this] { AfterFirstPage(); });
}

void CWriteItemFrame::AfterFirstPage() {
  std::vector<RwResultRow> pending;
  CReadWriteTable::getResultEx(m_mode != 0, m_paperId, pending);
  if (pending.empty()) {
    if (m_mode == 0) StartAnswerClock();
    return;
  }
  if (!SubmitPendingAnswers(pending)) return;
  UpdateUISharedData([](RWDataStruct::UISharedData& d) { d.submitted = true; });
  ShowLimitReachedModal(GetHWND());
  OpenSubmittedReport();
}

void CWriteItemFrame::OpenSubmittedReport() {
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->followUpMsg = WM_WRITE_REPORT_VIEW;
  request->followUpWParam = 4;
  PostPageRequest(WM_OPEN_WRITE_REPORT, std::move(request));
}

void CWriteItemFrame::StartAnswerClock() {
  ::SetForegroundWindow(GetHWND());
  const auto data = GetUISharedData(false);
  if (data->homework && data->homework->LimitTime >= 1) FrameUtil::ShowLimitTimeTip(GetHWND(), m_paperId);
  if (!::IsWindow(GetHWND())) return;
  ::SetTimer(GetHWND(), kAnswerTimer, 1000, nullptr);
  m_clockRunning = true;
}

void CWriteItemFrame::UpdateLeftTime() {
  if (m_mode != 0) return;
  CControlUI* label = m_pm.FindControl("LeftTime");
  if (label == nullptr) return;
  label->SetVisible(true);
  const auto data = GetUISharedData(false);
  const int limit = data->homework ? data->homework->LimitTime : 0;
  const int used = data->homework ? data->homework->UseTime : 0;
  label->SetText(AnswerTimeText(limit, used).c_str());
}

void CWriteItemFrame::OnAnswerTimeTick() {
  // The homework record is the shared one: the time used grows in it (UI thread only while the
  // clock runs) and is stored at close.
  const auto data = GetUISharedData(false);
  tag_HomeworkItem* homework = data->homework.get();
  if (homework == nullptr) return;
  if (homework->LimitTime > 0 && homework->LimitTime < homework->UseTime) {
    homework->UseTime = homework->LimitTime;
    ::KillTimer(GetHWND(), kAnswerTimer);
    m_clockRunning = false;
    HWND front = ::GetActiveWindow();
    if (front != nullptr && front != GetHWND()) {
      char title[101] = {};
      ::GetWindowText(front, title, sizeof title);
      const std::string product = ProductTexts::Name().str();
      const std::string shown = title;
      if (shown != product + kTitleSuffix && shown != product + kSheetTitleSuffix) ::PostMessage(front, WM_CLOSE, 0, 0);
    }
    ::PostMessage(GetHWND(), WM_WRITE_TIME_UP, 0, 0);
    return;
  }
  if (CControlUI* label = m_pm.FindControl("LeftTime")) {
    label->SetText(AnswerTimeText(homework->LimitTime, homework->UseTime).c_str());
  }
  homework->UseTime += 1;
}

void CWriteItemFrame::OnAnswerTimeUp() {
  HWND self = GetHWND();
  // A two-second pause before the paper goes in (it ends by its own time-out).
  FrameUtil::ShowLoading(self, 0, 2000);
  if (m_pageCount > 0) {
    if (OnQuestionPage()) {
      CollectAnswers();
    } else {
      SaveComposition();
    }
  }
  const int mode = m_mode;
  const CString paperId = m_paperId;
  const CString selectionKey = m_selectionKey;
  int code = 0;
  for (;;) {
    const auto data = GetUISharedData(false);
    const int useTime = data->homework ? data->homework->UseTime : 0;
    code = WriteUtil::RunBehindLoading(FrontOr(self), "read-write paper " + paperId + " submitted on time-up",
                                       [mode, paperId, selectionKey, useTime] {
                                         return ReadWriteReq::SubmitPaper(mode, paperId, selectionKey, useTime);
                                       });
    if (code == kExpired) {
      PostToMain(WM_HOMEWORK_EXPIRED);
      return;
    }
    if (code == 0) break;
    if (FrameUtil::ShowConfirm(FrontOr(self), "{g 1}作答时间耗尽，自动提交失败\n请检查网络{/g}", "重试", "取消", 0, 1,
                               0) != 1) {
      break;
    }
  }
  if (code != 0) {
    PostToMain(WM_RETURN_TO_MAIN);
    return;
  }
  // The paper is in: its next attempt starts from zero.
  const double point = HomeworkList::GetHomework(paperId).Point;
  UpdateUISharedData([point](RWDataStruct::UISharedData& d) {
    d.submitted = true;
    d.point = point;
  });
  ShowLimitReachedModal(FrontOr(self));
  OpenSubmittedReport();
}

int CWriteItemFrame::SubmitPendingRows(int mode, const CString& paperId, const CString& selectionKey,
                                       const std::vector<RwResultRow>& rows) {
  const auto data = GetUISharedData(false);
  const int useTime = mode == 0 && data->homework ? data->homework->UseTime : 0;
  if (HomeworkStruct::SyncExam(mode, paperId, rows, useTime) != 0) return -2;
  const int submitted = mode == 0 ? HomeworkList::SubmitHomework(paperId, useTime, CString())
                                  : ReadWriteReq::SubmitExam(mode, paperId, selectionKey);
  if (submitted != 0) return -1;
  CReadWriteTable::markExHandled(mode != 0, paperId);
  if (mode == 0) {
    TakeSubmittedHomework(paperId);
  } else {
    RWStructRow exam;
    CReadWriteTable::getStruct(paperId, exam);
    UpdateUISharedData([&exam](RWDataStruct::UISharedData& d) {
      d.point = exam.Point;
      d.totalPoint = exam.TotalPoint;
      d.average = exam.AvgPoint;
      d.completion = exam.Complete;
    });
  }
  return 0;
}

bool CWriteItemFrame::SubmitPendingAnswers(const std::vector<RwResultRow>& rows) {
  const int mode = m_mode;
  const CString paperId = m_paperId;
  const CString selectionKey = m_selectionKey;
  return WriteUtil::RunBehindLoading(GetHWND(), "read-write pending answers of " + paperId + " submitted",
                                     [mode, paperId, selectionKey, rows] {
                                       return SubmitPendingRows(mode, paperId, selectionKey, rows);
                                     }) == 0;
}

LRESULT CWriteItemFrame::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam == kAnswerTimer) {
    OnAnswerTimeTick();
    return 0;
  }
  return FrameSkeleton::OnTimer(uMsg, wParam, lParam, bHandled);
}

void CWriteItemFrame::InitWindow() {
  const auto data = GetUISharedData(false);
  m_mode = data->mode;
  m_paperId = data->homeworkId;
  m_selectionKey = data->selectionKey;
  CCommonUtil::SetTranslateSwitch(m_mode == 0 ? m_paperId : CString(), false);
  m_cef = dynamic_cast<CCefBrowserUI*>(m_pm.FindControl("CefContent"));
  if (CControlUI* edit = m_pm.FindControl("EdPratice")) {
    ApplyThinScrollBar(edit);  // the box's style and its scroll bar's: thin, no arrows
    if (CCommonUtil::GetTestIniValue("UI", "allow_paste") == "1") edit->SetAttribute("allowpaste", "true");
  }
  LoadPaper();
  SetTitleText();
  UpdateLeftTime();
  CCommonUtil::FitLabelWidth(m_pm.FindControl("ItemName"), &m_pm);
  CCommonUtil::ShowTranslateGuideLater(m_hWnd);  // once, 500 ms later
}

void CWriteItemFrame::LoadPaper() {
  const auto data = GetUISharedData(false);
  m_groups.clear();
  m_essays.clear();
  CReadWriteTable::getCombs(m_mode != 0, m_paperId, m_selectionKey, m_groups);
  if (m_selectionKey.IsEmpty()) {
    if (m_mode == 0) {
      EssayTbl::GetHomeworkEssays(m_paperId, m_essays);
    } else {
      EssayTbl::GetExamEssays(m_paperId, m_essays);
    }
  }
  m_pageCount = static_cast<int>(m_groups.size() + m_essays.size());
  if (m_mode == 0) {
    m_paperName = data->homework ? CStringUtil::Utf8ToAnsiString(data->homework->Name.GetString()) : CString();
  } else if (m_mode == 1) {
    m_paperName = CStringUtil::Utf8ToAnsiString(data->name.GetString());
  }
  m_index = FindResumePage(m_groups, m_essays);
}

void CWriteItemFrame::SetTitleText() {
  SetControlText("ItemName", m_mode == 2 ? "错题订正" : m_paperName.str());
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

void CWriteItemFrame::ShowQuestion(const CString& questionId, int preOrder, int order) {
  if (m_imcTaken) {
    ImmAssociateContext(m_hWnd, m_keptImc);
    m_imcTaken = false;
    m_keptImc = nullptr;
  }
  UpdateNextButton();
  CString index;
  index.Format("%u/%d", m_index + 1, m_pageCount);
  SetControlText("SelectIdxTxt", index.str());
  const auto& group = m_groups[m_index];
  if (m_cef != nullptr) {
    m_cef->LoadUrl(CCommonUtil::GetDataFolder() + "\\common\\read-write.html");
    m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", CCommonUtil::GetWebViewFontSize(false));
    // The page data (with the stored answers, which the page shows again: a box shown empty would
    // be collected as emptied) goes in as a string literal; the page reads it as JSON.
    const CString pageData = WriteUtil::BuildCombinationJson(m_groups, group ? group->ID : CString(), true);
    const int first = FirstQuestionNumber(m_groups, m_index);
    const int correction = m_mode == 2 ? 1 : 0;
    if (!group || questionId.IsEmpty()) {
      m_cef->ExecuteJavaScriptFormat("setData(%s,0,%d,1,%d)", ScriptStringLiteral(pageData).c_str(), first,
                                     correction);
    } else {
      const CString target = group->ID + "_" + questionId + "_" + CReadWriteTable::makeOrderKey(preOrder, order);
      m_cef->ExecuteJavaScriptFormat("setData(%s,%s,%d,1,%d)", ScriptStringLiteral(pageData).c_str(),
                                     ScriptStringLiteral(target).c_str(), first, correction);
    }
  }
  SetPanelState(m_mode == 2 ? 4 : 3);
  if (CControlUI* select = m_pm.FindControl("VerSelect")) select->SetVisible(false);
  SetControlText("LbPratice", "");
  SetControlText("UnitName", group ? group->Name.str() : std::string());
}

void CWriteItemFrame::ShowCompositionPart() {
  // English is written here: the window's input method is kept aside until a question page.
  if (!m_imcTaken) {
    m_keptImc = ImmAssociateContext(m_hWnd, nullptr);
    m_imcTaken = true;
  }
  UpdateNextButton();
  EssayRow& essay = m_essays[m_index - m_groups.size()];
  const CString desc = CStringUtil::Utf8ToAnsiString(essay.Desc.GetString());
  if (m_cef != nullptr) {
    m_cef->LoadUrl(CCommonUtil::GetDataFolder() + "\\common\\pc-paper.html", [] {});
    m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", CCommonUtil::GetWebViewFontSize(false));
    // The task text goes in as a string literal (the service's text never runs as script).
    m_cef->ExecuteJavaScriptFormat("setPaper(%s)", ScriptStringLiteral(desc).c_str());
  }
  CString index;
  index.Format("%u/%d", m_index + 1, m_pageCount);
  SetControlText("SelectIdxTxt", index.str());
  SetControlText("UnitName", CStringUtil::Utf8ToAnsiString(essay.Name.GetString()).str());
  SetPanelState(m_mode == 2 ? 4 : 1);
  const CString draft = essay.exRow ? essay.exRow->Draft : CString();
  SetControlText("EdPratice", CStringUtil::Utf8ToAnsiString(draft.GetString()).str());
  SetControlText("LbPratice", draft.IsEmpty() ? "开始写作" : "修改作文");
  UpdateWordCount();
  CControlUI* select = m_pm.FindControl("VerSelect");
  if (essay.HasChild == 0 || essay.ChildIDList.IsEmpty()) {
    if (select != nullptr) select->SetVisible(false);
    return;
  }
  if (select != nullptr) select->SetVisible(true);
  CControlUI* row = m_pm.FindControl("HorSelect");
  essay_topics::Fill(&m_pm, row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr,
                     essay.ChildIDList, draft, essay.exRow ? essay.exRow->ActiveChildID : CString());
}

void CWriteItemFrame::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr || OnQuestionPage() || m_index >= m_groups.size() + m_essays.size()) return;
  const CString name(msg.pSender->GetName().c_str());
  if (name.Find("OpDesc") < 0) return;
  const CString topic = essay_topics::TopicId(name);
  if (topic.IsEmpty()) return;
  EssayRow& essay = m_essays[m_index - m_groups.size()];
  if (essay.exRow) essay.exRow->ActiveChildID = topic;
  EssayTbl::SetActiveChild(m_mode == 0 ? m_paperId : CString(), m_mode == 0 ? CString() : m_paperId, essay.EssayID,
                           topic);
  if (m_cef != nullptr) {
    m_cef->ExecuteJavaScriptFormat("setPaper(%s)", ScriptStringLiteral(std::string(msg.pSender->GetUserData())).c_str());
  }
  CString label;
  label.Format("%s（%s）", EditText().IsEmpty() ? "开始写作" : "修改作文", msg.pSender->GetText().c_str());
  SetControlText("LbPratice", label.str());
  SetPanelState(1);
}

void CWriteItemFrame::OnTopicClicked(TNotifyUI& msg) {
  auto* clicked = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface("Option")) : nullptr;
  if (clicked == nullptr || clicked->IsSelected() || CEssayPraticeFrame::CountWords(EditText()) < 1) return;
  const int answer = FrameUtil::ShowConfirm(m_hWnd, "{g 1}更换作文选题将会清空编辑中的作文\n是否确定更换选题?{/g}", "",
                                            "", 0, 1, 0);
  if (answer == 1) {
    ClearComposition();
    UpdateWordCount();
    return;
  }
  // The kit selects the clicked option after this click: the old topic (and the open writing
  // panel) come back once it has.
  CControlUI* row = m_pm.FindControl("HorSelect");
  COptionUI* previous =
      essay_topics::Selected(row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr);
  CTabLayoutUI* panel = FindTabLayout("TbUnderPannel");
  const bool writing = panel != nullptr && panel->GetCurSel() == 1;
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::Post(m_hWnd, [this, alive, previous, writing] {
    if (alive.expired()) return;
    if (previous != nullptr) previous->Selected(true);
    if (writing) {
      if (CControlUI* open = m_pm.FindControl("BtnPratice")) open->Activate();
    }
  });
}

void CWriteItemFrame::ClearComposition() {
  SetControlText("EdPratice", "");
  if (!OnQuestionPage() && m_index < m_groups.size() + m_essays.size()) {
    EssayRow& essay = m_essays[m_index - m_groups.size()];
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
  const CString table = m_mode == 0 ? EssayTbl::kHomeworkTable : EssayTbl::kExamTable;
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
  if (m_mode == 2) return 0;
  const auto data = GetUISharedData(false);
  const int useTime = m_mode == 0 && data->homework ? data->homework->UseTime : 0;
  const int type = m_mode == 0 ? 0 : 1;
  const CString paperId = m_paperId;
  const CString essayId = essay.EssayID;
  const int code = WriteUtil::RunBehindLoading(GetHWND(), "read-write composition " + essayId + " saved",
                                               [type, paperId, essayId, draft, useTime] {
                                                 return ReadWriteReq::SaveCompositionDraft(type, paperId, essayId,
                                                                                           draft, useTime);
                                               });
  if (code != 0 && code != kExpired) FrameUtil::ShowWarning(GetHWND(), 0, "作文保存失败, 请检查网络", 3000, 0, 0);
  return code;
}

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

void CWriteItemFrame::SetPanelState(int state) {
  CTabLayoutUI* panel = FindTabLayout("TbUnderPannel");
  int height = 110;
  int tab = 0;
  const char* shown = nullptr;
  if (state == 0) {
    height = 287;
    tab = 1;
    shown = "BtnSave";
  } else if (state == 1) {
    shown = "BtnPratice";
  } else if (state == 4) {
    const auto mistake = GetUISharedData(false)->mistake;
    const int kind = mistake ? mistake->kind : 0;
    if (kind == 0) {
      height = 287;
      tab = 1;
      shown = "BtnSubmitMisEssay";
    } else if (kind == 2) {
      height = 64;
      tab = 2;
      shown = "BtnSubmitMisNoChapter";
    }
  } else if (state == 5) {
    const auto mistake = GetUISharedData(false)->mistake;
    const int kind = mistake ? mistake->kind : 0;
    if (kind == 0 || kind == 2) {
      height = 64;
      tab = 2;
      const bool notCorrected = mistake && mistake->notCorrected;
      const bool before = mistake && mistake->correctedBefore;
      if (CControlUI* revise = m_pm.FindControl("BtnRevise")) revise->SetVisible(notCorrected);
      if (CControlUI* next = m_pm.FindControl("BtnNextMistake")) next->SetVisible(!notCorrected && !before);
    }
  }
  if (panel != nullptr) {
    panel->SetFixedHeight(height);
    panel->SelectItem(tab);
  }
  if (state == 2 || state == 3 || state == 5) {
    if (CControlUI* practice = m_pm.FindControl("BtnPratice")) practice->SetVisible(false);
  }
  if (shown != nullptr) {
    if (CControlUI* button = m_pm.FindControl(shown)) button->SetVisible(true);
  }
}

int CWriteItemFrame::CollectAnswers() {
  if (m_reviewOnly) return 0;
  if (m_cef != nullptr) m_cef->ExecuteJavaScript("getAns()");
  return FrameUtil::ShowLoading(GetHWND(), 1500, 0);
}

void CWriteItemFrame::OnPageAnswers(char* text) {
  std::unique_ptr<char[]> owned(text);
  const std::string answers = owned ? owned.get() : "";
  std::vector<WriteAnswers::Box> boxes = WriteAnswers::Parse(answers);
  const auto data = GetUISharedData(false);
  WriteAnswers::Context context{m_mode, m_paperId, m_mode == 0 && data->homework ? data->homework->UseTime : 0};
  // The job holds the paper's rows (shared with the window) and the window's alive token: the
  // rows stay valid whatever happens to the window, and the UI thread leaves them alone while the
  // loading window waits.
  RwCombList paper = m_groups;
  std::weak_ptr<bool> alive = m_alive;
  auto* job = new FunctionRequest([paper, context, boxes = std::move(boxes), alive]() mutable {
    const int code = WriteAnswers::Save(paper, context, boxes);
    if (alive.expired()) VEK_LOG(LOG_WARNING, "read-write answers saved after the window closed (code %d)", code);
    FrameUtil::CloseLoading(code);
  });
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    VEK_LOG(LOG_ERROR, "read-write answers not saved: the pool refused the job");
  }
}

void CWriteItemFrame::OnJumpTo(WriteJumpRequest* request) {
  if (request == nullptr) return;
  const WriteJumpRequest jump = *request;
  delete request;
  if (!jump.compositionId.IsEmpty()) {
    for (size_t i = 0; i < m_essays.size(); ++i) {
      if (m_essays[i].EssayID != jump.compositionId) continue;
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

bool CWriteItemFrame::LeavePage() {
  if (m_pageCount == 0) return true;
  if ((OnQuestionPage() ? CollectAnswers() : SaveComposition()) == kExpired) {
    PostToMain(WM_HOMEWORK_EXPIRED);
    return false;
  }
  return true;
}

void CWriteItemFrame::NextQuestion() {
  if (static_cast<int>(m_index) + 1 >= m_pageCount || !LeavePage()) return;
  ++m_index;
  ShowPage();
}

void CWriteItemFrame::PrevQuestion() {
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
  if (::IsZoomed(GetHWND())) ::SendMessage(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  if (!LeavePage()) return;
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  PostPageRequest(WM_OPEN_WRITE_SHEET, std::move(request));
}

void CWriteItemFrame::ConfirmExit() {
  HWND self = GetHWND();
  const bool byExam = m_mode != 0;
  while (!CNetCheck::IsNetworkAvailable() || CReadWriteTable::hasUnhandledAnswers(byExam, m_paperId, m_selectionKey)) {
    if (FrameUtil::ShowConfirm(self, kSaveFailed, "立即重试", "继续退出", 0, 1, 0) != 1) break;
  }
  if (FrameUtil::ShowConfirm(self, "{g 1}还没完成及交卷，确定退出吗？{/g}", "", "", 0, 1, 0) != 1) return;
  if (OnQuestionPage() && m_pageCount > 0) {
    for (;;) {
      const int code = CollectAnswers();
      if (code == kExpired) {
        PostToMain(WM_HOMEWORK_EXPIRED);
        return;
      }
      if (code == 0 || FrameUtil::ShowConfirm(self, kSaveFailed, "立即重试", "继续退出", 0, 1, 0) != 1) break;
    }
  } else if (m_pageCount > 0 && m_mode != 2 && SaveComposition() == kExpired) {
    PostToMain(WM_HOMEWORK_EXPIRED);
    return;
  }
  if (!m_selectionKey.IsEmpty()) {
    PostToMain(WM_WRITE_TEXT, reinterpret_cast<WPARAM>(new CString(m_paperId)));
    return;
  }
  const CString homeworkId = m_mode == 0 ? m_paperId : CString();
  if (FrameUtil::OpenHomeworkById(homeworkId, false)) return;
  if (FrameUtil::ActivateStudyPlan(homeworkId.str())) return;
  PostToMain(WM_RETURN_TO_MAIN);
}

void CWriteItemFrame::PostToMainWindow(UINT message, WPARAM wParam) { PostToMain(message, wParam); }

void CWriteItemFrame::SubmitCorrection() {
  if (m_mode != 2) return;
  const auto mistake = GetUISharedData(false)->mistake;
  if (mistake && mistake->kind == 0) {
    SaveComposition();
  } else if (CollectAnswers() == kExpired) {
    PostToMain(WM_HOMEWORK_EXPIRED);
    return;
  }
  const CString mistakeId = m_paperId;
  const int code = WriteUtil::RunBehindLoading(FrontOr(GetHWND()), "read-write mistake " + mistakeId + " corrected",
                                               [mistakeId] { return ReadWriteReq::SubmitPaper(2, mistakeId, CString(), 0); });
  if (code < 0) {
    UpdateUISharedData([](RWDataStruct::UISharedData& d) {
      d.submitted = false;
      if (d.mistake) d.mistake->notCorrected = true;
    });
    FrameUtil::ShowWarning(FrontOr(GetHWND()), 0, "网络请求失败，请重试", 3000, 0, 100);
    return;
  }
  UpdateUISharedData([code](RWDataStruct::UISharedData& d) {
    d.submitted = true;
    if (d.mistake) d.mistake->notCorrected = code == 0;
  });
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->followUpMsg = WM_WRITE_FIRST_PAGE;
  PostPageRequest(WM_OPEN_WRITE_ANSWER, std::move(request));
}

void CWriteItemFrame::NextMistake() {
  if (m_mode != 2) return;
  PostToMain(WM_RETURN_TO_MAIN);
  HWND main = VekGlobal::mainWindow.load();
  auto* id = new CString(m_paperId);
  if (main == nullptr || !::PostMessage(main, WM_WRONGBOOK_TEXT, reinterpret_cast<WPARAM>(id), 0)) delete id;
}

void CWriteItemFrame::OnClick(TNotifyUI& msg) {
  const std::string name = msg.pSender->GetName();
  if (name == "BtnSubmitMisEssay" || name == "BtnSubmitMisNoChapter") {
    SubmitCorrection();
  } else if (name == "BtnNextMistake") {
    NextMistake();
  } else if (name == "BtnRevise") {
    OnResultAction();
  } else if (name == "BtnClose") {
    ConfirmExit();
  } else if (name == "BtnPrevItem") {
    PrevQuestion();
  } else if (name == "BtnNextItem") {
    OnNextClicked();
  } else if (name == "BtnNavi") {
    OpenAnswerSheet();
  } else if (name == "BtnMax") {
    ::SendMessage(GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "BtnRestore") {
    ::SendMessage(GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == "BtnPratice") {
    SetPanelState(0);
  } else if (name == "BtnSave") {
    SaveComposition();
    SetPanelState(1);
  } else if (name == "ViewZoom") {
    FrameUtil::ShowWebViewFontConfig(GetHWND(), msg.pSender);
  } else if (name.find("OpDesc") != std::string::npos) {
    OnTopicClicked(msg);
  }
}

LRESULT CWriteItemFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Alt+F4 keeps what the student typed on the page before the client's loop ends.
  if (wParam == SC_CLOSE && OnQuestionPage()) CollectAnswers();
  const bool wasZoomed = ::IsZoomed(GetHWND());
  const LRESULT result = FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
  if (wParam != SC_CLOSE && wasZoomed != static_cast<bool>(::IsZoomed(GetHWND()))) {
    const bool zoomed = ::IsZoomed(GetHWND());
    if (CControlUI* max = m_pm.FindControl("BtnMax")) max->SetVisible(!zoomed);
    if (CControlUI* restore = m_pm.FindControl("BtnRestore")) restore->SetVisible(zoomed);
  }
  return result;
}

LRESULT CWriteItemFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_KEYUP: {
      CControlUI* focus = m_pm.GetFocus();
      if (focus != nullptr && focus->GetName() == "EdPratice") UpdateWordCount();
      bHandled = FALSE;
      return 0;
    }
    case WM_PC_REG:
      OnPageAnswers(reinterpret_cast<char*>(wParam));
      return 0;
    case WM_WRITE_JUMP:
      OnJumpTo(reinterpret_cast<WriteJumpRequest*>(wParam));
      return 0;
    case WM_WRITE_TIME_UP:
      OnAnswerTimeUp();
      return 0;
    case WM_WRITE_FIRST_PAGE:
      m_index = 0;
      ShowPage();
      return 0;
    case WM_APPLY_ZOOM:
      if (m_cef != nullptr) m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", CCommonUtil::GetWebViewFontSize(false));
      return 0;
    default:
      return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}
