// The read-write practice window: its making, the paper it loads, the bottom panel, exit, and
// the routing of clicks and messages to the concerns of write_item_*.cpp.
#include "client/practice/Write/write_item_frame.h"

#include <memory>
#include <string>
#include <vector>

#include "client/core/data_folder.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/db/homework_list.h"
#include "client/practice/Write/write_item_common.h"
#include "client/server/account_switches.h"
#include "client/server/net_check.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace write_item {

// Copies the mode and ids from the shared data when the window is made, loads groups and
// compositions into two lists under one page index, and shows the first page before any modal work
// starts. From then on OnClick and HandleCustomMessage only route: they pass buttons and posted
// messages to the paging, clock, answer, composition and correction methods. Leaving goes through
// ConfirmExit, which saves the current page and posts the next place to the main window, while the
// destructor stores the time used.
HWND FrontOr(HWND self) {
  HWND active = ::GetActiveWindow();
  return active != nullptr && ::IsWindow(active) ? active : self;
}

void ShowLimitReachedModal(const WindowOpeners& openers, HWND owner) {
  // The opener may return no window, in which case nothing is shown and the caller goes on at
  // once.
  if (DuiLib::CWindowWnd* notice = openers.ShowLimitReached(owner)) notice->ShowModal();
}

}  // namespace write_item

void CWriteItemFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                    const JobServices::Requests& requests, WriteSharedData& shared) {
  // The maker holds references, so the openers, requests and shared data must outlive its
  // registration.
  makers.Register("CWriteItemFrame", [&openers, &requests, &shared](const FrameArgs&) {
    auto* frame = new CWriteItemFrame(openers, requests, shared);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CWriteItemFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

CWriteItemFrame::~CWriteItemFrame() {
  // Without a paper id there is no record to write to, and the answer view must not overwrite the
  // time or rows of the practice it shows.
  if (m_paperId.IsEmpty() || m_reviewOnly) return;
  const auto data = m_shared.Current(false);
  if (m_mode == WriteMode::kHomework) {
    // A submitted paper starts its next attempt from zero.
    const int used = data->submitted ? 0 : data->homework ? data->homework->UseTime : 0;
    HomeworkList::SaveUseTime(m_paperId, used, false);
  }
  CReadWriteTable::deleteHandledEx(m_mode != WriteMode::kHomework, m_paperId);
}

void CWriteItemFrame::OnWindowInit(TNotifyUI&) {
  ShowPage();
  // The pending answers and the clock wait until the page is up (the loading window and the
  // notices are modal).
  CMessageWindow::Post(GetHWND(), [this] { AfterFirstPage(); });
}

void CWriteItemFrame::InitWindow() {
  const auto data = m_shared.Current(false);
  // These three are set first because LoadPaper, the title and the destructor choose tables and
  // records by them.
  m_mode = data->mode;
  m_paperId = data->homeworkId;
  m_selectionKey = data->selectionKey;
  AccountSwitches::SetTranslateSwitch(ProgramConfigRecord::DataFolder(m_requests.config),
                                      m_mode == WriteMode::kHomework ? m_paperId : CString(), false);
  // Null when the layout has no such control or it is of another type, which is why uses of m_cef
  // test it.
  m_cef = dynamic_cast<CCefBrowserUI*>(m_pm.FindControl("CefContent"));
  if (CControlUI* edit = m_pm.FindControl("EdPratice")) {
    ApplyThinScrollBar(edit);  // the box's style and its scroll bar's: thin, no arrows
    if (DataFolder::GetTestIniValue("UI", "allow_paste") == "1") edit->SetAttribute("allowpaste", "true");
  }
  // The order matters: the title needs the name LoadPaper finds, and FitLabelWidth further down
  // needs the finished title.
  LoadPaper();
  SetTitleText();
  UpdateLeftTime();
  ControlDisplay::FitLabelWidth(m_pm.FindControl("ItemName"), &m_pm);
  AccountSwitches::ShowTranslateGuideLater(m_hWnd, m_openers);  // once, 500 ms later
}

void CWriteItemFrame::LoadPaper() {
  const auto data = m_shared.Current(false);
  m_groups.clear();
  m_essays.clear();
  CReadWriteTable::getCombs(m_mode != WriteMode::kHomework, m_paperId, m_selectionKey, m_groups);
  if (m_selectionKey.IsEmpty()) {
    if (m_mode == WriteMode::kHomework) {
      EssayTbl::GetHomeworkEssays(m_paperId, m_essays);
    } else {
      EssayTbl::GetExamEssays(m_paperId, m_essays);
    }
  }
  // One index runs over both lists: 3 groups and 2 compositions give 5 pages, 0 to 2 for questions
  // and 3 to 4 for compositions.
  m_pageCount = static_cast<int>(m_groups.size() + m_essays.size());
  if (m_mode == WriteMode::kHomework) {
    m_paperName = data->homework ? CStringUtil::Utf8ToAnsiString(data->homework->Name.GetString()) : CString();
  } else if (m_mode == WriteMode::kOwnPractice) {
    m_paperName = CStringUtil::Utf8ToAnsiString(data->name.GetString());
  }
  // The resume page is an index into both lists, so they must be complete by now.
  m_index = FindResumePage(m_groups, m_essays);
}

void CWriteItemFrame::SetTitleText() {
  SetControlText("ItemName", m_mode == WriteMode::kCorrection ? "错题订正" : m_paperName.str());
}

// Each state settles on a height, a tab and at most one button to show, applied together at the
// end. States and mistake kinds without a branch of their own keep the defaults, height 110 and
// tab 0: a correction of kind 1 does so and shows no button.
void CWriteItemFrame::SetPanelState(PanelState state) {
  CTabLayoutUI* panel = FindTabLayout("TbUnderPannel");
  int height = 110;
  int tab = 0;
  const char* shown = nullptr;
  if (state == PanelState::kWriting) {
    height = 287;
    tab = 1;
    shown = "BtnSave";
  } else if (state == PanelState::kComposition) {
    shown = "BtnPratice";
  } else if (state == PanelState::kCorrection) {
    const auto mistake = m_shared.Current(false)->mistake;
    // A missing mistake record is treated as kind 0, a composition.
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
  } else if (state == PanelState::kCorrectionResult) {
    const auto mistake = m_shared.Current(false)->mistake;
    const int kind = mistake ? mistake->kind : 0;
    if (kind == 0 || kind == 2) {
      height = 64;
      tab = 2;
      const bool notCorrected = mistake && mistake->notCorrected;
      const bool before = mistake && mistake->correctedBefore;
      if (CControlUI* revise = m_pm.FindControl("BtnRevise")) revise->SetVisible(notCorrected);
      // At most one of the two buttons shows: revise while the answer is still wrong, next when it
      // was corrected just now. A mistake already corrected before shows neither.
      if (CControlUI* next = m_pm.FindControl("BtnNextMistake")) next->SetVisible(!notCorrected && !before);
    }
  }
  if (panel != nullptr) {
    panel->SetFixedHeight(height);
    panel->SelectItem(tab);
  }
  // A composition page may have left this button visible, and nothing else in this method hides
  // it.
  if (state == PanelState::kAnswerPage || state == PanelState::kQuestionPage || state == PanelState::kCorrectionResult) {
    if (CControlUI* practice = m_pm.FindControl("BtnPratice")) practice->SetVisible(false);
  }
  if (shown != nullptr) {
    if (CControlUI* button = m_pm.FindControl(shown)) button->SetVisible(true);
  }
}

void CWriteItemFrame::ConfirmExit() {
  HWND self = GetHWND();
  const bool byExam = m_mode != WriteMode::kHomework;
  // A retry only runs both tests again, so the loop ends once the network is up and no answers are
  // pending, or when the student chooses to exit regardless.
  while (!CNetCheck::IsNetworkAvailable(m_requests.network) ||
         CReadWriteTable::hasUnhandledAnswers(byExam, m_paperId, m_selectionKey)) {
    if (m_openers.ShowConfirm(self, write_item::kSaveFailed, "立即重试", "继续退出", 0, 1, 0) != 1) break;
  }
  // Any answer but 1 keeps the window open with nothing changed.
  if (m_openers.ShowConfirm(self, "{g 1}还没完成及交卷，确定退出吗？{/g}", "", "", 0, 1, 0) != 1) return;
  if (OnQuestionPage() && m_pageCount > 0) {
    for (;;) {
      const int code = CollectAnswers();
      if (code == write_item::kExpired) {
        msgpayload::Post<WM_HOMEWORK_EXPIRED>(m_openers.MainWindow());
        return;
      }
      // Each retry collects the page again; declining it goes on with the exit although the
      // answers were not saved.
      if (code == 0 || m_openers.ShowConfirm(self, write_item::kSaveFailed, "立即重试", "继续退出", 0, 1, 0) != 1) break;
    }
  } else if (m_pageCount > 0 && m_mode != WriteMode::kCorrection && SaveComposition() == write_item::kExpired) {
    // Only expiry stops the exit here; another failed save has already warned and keeps its local
    // draft. In correction mode the condition ends before SaveComposition, so leaving stores
    // nothing.
    msgpayload::Post<WM_HOMEWORK_EXPIRED>(m_openers.MainWindow());
    return;
  }
  // A paper opened for a selection goes back to its text, not to the homework or the main tab.
  if (!m_selectionKey.IsEmpty()) {
    msgpayload::Post<WM_WRITE_TEXT>(m_openers.MainWindow(), std::make_unique<CString>(m_paperId));
    return;
  }
  const CString homeworkId = m_mode == WriteMode::kHomework ? m_paperId : CString();
  // The destinations are tried in order, the homework, the study plan, then the main tab, and the
  // first that succeeds ends the exit. Other modes pass an empty id.
  if (m_openers.OpenHomeworkById(homeworkId, false)) return;
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow(), homeworkId.str())) return;
  msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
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
    SetPanelState(PanelState::kWriting);
  } else if (name == "BtnSave") {
    SaveComposition();
    // The panel returns to reading whatever the save returned, since the draft is in the local
    // table either way.
    SetPanelState(PanelState::kComposition);
  } else if (name == "ViewZoom") {
    m_openers.ShowWebViewFontConfig(GetHWND(), msg.pSender);
  } else if (name.find("OpDesc") != std::string::npos) {
    // Topic options carry their topic id in the name, so they are matched by a part of it, after
    // the exact names.
    OnTopicClicked(msg);
  }
}

LRESULT CWriteItemFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Alt+F4 keeps what the student typed on the page before the client's loop ends.
  if (wParam == SC_CLOSE && OnQuestionPage()) CollectAnswers();
  // Taken before the base class acts, so that the comparison below sees whether this command
  // changed the state.
  const bool wasZoomed = ::IsZoomed(GetHWND());
  const LRESULT result = FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
  // After SC_CLOSE the window may already be gone, so its controls are left alone.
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
      // The count only watches the key; leaving it unhandled lets the edit box and the kit still
      // receive it.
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
      // SubmitCorrection names this message as the follow-up of its answer view request, so the
      // view starts at the first page and not at the resume page.
      m_index = 0;
      ShowPage();
      return 0;
    case WM_APPLY_ZOOM:
      // The zoom is read from the settings again, as the message's own parameters are not used.
      if (m_cef != nullptr) m_cef->ExecuteJavaScriptFormat("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_requests.config));
      return 0;
    default:
      return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}
