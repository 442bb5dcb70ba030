// The phonetic-symbol item window: start-up, the item list, the current item, the buttons and
// messages, the exit confirmation, the navigation window and the challenge's completion.
#include "client/core/main_requests.h"
#include "client/core/message_payload.h"
#include "client/practice/symbol/symbol_item_frame.h"

#include <memory>
#include <vector>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/practice/textbook/page_placement.h"
#include "client/scoring/task_resource.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// These helpers accept null, so a layout without one of the controls needs no check at the call.
void Show(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}
void Enable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}
bool Visible(const CControlUI* c) { return c != nullptr && c->IsVisible(); }

}  // namespace

std::atomic<CSymbolItemFrameWnd*> CSymbolItemFrameWnd::s_recording{nullptr};

CSymbolItemFrameWnd::CSymbolItemFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers)
    : CStepItemFrameWnd(services, homeworkTime, run, openers) {
  // Handed over in the body because m_rules is a member of this class and does not exist yet while
  // the base constructor runs.
  UseStrategy(m_rules);
}

CSymbolItemFrameWnd::~CSymbolItemFrameWnd() {
  // A failed compare_exchange_strong writes the value it found into its first argument, so a local
  // copy of this is passed. The slot is cleared only if this window still holds it; another
  // window's registration stays.
  CSymbolItemFrameWnd* self = this;
  s_recording.compare_exchange_strong(self, nullptr);
  if (m_services.scores.StreamScoreOn() && m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy() == 1) lgr::SuspendStreamScore();
}

void CSymbolItemFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                                        RunState& run,
      const WindowOpeners& openers) {
  // The services, homework time, run state and openers are captured by reference and must outlive
  // the registered maker. The frame arguments are positional: 0 the homework id, 1 the pubNo, 2
  // whether the window is opened from learning.
  makers.Register("CSymbolItemFrameWnd", [&services, &homeworkTime, &run, &openers](const FrameArgs& args) {
    auto* wnd = new CSymbolItemFrameWnd(services, homeworkTime, run, openers);
    ItemWindowOpening open;
    open.homeworkId = args.Get<CString>(0);
    open.pubNo = args.Get<CString>(1);
    wnd->SetOpening(open);
    wnd->SetFromLearning(args.Get<bool>(2));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CString CSymbolItemFrameWnd::WindowTitle() { return ProductTexts::Name() + "-音标练习-练习页"; }

// ---- start-up -------------------------------------------------------------------------------------

void CSymbolItemFrameWnd::Init() {
  m_runState.itemWindowKind.SetKind("Symbol");
  // The placeholders are filled before any control is looked up, so that the controls these
  // layouts bring in can be found by BindStepControls and the Find calls below.
  FillPlaceholder(Find("BottomControlPanel"), "Symbol\\SymbolBottomControlPanel");
  FillPlaceholder(Find("UnderBrowserLayout"), "Symbol\\SymbolUnderBrowserLayout");
  BindStepControls();
  // The area under the page holds the video: shown in the page's place while a video plays.
  UseVideoSurface();
  m_startRecordBtn = Find("btnStartRecord");
  m_startToPlayBtn = Find("btnStartToPlay");
  m_naviBtn = Find("btnNavi");
  Show(Find("Symbol_Space"), true);
  m_rules.SetHomeworkExam(CTblOpr::getHomeworkExam(m_open.homeworkId));

  FrameInit();

  Show(m_controls.bannerCollapseBtn, false);
  Show(m_controls.bannerExpandBtn, false);
  if (m_controls.leftBanner != nullptr) {
    m_controls.leftBanner->SetFixedWidth(0);
    m_controls.leftBanner->SetVisible(false);
  }
  BindVideoHost();
  // The wrongbook check fills the candidates on the UI thread while the window lives.
  if (!m_open.wrongbookMode) m_wrongbook.StartCheck(m_alive, m_services.requests);
}

// ---- the item list --------------------------------------------------------------------------------

void CSymbolItemFrameWnd::BuildItemTree() {
  // Rebuilds the selection from the paper's rows. Index 1 is the fallback start: it stays when no
  // row matches the last accessed item, or when nothing was accessed and every item has a score.
  m_sel.index = 1;
  m_sel.count = 0;
  std::vector<PaperItemRow> rows;
  CTblOpr::getPaperItems(m_open.pubNo, rows, 0);
  if (!rows.empty() && m_open.paperName.IsEmpty()) m_open.paperName = rows.front().PaperName;
  const int paperId = rows.empty() ? 0 : rows.front().PaperID;
  m_lastAccessItem = CTblOpr::getLastAccessItem(paperId, m_open.homeworkId);
  m_startChosen = false;
  m_completed.clear();
  PracticeItemInfo* current = nullptr;
  int n = 0;
  for (const PaperItemRow& row : rows) {
    // A row is one step, and neighbouring rows with the same SecID and ItemID form one item. Rows
    // (1,5), (1,5), (1,6) give two items, the first with two steps. An item's rows must therefore
    // arrive next to each other; split up, they would become separate items.
    if (current == nullptr || current->ItemID != row.ItemID || current->SecID != row.SecID) {
      ++n;
      auto* item = new PracticeItemInfo;
      item->Kind = "Symbol";
      item->Number = n;
      item->TreeName.Format("%s_%d", "TreeChild", n);
      // The answer pages are the sections': the item's own section's order names its page (the
      // item's running number is no section id).
      item->AnswerPagePath.Format("%s\\%s\\Answer\\Answer\\answer_%d.html", m_paths.paperRoot.GetString(),
                                  m_open.pubNo.GetString(), CTblOpr::getSectionOrder(row.SecID));
      item->SetID = m_open.pubNo;
      item->ItemPubID = row.ItemPublishID;
      item->SectionName = row.SectionName;
      item->ItemName = CRichTextUtil::ConvertRoleMarkup(row.WordContent, true, false);
      item->Category = row.Category;
      item->PaperID = row.PaperID;
      item->SecID = row.SecID;
      item->ItemID = row.ItemID;
      item->FullScore = row.Control.ItemScoreMax;
      item->SectionTotal = 0;
      item->HomeworkID = m_open.homeworkId;
      double stored = -1.0;
      double maxScore = item->FullScore;
      // A failed lookup and any value below -0.5 both become exactly -1.0, the mark for "no score
      // yet". That makes the equality test below reliable. A stored 0 is a real score and counts
      // as done.
      if (CTblOpr::getItemScore(row.PaperID, row.SecID, row.ItemID, stored, maxScore, m_services.tables.HomeworkTables()) == 0 || stored < -0.5) stored = -1.0;
      if (maxScore > 0) item->FullScore = maxScore;
      item->PointScore = stored;
      item->Score.Score = stored;
      if (stored > -1) m_completed[item->ItemID] = item->ItemID;
      // With no last access, the first unscored item is the start: scores 80, -1, -1 select item
      // 2, and m_startChosen keeps item 3 from replacing it. With a last access, the matching item
      // is selected whatever its score.
      if (m_lastAccessItem == 0 && !m_startChosen && stored == -1.0) {
        m_sel.index = n;
        m_startChosen = true;
      } else if (m_lastAccessItem != 0 && m_lastAccessItem == row.ItemID) {
        m_sel.index = n;
      }
      // Items, step cursors and section texts grow together, so the same position in each belongs
      // to the same item. Adding to one without the others would pair an item with foreign steps.
      m_sel.items.push_back(item);
      m_steps.emplace_back();
      m_sectionTexts.push_back(row.WordContent);
      current = item;
    }
    // Runs for every row, including the first of an item: the cursor just added above is the back
    // one, so the step lands with its own item.
    m_steps.back().Append(row.Control);
  }
  for (ItemCursor& steps : m_steps) steps.Rewind();
  m_sel.count = static_cast<int>(m_sel.items.size());
  m_sel.current = Section(m_sel.index);
  // Cleared first because CompletionCheck returns false whenever the flag is set. Without this,
  // rebuilding a fully scored paper while the flag was still true would record it as incomplete at
  // opening.
  m_completedAtOpen = false;
  m_completedAtOpen = CompletionCheck();
}

bool CSymbolItemFrameWnd::CompletionCheck() const {
  // Only a completion reached since the list was built counts. With 4 of 5 items scored at opening
  // the flag is false, and the fifth entry in m_completed makes this true; with all 5 scored at
  // opening it stays false. An empty list is never complete.
  if (m_completedAtOpen) return false;
  return m_sel.count > 0 && static_cast<int>(m_completed.size()) == m_sel.count;
}

// ---- the current item -----------------------------------------------------------------------------

void CSymbolItemFrameWnd::ShowItemPage() {
  ShowVideoSurface(false);
  if (m_controls.cefContent == nullptr) return;
  m_controls.cefContent->SetVisible(true);
  const ItemCursor* steps = Steps(m_sel.index);
  // Works on a copy, so rewinding it to get the first step's page leaves the item's own cursor
  // where it is. An item without steps shows a default page record.
  ItemCursor first = steps != nullptr ? *steps : ItemCursor();
  const ItemCtrlInfo page = first.IsEmpty() ? ItemCtrlInfo() : first.Rewind();
  ShowStepPage(page);
}

// Switches the window to the item at m_sel.index, which callers set first. The item is saved as
// last accessed, so a later BuildItemTree starts there; then the countdown, player and step state
// of the previous item are cleared before the new page is shown.
void CSymbolItemFrameWnd::RefreshSelectionStatus() {
  FrameRefreshSelection();
  m_sel.current = Section(m_sel.index);
  if (m_sel.current != nullptr) {
    CTblOpr::saveLastAccess(m_sel.current->PaperID, m_sel.current->SecID, m_sel.current->ItemID, m_open.homeworkId);
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  m_countDown.counting = false;
  StopPlayer();
  m_recordStarted = false;
  // This flag also decides what PlayBtn does: set, the press resumes a step; clear, it starts the
  // flow. Clearing it here makes the next press begin the new item instead of resuming the old
  // one.
  m_run.askBeforeExit = false;
  if (ItemCursor* steps = Steps(m_sel.index)) steps->Rewind();
  ShowItemPage();
  StopPlayer();
  ListenMaterial(false);
  ReplayRecording(false);
  ShowListenButtons(false);
  ShowReplayButtons(false);
  SetControlState(kPlay);
  // Posted rather than called, so the automatic start runs after this refresh,
  // AfterSelectionRefresh included, has finished. A window opened from learning does not start by
  // itself; for a homework exam it shows the result instead.
  if (!m_fromLearning) {
    ::PostMessage(m_hWnd, WM_LISTEN_PRESS_PLAY, 0, 0);
  } else if (IsHomeworkExam()) {
    ShowResult(0);
  }
  AfterSelectionRefresh();
}

// Shows the one control that belongs to state n and hides the other controls in the table, then
// sets the status text and the buttons' availability. A state that is not in the table hides them
// all.
void CSymbolItemFrameWnd::SetControlState(int n) {
  struct Row {
    int n;
    CControlUI* control;
  };
  const Row rows[] = {{kPlay, m_playBtn},
                      {kStop, m_stopBtn},
                      {kComplete, m_completeLbl},
                      {kRecordStop, m_controls.recordStopBtn},
                      {kScoring, m_slots.scoreLoadingGif},
                      {kStartRecord, m_startRecordBtn},
                      {kStartToPlay, m_startToPlayBtn}};
  for (const Row& row : rows) Show(row.control, row.n == n);
  Show(m_controls.recordStopGif, false);
  if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(250);
  // These two states return early: they leave the status text alone and enable the volume and
  // navigation buttons, but do not touch the previous and next question buttons.
  if (n == kStartRecord || n == kStartToPlay) {
    Enable(m_controls.volumeBtn, true);
    Enable(m_naviBtn, true);
    return;
  }
  ItemCursor* steps = Steps(m_sel.index);
  // While a step is under way and more follow, the step's own hint replaces the state's text. The
  // return also skips the switch, so the buttons keep their availability between steps; on the
  // last step the switch applies.
  if (m_run.askBeforeExit && steps != nullptr && !steps->IsEmpty() && !steps->IsLast()) {
    SetStatus(steps->GetCurrent().PlayHint);
    return;
  }
  switch (n) {
    case kPlay:
      SetStatus("开始");
      break;
    case kStop: {
      const CString hint = CurrentStep().PlayHint;
      SetStatus(hint.IsEmpty() ? CString("暂停") : hint);
      break;
    }
    case kComplete:
      SetStatus(m_challengeDone || m_sel.index >= m_sel.count ? "练习结束" : "本题结束");
      for (CControlUI* c : {m_controls.volumeBtn, m_prevQuestionBtn, m_nextQuestionBtn, m_naviBtn}) Enable(c, true);
      break;
    case kScoring:
      SetStatus("正在评分中...");
      // Leaving or changing the item is blocked while a score is pending. kComplete enables the
      // same four controls again, so the two lists must stay alike.
      for (CControlUI* c : {m_controls.volumeBtn, m_prevQuestionBtn, m_nextQuestionBtn, m_naviBtn}) Enable(c, false);
      break;
    default:
      break;
  }
}

// ---- buttons --------------------------------------------------------------------------------------

void CSymbolItemFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "NextQuestionItemBtn") {
    StopCurrentStep();
    NextOperFlow();
  } else if (name == "PrevQuestionItemBtn") {
    StopCurrentStep();
    PrevQuestion();
  } else if (name == "PlayBtn") {
    // The stop state is set before the flow is started, so that any state the flow sets itself is
    // not overwritten afterwards.
    SetControlState(kStop);
    if (m_run.askBeforeExit) {
      ResumeStep();
    } else {
      OperFlow();
    }
  } else if (name == "StopBtn") {
    SetControlState(kPlay);
    PauseStep();
  } else if (ClickRecordingButton(name)) {
    // The recording's early stop, the material and the replay.
  } else if (name == "Common_CloseBtn") {
    // From learning, the window closes without a confirmation and returns to the navigation
    // window, which is not recreated. Otherwise ConfirmExit decides whether and where to go.
    if (m_fromLearning) {
      auto request = std::make_unique<MainWndMsgParam>();
      request->id = m_open.pubNo;
      request->name = m_open.homeworkId;
      request->recreate = false;
      request->closeCurrent = true;
      msgpayload::Post<WM_OPEN_SYMBOL_NAVI>(m_openers.MainWindow(), std::move(request), m_fromLearning ? 1 : 0);
    } else {
      ConfirmExit();
    }
  } else if (name == "CheckHistoryScoreDescBtn" || name == "CheckHistoryScoreBtn" || name == "HistoryScoreBtn") {
    StopCurrentStep();
    ShowReturnButtons(true);
    ShowResult(0);
  } else if (name == "btnStartRecord" || name == "btnStartToPlay") {
    NextOperFlow();
  } else if (name.CompareNoCase("btnNavi") == 0) {
    if (m_challengeDone) {
      OpenCompletedCard();
    } else {
      OpenNavigation();
    }
  } else if (name == "NextItemBtn" || name == "PrevItemBtn") {
    m_sel.index += name == "NextItemBtn" ? 1 : -1;
    // Stepping back from item 1 gives 0 and is clamped to 1, so the first item is refreshed and
    // starts over.
    if (m_sel.index < 1) m_sel.index = 1;
    // Stepping past the end, say to 6 of 5, puts the index back to 5 without refreshing the item.
    // The completed card opens if the challenge is done, the navigation window if not.
    if (m_sel.index > m_sel.count) {
      m_sel.index = m_sel.count;
      if (m_challengeDone) {
        OpenCompletedCard();
      } else {
        OpenNavigation();
      }
    } else {
      m_sel.current = Section(m_sel.index);
      RefreshSelectionStatus();
    }
  } else {
    // Other names go straight to CCommonFrameWnd, not to CStepItemFrameWnd.
    CCommonFrameWnd::OnClick(msg);
  }
}

void CSymbolItemFrameWnd::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name.Find("TreeChild") < 0) return;
  // Reads the number from the names BuildItemTree gives: "TreeChild_12" selects item 12. A name
  // without an underscore or digits after it gives 0 and is rejected by the range check.
  const int underscore = name.ReverseFind('_');
  const int n = underscore < 0 ? 0 : std::atoi(name.Mid(underscore + 1).GetString());
  if (n < 1 || n > m_sel.count) return;
  m_sel.index = n;
  m_sel.current = Section(n);
  RefreshSelectionStatus();
}

