// The listening item window: start-up, the step control state, the clicks, the messages and the
// choice answers.
#include "client/exam/listen_item_frame.h"

#include <memory>

#include "client/core/choose_scores.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// Sits just below zero so that a score of 0 counts as scored: ItemLocked and Redo test PointScore
// > kListenPresent, which 0 passes and -1 does not.
constexpr double kListenPresent = -0.00001;

// A null control is skipped, so callers can pass a looked-up control without testing it first.
void ListenShow(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

void ListenEnable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}

// A missing control counts as hidden, so the click branches that ask for it are not taken.
bool ListenVisible(const CControlUI* c) { return c != nullptr && c->IsVisible(); }

// The order must match the StepControl enum, because ShowStepControls uses the enum value as the
// index: kReplayMedia is 7 and entry 7 is "btnReplayMedia". Moving a name here without moving its
// enum value shows the wrong control.
constexpr const char* kStepControlNames[13] = {
    "PlayBtn",        "StopBtn",      "CompleteLbl",   "RecordStopBtn",  "ScoreLoadingGif",
    "RecordStopGif",  "btnRePratice", "btnReplayMedia", "btnGoOnMedia",  "btnPauseMedia",
    "btnStartRecord", "btnStartToPlay", "btnRePraticeForSR"};

}  // namespace

// One target shared by all windows of this class; it is atomic because the recorder's callback
// runs on its own thread while windows come and go.
std::atomic<HWND> CListenItemFrameWnd::s_levelTarget{nullptr};

CListenItemFrameWnd::CListenItemFrameWnd(const JobServices& services, const ProgramConfigRecord& config,
                                         CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers)
    : CStepItemFrameWnd(services, homeworkTime, run, openers), m_config(config) {
  // m_rules is a member of this class and is built after the base, so it is handed over in the
  // body and not through the base constructor.
  UseStrategy(m_rules);
}