// ---- messages -------------------------------------------------------------------------------------

LRESULT CSymbolItemFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Only places the window; the message still reaches the base through the default case below.
  if (uMsg == WM_SHOWWINDOW && wParam != FALSE) {
    PagePlacement::CentreOnMainWindowWhenAtItsCorner(m_hWnd, m_openers.MainWindow());
  }
  switch (uMsg) {
    case WM_MEDIA_END:
      OnMediaEnd();
      break;
    case WM_MIC_LEVEL:
      // Returns the recorder handler's own result and leaves bHandled to it, unlike the cases that
      // break and are marked handled at the end.
      return OnRecordLevel(uMsg, wParam, lParam, bHandled);
    case WM_RECORD_COMMAND:
      PlayPageRequest(wParam, lParam, "symbol page audio");
      break;
    case WM_LISTEN_PRESS_PLAY: {
      // Builds a click on the play button, so the automatic start takes the same path through
      // OnClick as a press by the student.
      TNotifyUI click;
      click.sType = DUI_MSGTYPE_CLICK;
      click.pSender = m_playBtn;
      if (m_playBtn != nullptr) OnClick(click);
      break;
    }
    case WM_SYMBOL_NAVI_PICK:
      OnNavigationPick(wParam);
      break;
    case WM_SYMBOL_CHALLENGE_DONE:
      OnChallengeComplete();
      break;
    case WM_FOLLOW_UP_LEAVE_AS_IS:
      ConfirmExit();
      break;
    case WM_CHOICE_SCORED:
      // The base counts the answers and hands the ticked choices back to the page first.
      CStepItemFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
      OnChoicesScored();
      break;
    default:
      return CStepItemFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
  bHandled = TRUE;
  return 1;
}

LRESULT CSymbolItemFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return CStepItemFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
}

void CSymbolItemFrameWnd::OnNavigationPick(WPARAM wParam) {
  // The record is freed on every path, also when the item is not in the list.
  std::unique_ptr<NaviPick> pick(reinterpret_cast<NaviPick*>(wParam));
  if (!pick) return;
  int position = -1;
  for (size_t i = 0; i < m_sel.items.size(); ++i) {
    // Both ids must match, as ItemID is compared within its section.
    if (m_sel.items[i]->SecID == pick->secId && m_sel.items[i]->ItemID == pick->itemId) {
      position = static_cast<int>(i);
      break;
    }
  }
  if (position < 0) return;
  // Picking the item already open resumes it where OpenNavigation paused it; a refresh would
  // rewind it to its first step.
  if (m_sel.items[static_cast<size_t>(position)] == m_sel.current) {
    ResumeStep();
    return;
  }
  // The list position counts from 0 and the index from 1: position 2 becomes index 3.
  m_sel.index = position + 1;
  m_sel.current = m_sel.items[static_cast<size_t>(position)];
  RefreshSelectionStatus();
}

void CSymbolItemFrameWnd::OpenNavigation() {
  PauseStep();
  // A visible stop button means the step was running. It is swapped for the play button to match
  // the pause, so that the student can go on after returning.
  if (Visible(m_stopBtn)) SetControlState(kPlay);
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = m_open.pubNo;
  request->name = m_open.homeworkId;
  request->recreate = true;
  msgpayload::Post<WM_OPEN_SYMBOL_NAVI>(m_openers.MainWindow(), std::move(request), m_fromLearning ? 1 : 0);
}