CListenItemFrameWnd::~CListenItemFrameWnd() {
  // A stream scoring task of this window still running is suspended.
  if (m_services.scores.StreamScoreOn() && m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
  // The recorder's level no longer reaches this window's handle.
  HWND started = m_levelHwnd;
  // The target is cleared just when it still holds this window's handle; if another window has
  // started a recording since, its handle stays. The local copy takes the value a failed exchange
  // writes back.
  if (started != nullptr) s_levelTarget.compare_exchange_strong(started, nullptr);
}

CListenItemFrameWnd::OpenRequest CListenItemFrameWnd::RequestOf(const FrameArgs& args) {
  OpenRequest r;
  r.paperId = args.Get<CString>(0);
  r.homeworkId = args.Get<CString>(1);
  r.caption = args.Get<CString>(2);
  r.mistakeId = args.Get<CString>(3);
  r.sim = args.Get<bool>(4);
  r.sim5 = args.Get<bool>(5);
  // Argument 6, the number, is not used by this window, so the index jumps from 5 to 7.
  r.sectionType = args.Get<int>(7);
  return r;
}

void CListenItemFrameWnd::SetOpenRequest(const OpenRequest& request) {
  m_open.pubNo = request.paperId;
  m_openArg = request.caption;
  // An empty id is stored as "0", so the homework checks and the score posts get "0" and not an
  // empty text.
  m_open.homeworkId = request.homeworkId.IsEmpty() ? CString("0") : request.homeworkId;
  m_open.followUpId = request.mistakeId;
  // Mode 5 implies the simulation mode: with sim false and sim5 true, m_sim still becomes true and
  // both wrong-book flags below are set. Code that tests m_sim therefore covers both modes.
  m_sim = request.sim || request.sim5;
  m_sim5 = request.sim5;
  // Opening modes 4 and 5 are the wrong-book correction (5 its detail view) of the item window.
  m_open.wrongbookMode = m_sim;
  m_open.wrongbookDetail = m_sim5;
  m_sectionType = request.sectionType;
}

void CListenItemFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services,
                                        const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers) {
  makers.Register("CListenItemFrameWnd", [&services, &config, &homeworkTime, &run, &openers](const FrameArgs& args) {
    auto* wnd = new CListenItemFrameWnd(services, config, homeworkTime, run, openers);
    // The request must be in place before the frame is handed out, since Init reads the paper
    // number, the caption and the simulation flags from it.
    wnd->SetOpenRequest(RequestOf(args));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CString CListenItemFrameWnd::WindowTitle() { return ProductTexts::Name() + "-听说同步"; }

int CListenItemFrameWnd::ViewSerial(int number) const {
  if (number < 1 || number > static_cast<int>(m_extras.size())) return 0;
  return m_extras[static_cast<size_t>(number - 1)].viewSerial;
}

void CListenItemFrameWnd::Later(DWORD delayMs, std::function<void()> fn) {
  // The closure holds a weak pointer, so it does not prolong the flag's life. Once the window is
  // gone, or the flag has turned false, fn is dropped, which is what lets callers capture this.
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::PostDelayed(m_hWnd, delayMs, [alive, fn = std::move(fn)] {
    if (alive.expired() || !*alive.lock()) return;
    fn();
  });
}

// ---- start-up -------------------------------------------------------------------------------------

void CListenItemFrameWnd::Init() {
  VEK_LOG(LOG_DEBUG, "CListenItemFrameWnd::Init >>>");
  // The item tree lives in the left banner.
  InitStepLayout("Listen", 2);
  for (int i = 0; i < 13; ++i) m_stepControls[i] = Find(kStepControlNames[i]);
  m_treeNavi = dynamic_cast<CTreeNaviUI*>(Find("TreeNavi"));
  ApplyThinScrollBar(m_treeNavi);

  FrameInit();

  // The caption: the open request's text in the simulation modes, else unit and paper name.
  CString caption = m_openArg;
  // With unit "Unit 3" and paper "Test A" the caption is "Unit 3 - Test A"; without a unit it is
  // "Test A". An empty paper name falls back to the opener's text.
  if (!m_sim) {
    ResourceDetailRow detail;
    CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, "", false, "");
    const CString unit = detail.UnitName;
    const CString name = detail.PaperName.IsEmpty() ? m_openArg : detail.PaperName;
    if (!unit.IsEmpty()) {
      caption.Format("%s - %s", unit.GetString(), name.GetString());
    } else {
      caption = name;
    }
  }
  // The pair goes first so that it becomes one space; replacing "\n" and "\r" singly from the
  // start would turn "a\r\nb" into a text with two spaces.
  caption.Replace("\r\n", " ");
  caption.Replace("\n", " ");
  caption.Replace("\r", " ");
  if (m_controls.itemName != nullptr) {
    m_controls.itemName->SetText(caption.GetString());
    m_controls.itemName->SetFixedWidth(400);
  }
  BindVideoHost();
  m_runState.itemWindowKind.SetKind("Listen");
  ListenShow(m_controls.selectIdxTxt, false);
  // Outside the simulation modes the wrongbook says which entities of the paper are not open
  // mistakes (on the pool; the list comes back to the candidate entities).
  if (!m_sim && !m_sim5) m_wrongbook.StartCheck(m_alive, m_services.requests);
  if (m_sim || m_sim5) {
    if (m_controls.bannerCollapseBtn != nullptr) {
      TNotifyUI fold;
      fold.sType = DUI_MSGTYPE_CLICK;
      fold.pSender = m_controls.bannerCollapseBtn;
      // The made-up click goes straight to the base handler, past this class's OnClick, to fold
      // the banner. Both buttons are hidden afterwards, which leaves the student no button to
      // bring it back.
      CCommonFrameWnd::OnClick(fold);
    }
    ListenShow(m_controls.bannerCollapseBtn, false);
    ListenShow(m_controls.bannerExpandBtn, false);
  }
  VEK_LOG(LOG_DEBUG, "CListenItemFrameWnd::Init End >>>");
}

// ---- the step control state -----------------------------------------------------------------------

void CListenItemFrameWnd::ShowStepControls(int index) {
  // At most one control is left visible. kStepNone (13) equals no index of the loop and so hides
  // them all.
  for (int i = 0; i < 13; ++i) ListenShow(m_stepControls[i], i == index);
  if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(200);
  switch (index) {
    // These two states leave the status line as it is, so a text set by the caller stays.
    case kStartToPlay:
    case kStartRecord:
      ListenEnable(m_controls.volumeBtn, true);
      return;
    case kPauseMedia:
      SetStatus("暂停");
      ListenEnable(m_controls.volumeBtn, true);
      return;
    case kGoOnMedia:
      SetStatus("继续");
      ListenEnable(m_controls.volumeBtn, true);
      return;
    case kReplayMedia:
      SetStatus("重播");
      ListenEnable(m_controls.volumeBtn, true);
      return;
    case kRePractice:
      SetStatus("重新练习");
      ListenEnable(m_controls.volumeBtn, true);
      return;
    case kRePracticeForSR:
      SetStatus("");
      ListenEnable(m_controls.volumeBtn, true);
      return;
    default:
      break;
  }
  ItemCursor* steps = Steps(m_sel.index);
  // In the middle of an item the step's own hint takes the place of the fixed texts below, and the
  // return also skips the button changes there. On the last step the fixed texts apply again.
  if (m_stepping && steps != nullptr && !steps->IsEmpty() && !steps->IsLast()) {
    SetStatus(steps->GetCurrent().PlayHint);
    return;
  }
  switch (index) {
    case kPlay:
      SetStatus("开始");
      break;
    case kStop:
      SetStatus("暂停");
      break;
    case kComplete:
      SetStatus("练习结束");
      ListenEnable(m_controls.volumeBtn, true);
      ListenEnable(m_prevQuestionBtn, true);
      ListenEnable(m_nextQuestionBtn, true);
      break;
    // The question buttons are locked while scores are awaited; within this method kComplete is
    // the one state that enables them again, while the volume button also comes back with the
    // media states.
    case kScoreLoading:
      SetStatus("正在评分中...");
      ListenEnable(m_controls.volumeBtn, false);
      ListenEnable(m_prevQuestionBtn, false);
      ListenEnable(m_nextQuestionBtn, false);
      break;
    default:
      break;
  }
}

void CListenItemFrameWnd::ShowNavButtons(bool showNextItem, bool showQuestionNav) {
  ListenShow(m_slots.nextBtn, showNextItem);
  ListenShow(m_slots.prevBtn, false);
  ListenShow(m_nextQuestionBtn, showQuestionNav);
  ListenShow(m_prevQuestionBtn, showQuestionNav);
}

// ---- clicks ---------------------------------------------------------------------------------------

bool CListenItemFrameWnd::ItemLocked() const {
  // The same two tests as in Redo, without the warnings. With no item selected the overtime lock
  // can still answer true.
  if (m_sel.current != nullptr && CTblOpr::getHomeworkExam(m_open.homeworkId) &&
      m_sel.current->PointScore > kListenPresent) {
    return true;
  }
  return HasHomework() && HomeworkList::IsOvertimeLocked(m_open.homeworkId);
}

bool CListenItemFrameWnd::Redo() {
  if (m_sel.current != nullptr && CTblOpr::getHomeworkExam(m_open.homeworkId) &&
      m_sel.current->PointScore > kListenPresent) {
    m_openers.ShowWarning(m_hWnd, 0, "不可重复练习哦", 3000, 0, 100);
    return false;
  }
  if (HasHomework() && HomeworkList::IsOvertimeLocked(m_open.homeworkId)) {
    m_openers.ShowWarning(m_hWnd, 0, "作业已经补交, 不可重复练习", 3000, 0, 100);
    return false;
  }
  // Reached after both refusals, so a refused redo leaves the item and its result untouched.
  RefreshSelectionStatus();
  return true;
}

void CListenItemFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "NextQuestionItemBtn") {
    // The step being left is stopped before the move, so that its media does not run on under the
    // next one.
    StopPlayback();
    NextStep();
  } else if (name == "PrevQuestionItemBtn") {
    StopPlayback();
    PrevQuestion();
  } else if (name == "PlayBtn") {
    ShowStepControls(kStop);
    // While a step is under way the button continues it: a paused player resumes and a running
    // count-down gets its one-second timer back. Otherwise the current step is played from its
    // start.
    if (m_stepping) {
      if (m_media.player && m_media.player->IsPaused()) m_media.player->Resume(VoiceSpeed());
      if (m_countDown.counting) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      // Set again because ShowStepControls(kStop) writes the pause text when the current step is
      // the last one.
      SetStatus(CurrentStep().PlayHint);
    } else {
      PlayCurrentStep();
    }
  } else if (name == "StopBtn") {
    ShowStepControls(kPlay);
    PauseStep();
  } else if (name == "RecordStopBtn") {
    // The recorder stops first, so nothing more is captured while the player is stopped and
    // NextStep takes over.
    m_media.recorder.StopRecord();
    StopPlayer();
    StopPlayback();
    NextStep();
  } else if (name == "ListenBtn" || (name == "ListenDescBtn" && ListenVisible(m_slots.listenBtn))) {
    // The description label shares its name between two actions, told apart by what is visible:
    // with the listen button showing it starts the material, with the listen picture showing it
    // stops it. The start test comes first and wins if both show.
    PlayMaterial(true);
  } else if (name == "ReplayBtn" || (name == "ReplayDescBtn" && ListenVisible(m_slots.replayBtn))) {
    PlayRecording(1);
  } else if (name == "ListenDescBtn" && ListenVisible(m_listenGif)) {
    PlayMaterial(false);
  } else if (name == "ReplayDescBtn" && ListenVisible(m_replayGif)) {
    PlayRecording(0);
  } else if (name == "Common_CloseBtn") {
    // Saved before the click goes on to the base handler at the end.
    SaveLastAccess();
  } else if (name == "CheckHistoryScoreDescBtn" || name == "CheckHistoryScoreBtn" || name == "HistoryScoreBtn") {
    StopPlayback();
    SetReturnButtons(true);
    ShowResult(0);
    return;  // the base would show the result view a second time
  } else if (name == "btnRePratice" || name == "btnRePraticeForSR") {
    // A refused redo ends the click here; an accepted one still reaches the base handler.
    if (!Redo()) return;
  } else if (name == "btnReplayMedia") {
    // Kind 0 is opened afresh from its file, with the old media released first; for other kinds
    // just the media mode and the control change.
    if (m_stepMedia.kind == 0) {
      StopPlayer();
      if (m_media.player) m_media.player->Release();
      m_mediaFlagB = true;
      CString path;
      if (m_paperReader) {
        m_paperReader->GetMaterialPath(m_sel.index, path);
      } else {
        path = StepPaths(m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir).GetMaterialPath(m_stepMedia.name);
      }
      // Open returns 0 on failure; that case, an empty path and a missing player all end in the
      // log line.
      if (m_media.player && !path.IsEmpty() && m_media.player->Open(path) != 0) {
        m_media.player->Play(VoiceSpeed());
      } else {
        VEK_LOG(LOG_WARNING, "Listen item %d: its step media [%s] does not open", m_sel.index, path.GetString());
      }
    }
    SetMediaMode(4);
    ShowStepControls(kPauseMedia);
  } else if (name == "btnGoOnMedia") {
    if (m_media.player) m_media.player->Resume(2);
    ShowStepControls(kPauseMedia);
  } else if (name == "btnPauseMedia") {
    if (m_media.player) m_media.player->Pause();
    ShowStepControls(kGoOnMedia);
  } else if (name == "btnStartRecord" || name == "btnStartToPlay") {
    NextStep();
  }
  CCommonFrameWnd::OnClick(msg);
}