void CSymbolItemFrameWnd::ConfirmExit() {
  // The visible scoring animation is the sign that a score is pending; the exit is refused until
  // it is gone.
  if (Visible(m_slots.scoreLoadingGif)) {
    m_openers.ShowWarning(m_hWnd, 1, "评分中, 请稍候", 2000, 300, 100);
    return;
  }
  bool missing = false;
  // A score of 0 counts as done and -1 as missing. A single missing item is enough to ask for
  // confirmation; with all items scored the window leaves without a question.
  for (const PracticeItemInfo* item : m_sel.items) missing = missing || !(item->PointScore > -1);
  if (missing && m_openers.ShowConfirm(m_hWnd, "{g 1}再坚持一下就能完成挑战，确定退出吗？{/g}", "", "", 0, 0, 0) != 1) return;
  // Recording stops only once the exit is settled; a student who declines keeps the recording
  // running.
  m_media.recorder.StopRecord();
  // An empty id or "0" means practice without homework: this window closes and the learning page
  // opens for the same paper.
  if (m_open.homeworkId.IsEmpty() || m_open.homeworkId == "0") {
    auto request = std::make_unique<MainWndMsgParam>();
    request->id = m_open.pubNo;
    request->subId = m_open.paperName;
    request->name = m_open.homeworkId;
    request->recreate = true;
    request->closeCurrent = true;
    msgpayload::Post<WM_OPEN_SYMBOL_LEARN>(m_openers.MainWindow(), std::move(request), 0);
    return;
  }
  // With homework, the targets are tried in order and the first that succeeds ends the exit: the
  // homework itself, then the study plan, then the main window's return message.
  if (m_openers.OpenHomeworkById(m_open.homeworkId, false)) return;
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow())) return;
  HWND main = m_openers.MainWindow();
  if (main != nullptr) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
}