void CListenItemFrameWnd::PressIfShown(CControlUI* button) {
  // The press goes through Notify like a real click, and a hidden or disabled button ignores it.
  // After a replay press OnClick shows kPauseMedia, which hides "btnReplayMedia", so a second
  // replay message does nothing.
  if (button == nullptr || !button->IsVisible() || !button->IsEnabled()) return;
  TNotifyUI msg;
  msg.sType = DUI_MSGTYPE_CLICK;
  msg.pSender = button;
  Notify(msg);
}

// ---- messages -------------------------------------------------------------------------------------

LRESULT CListenItemFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_MEDIA_END:
      OnMediaEnded();
      bHandled = TRUE;
      return 1;
    case WM_SPECIAL_CHOICES_SCORED:
      // A score that arrives when no wait is running is swallowed without effect. lParam is the
      // ShowResult mode.
      if (m_wait.Waiting()) ShowResult(static_cast<int>(lParam));
      bHandled = TRUE;
      return 1;
    case WM_RECORD_COMMAND:
      OnRecordCommand(wParam, lParam);
      bHandled = TRUE;
      return 1;
    // Marked as handled with no action, so the base class does not get this message.
    case WM_USER_SUBMIT:
      bHandled = TRUE;
      return 1;
    case WM_LISTEN_CHOICES_SCORED: {
      // The message carries ownership of a heap bool, which may be null. It is freed when this
      // case ends, so OnChooseReturned must not keep the pointer.
      std::unique_ptr<bool> right(reinterpret_cast<bool*>(wParam));
      OnChooseReturned(right.get());
      bHandled = TRUE;
      return 1;
    }
    case WM_MIC_LEVEL:
      // The recording's level: the blinking picture while a voice is heard, the stop button
      // (which submits the recording) in silence.
      return OnRecordLevel(uMsg, wParam, lParam, bHandled);
    case WM_LISTEN_PRESS_PLAY:
      PressIfShown(m_playBtn);
      bHandled = TRUE;
      return 1;
    case WM_LISTEN_PRESS_REPLAY:
      PressIfShown(m_stepControls[kReplayMedia]);
      bHandled = TRUE;
      return 1;
    default:
      return CStepItemFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}