// ---- the challenge's completion -------------------------------------------------------------------

void CSymbolItemFrameWnd::OnChallengeComplete() {
  // The last result stays for the student to read (a wrong choice's right answer, a reading's
  // words); the card comes when they ask for it.
  StopCurrentStep();
  // From here on btnNavi, and NextItemBtn past the last item, open the completed card instead of
  // the plain navigation window.
  m_challengeDone = true;
  SetStatus("练习结束");
  for (CControlUI* c : {m_slots.nextBtn, m_naviBtn, m_controls.volumeBtn}) Enable(c, true);
}

void CSymbolItemFrameWnd::OpenCompletedCard() {
  PauseStep();
  // False for a paper that was already complete when the list was built, so option1 tells a
  // completion reached now from a repeat.
  const bool complete = CompletionCheck();
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = m_open.pubNo;
  request->name = m_open.homeworkId;
  request->recreate = true;
  // Unlike OpenNavigation, this request carries the wrongbook candidates and sets useIdList, even
  // if the list is empty.
  request->idList = m_wrongbook.Candidates();
  request->useIdList = true;
  request->option1 = complete;
  msgpayload::Post<WM_OPEN_SYMBOL_NAVI>(m_openers.MainWindow(), std::move(request), m_fromLearning ? 1 : 0);
  CString sound;
  sound.Format("%s\\common\\material\\%s", m_paths.appDir.GetString(), "finish.mp3");
  StopPlayer();
  // A non-zero result means the sound opened. If it does not, the card still appears, as its
  // request has already been posted.
  if (m_media.player->Open(sound) != 0) {
    m_media.materialPlaying = true;
    m_media.player->Play(VoiceSpeed());
  }
}