LRESULT CListenItemFrameWnd::OnGetChooseDetail(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  const CString answer = msgpayload::TakeText<WM_CHOICE_ANSWER>(wParam);
  VEK_LOG(LOG_DEBUG, "OnGetChooseDetail choose=%s", answer.GetString());
  const int itemId = m_sel.current != nullptr ? m_sel.current->ItemID : 0;
  // With no item selected the id sent is 0. The loading window opened below stays up until
  // OnChooseReturned posts its close.
  ChooseScores::PostUpdateChoose(itemId, answer, m_open.pubNo, m_open.homeworkId, static_cast<int>(lParam),
                                m_open.followUpId, m_services);
  // The loading window runs its own loop: open it once this message has been answered.
  Later(0, [this] { m_openers.ShowLoading(m_hWnd, 0, 0); });
  bHandled = TRUE;
  return 1;
}

void CListenItemFrameWnd::OnChooseReturned(const bool* right) {
  // Comes before the null test, so that a scoring without an answer does not leave the loading
  // window open.
  m_openers.PostCloseLoading(0);
  if (right == nullptr) return;
  StopPlayback();
  // True means go on. False means the uploads did not finish and the item has already been shown
  // again, so no sound, tree state or result may follow.
  if (!ShowScoreFailed(m_open.homeworkId)) return;
  PlayAnswerSound(*right);
  if (m_sel.current != nullptr) SetTreeNodeState(m_sel.current->TreeName, *right ? 1 : 2);
  ShowResult(1);
  // A right answer moves on by timer after a second. A wrong one does so just in the
  // "check_answers" category; otherwise the result stays on screen.
  if (!*right && (m_sel.current == nullptr || m_sel.current->Category != "check_answers")) return;
  ::SetTimer(m_hWnd, kTimerNextItem, 1000, nullptr);
}
