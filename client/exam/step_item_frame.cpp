// The step-playing item windows' shared part: sections and steps, the page, the status line,
// material paths and the media player, the bottom panel, the count-down, the timers, listening
// and replaying, the page's recordings and the section's scores in the page.
#include "client/exam/step_item_frame.h"

#include <memory>
#include <string>

#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/record_files.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/video_frame.h"
#include "client/db/paper_items.h"
#include "client/db/parse_paper.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/exam/essay_view.h"
#include "client/exam/item_window_opening.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/loading_thread.h"
#include "client/exam/step_scripts.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_v2_reader.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/frame_makers.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

// A control that the layout does not have is null and is skipped, so callers pass what Find gave
// them without a check.
void Show(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

bool Visible(const CControlUI* c) { return c != nullptr && c->IsVisible(); }

void Enable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}

}  // namespace

// Section numbers count from 1: with three sections, 1 to 3 give items 0 to 2, while 0 and 4 give
// null. The section stays in the list's hands.
PracticeItemInfo* CStepItemFrameWnd::Section(int number) const {
  if (number < 1 || number > static_cast<int>(m_sel.items.size())) return nullptr;
  return m_sel.items[static_cast<size_t>(number - 1)];
}

// Numbered as in Section. The pointer leads into m_steps itself, so moving the cursor through it
// moves the section's run, and it must not be kept across a change of that vector.
ItemCursor* CStepItemFrameWnd::Steps(int number) {
  if (number < 1 || number > static_cast<int>(m_steps.size())) return nullptr;
  return &m_steps[static_cast<size_t>(number - 1)];
}

// Returns a copy, so it stays valid when the cursor moves on. Without a section or steps it is a
// blank step, whose empty PlayType matches none of the types the callers compare.
ItemCtrlInfo CStepItemFrameWnd::CurrentStep() const {
  if (m_sel.index < 1 || m_sel.index > static_cast<int>(m_steps.size())) return ItemCtrlInfo();
  const ItemCursor& steps = m_steps[static_cast<size_t>(m_sel.index - 1)];
  return steps.IsEmpty() ? ItemCtrlInfo() : steps.GetCurrent();
}

// Counts from 0, unlike the section number; -1 means that no section with steps is chosen.
int CStepItemFrameWnd::StepIndex() const {
  if (m_sel.index < 1 || m_sel.index > static_cast<int>(m_steps.size())) return -1;
  return m_steps[static_cast<size_t>(m_sel.index - 1)].Index();
}

CString CStepItemFrameWnd::StatusText() {
  return m_statusTxt != nullptr ? CString(m_statusTxt->GetText().c_str()) : CString();
}

void CStepItemFrameWnd::SetStatus(const CString& text) {
  if (m_statusTxt != nullptr) m_statusTxt->SetText(text.GetString());
}

void CStepItemFrameWnd::LoadPage(const CString& url) {
  // Cleared before the load, so that the previous page's readiness is not taken for the new one's.
  m_pageReady = false;
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) {
    std::weak_ptr<bool> alive = m_alive;
    page->LoadUrl(url, [this, alive] {
      // The page may call back after the window is gone, so the flag shared through m_alive is
      // looked at before any member is touched.
      if (!alive.expired() && *alive.lock()) m_pageReady = true;
    });
  }
}

void CStepItemFrameWnd::RunPageScript(const CString& script) {
  if (script.IsEmpty()) return;
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) page->ExecuteJavaScript(script.GetString());
}

CString CStepItemFrameWnd::MediaPathOf(const ItemCtrlInfo& step) {
  return StepMediaPath(m_paperReader.get(), m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir, step);
}

CString CStepItemFrameWnd::SectionMaterial(const PracticeItemInfo& section) {
  CString pubNo;
  CTblOpr::getPubNoBySec(section.SecID, pubNo);
  return MaterialOfPubNo(pubNo);
}

CString CStepItemFrameWnd::MaterialOfPubNo(const CString& pubNo) {
  if (pubNo.IsEmpty()) return "";
  // With a paper reader its answer is final: a file it does not find gives an empty path, and the
  // material folders are not searched.
  if (m_paperReader) {
    CString path;
    return m_paperReader->GetMediaFile(pubNo, path) ? path : CString();
  }
  return FindMaterialMedia(m_open.pubNo, pubNo);
}

void CStepItemFrameWnd::StopPlayer() {
  // A paused player still holds its file, so it is stopped and released just like a playing one.
  if (m_media.player && (m_media.player->IsPlaying() || m_media.player->IsPaused())) {
    m_media.player->Stop();
    m_media.player->Release();
  }
}

void CStepItemFrameWnd::RestoreWordAudioImage() {
  if (!m_media.wordAudioPlaying) return;
  // GetMediaPath gives the name the page sent, stored by PlayPageAudio, and not the path of the
  // file played; the page needs it to find the picture to change back.
  RunPageScript(CString(("changeImgsrc(" + ScriptStringLiteral(m_media.player->GetMediaPath()) + ")").c_str()));
  m_media.wordAudioPlaying = false;
}

// Speed 2 stands in while there is no volume window to ask.
int CStepItemFrameWnd::VoiceSpeed() const { return VolumeWindow() != nullptr ? VolumeWindow()->GetVoiceSpeed() : 2; }

DuiLib::CControlUI* CStepItemFrameWnd::FindIn(DuiLib::CControlUI* root, const char* name) {
  if (root == nullptr) return nullptr;
  struct Finder {
    static DuiLib::CControlUI* ByName(DuiLib::CControlUI* c, LPVOID data) {
      return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
    }
  };
  // The cast only fits the name to the callback's untyped parameter; ByName reads it and does not
  // write.
  return root->FindControl(Finder::ByName, const_cast<char*>(name), DuiLib::UIFIND_ALL);
}

CString CStepItemFrameWnd::ScoreText(double value) {
  CString text;
  // The small addition lifts values that binary storage puts just under a half: 2.675 is held as
  // 2.67499..., which would print as 2.67, and with it prints as 2.68.
  text.Format("%.2lf", value + 0.00001);
  return CStringUtil::TrimTrailingZeros(text);
}

ItemWindowOpening CStepItemFrameWnd::OpeningOf(const FrameArgs& args) {
  const CString homework = args.Get<CString>(2);
  ItemWindowOpening open;
  open.paperName = args.Get<CString>(0);
  open.pubNo = args.Get<CString>(1);
  // An opening without homework carries "0", so the later queries by homework id do not get an
  // empty text.
  open.homeworkId = homework.IsEmpty() ? CString("0") : homework;
  return open;
}

// Makes the section but does not add it to the list; the caller takes it over and has to add it
// before making the next one, or both get the same number. With two sections listed the new one is
// number 3.
PracticeItemInfo* CStepItemFrameWnd::NewSection(const PaperItemRow& row, const char* kind) const {
  auto* section = new PracticeItemInfo;
  section->Number = static_cast<int>(m_sel.items.size()) + 1;
  section->Kind = kind;
  // SectionNodeNumber recognises a clicked tree node by this name, so the two must change
  // together.
  section->TreeName.Format("%s_%d", "TreeChild", section->Number);
  section->AnswerPagePath = GetAnswerPagePath(section->Number);
  section->ItemName = row.SectionName;
  section->SectionName = row.SectionName;
  section->SetID = m_open.pubNo;
  section->ItemPubID = row.ItemPublishID;
  section->Category = row.Category;
  section->SectionMaxScore = row.FullScore;
  section->FullScore = row.FullScore;
  section->PaperID = row.PaperID;
  section->SecID = row.SecID;
  section->ItemID = row.ItemID;
  section->HomeworkID = m_open.homeworkId;
  return section;
}

CControlUI* CStepItemFrameWnd::FillPlaceholder(CControlUI* placeholder, const char* layout) {
  auto* box = dynamic_cast<CContainerUI*>(placeholder);
  if (box == nullptr) return nullptr;
  // Emptied first, so that filling the same placeholder twice leaves one panel in it and not two.
  box->RemoveAll();
  auto* panel = new CCommonControlUI(layout);
  box->Add(panel);
  return panel;
}

void CStepItemFrameWnd::UseVideoSurface() {
  m_videoSurface = Find("UnderBrowserLayout");
  m_pageArea = Find("MainFrame");
  // Applies the player's present visibility once more, which brings the newly found surface and
  // page area into line with it.
  ShowVideoSurface(m_videoPlayer != nullptr && m_videoPlayer->IsVisible());
}

void CStepItemFrameWnd::ShowVideoSurface(bool on) {
  Show(m_videoPlayer, on);
  Show(m_videoSurface, on);
  // The page area gives way only when there is a surface to take its place. In a layout without
  // one the page would vanish and leave nothing there.
  if (m_videoSurface != nullptr) Show(m_pageArea, !on);
  VideoSurfaceShown();
}

// Looks the controls up once and keeps the pointers. It has to run after the panels are filled in,
// since controls inside them cannot be found before, and again if a panel is replaced.
void CStepItemFrameWnd::BindStepControls() {
  m_nextQuestionBtn = Find("NextQuestionItemBtn");
  m_prevQuestionBtn = Find("PrevQuestionItemBtn");
  m_slots.nextBtn = Find("NextItemBtn");
  m_slots.prevBtn = Find("PrevItemBtn");
  m_treeList = Find("TreeList");
  m_playBtn = Find("PlayBtn");
  m_stopBtn = Find("StopBtn");
  m_slots.scoreLoadingGif = Find("ScoreLoadingGif");
  // The bottom panel's own animation when it has one: the page column's (a box of no fixed
  // height) would take half the page's place while an answer is scored.
  if (CControlUI* panel = Find("BottomControlPanel")) {
    if (CControlUI* own = m_pm.FindSubControlByName(panel, "ScoreLoadingGif")) m_slots.scoreLoadingGif = own;
  }
  m_completeLbl = Find("CompleteLbl");
  m_statusTxt = Find("StatusTxt");
  m_videoPlayer = Find("VedioPlayer");
  m_slots.listenBtn = Find("ListenBtn");
  m_slots.replayBtn = Find("ReplayBtn");
  m_listenGif = Find("ListenGif");
  m_replayGif = Find("ReplayGif");
  m_slots.listenDescBtn = Find("ListenDescBtn");
  m_slots.replayDescBtn = Find("ReplayDescBtn");
  // By default the anchors are the two buttons themselves.
  m_slots.materialAnchor = m_slots.listenBtn;
  m_slots.recordAnchor = m_slots.replayBtn;
}

void CStepItemFrameWnd::InitStepLayout(const char* skin, int naviTab) {
  // The skin's name is both the folder and the start of the file name: a skin "abc" gives
  // "abc\abcBottomControlPanel".
  const std::string folder = std::string(skin) + "\\" + skin;
  FillPlaceholder(Find("BottomControlPanel"), (folder + "BottomControlPanel").c_str());
  FillPlaceholder(Find("UnderBrowserLayout"), (folder + "UnderBrowserLayout").c_str());
  if (CControlUI* navi = Find("tbLeftNavi")) {
    auto* from = dynamic_cast<CContainerUI*>(navi->GetParent());
    auto* to = dynamic_cast<CContainerUI*>(Find("TreeContainer"));
    // Both ends are checked before the move; otherwise the navigation could be taken out of its
    // parent with nowhere to go.
    if (from != nullptr && to != nullptr) {
      // The true keeps the control from being destroyed on removal, as the next line adds the same
      // object to its new parent.
      from->Remove(navi, true);
      to->Add(navi);
    }
    if (auto* tab = dynamic_cast<CTabLayoutUI*>(navi)) tab->SelectItem(naviTab);
  }
  // The panels and the navigation are in place by now, and UseVideoSurface in turn needs the
  // m_videoPlayer found here.
  BindStepControls();
  UseVideoSurface();
}

void CStepItemFrameWnd::BindVideoHost() {
  auto* host = dynamic_cast<CPlayerWnd*>(m_videoPlayer);
  // Nothing is bound when the control is of another kind or there is no player.
  if (host == nullptr || !m_media.player) return;
  if (host->GetHostHwnd() != nullptr) m_media.player->SetHwnd(host->GetHostHwnd());
  // A video's pictures are decoded into the control's frame; each new one repaints the control
  // (one request at a time, on the window's thread, while the window lives).
  std::shared_ptr<CVideoFrame> picture = host->VideoFrame();
  const HWND window = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  m_media.player->SetVideoFrame(picture, [window, alive, host, picture] {
    CMessageWindow::Post(window, [alive, host, picture] {
      const std::shared_ptr<bool> live = alive.lock();
      // Both tests are needed: the flag may be gone with the window, or still exist and already
      // say false. Only after them may host be used, as it is a plain pointer to one of the
      // window's controls.
      if (!live || !*live) return;
      picture->Acknowledge();
      host->Invalidate();
    });
  });
}

void CStepItemFrameWnd::SelectTreeItem() {
  // List rows count from 0 and sections from 1, so section 1 is row 0.
  if (auto* list = dynamic_cast<CListUI*>(m_treeList)) list->SelectItem(m_sel.index - 1);
}

// Returns 0 for whatever is not a listed section: no sender, another control's name, or a number
// out of range, such as 4 when there are three sections. Callers can use any other result as a
// section number directly.
int CStepItemFrameWnd::SectionNodeNumber(const TNotifyUI& msg) const {
  if (msg.pSender == nullptr) return 0;
  const CString name = msg.pSender->GetName().c_str();
  if (name.Find("TreeChild") < 0) return 0;
  const int number = ParseNodeIndex(name, 0);
  return number >= 1 && number <= static_cast<int>(m_sel.items.size()) ? number : 0;
}

void CStepItemFrameWnd::BeginItemScoreWait() {
  Enable(m_slots.nextBtn, false);
  Enable(m_slots.prevBtn, false);
  Enable(m_controls.volumeBtn, false);
  ShowReturnButtons(false);
  m_wait.Begin();
  // A redo asked for before this wait does not carry over into it.
  m_run.redoRequested = false;
}

// Returns whether the name was taken, so that the caller can try its other buttons on false. The
// two description buttons work as switches: they start playback while the plain button is visible
// and stop it while the animation is.
bool CStepItemFrameWnd::ClickRecordingButton(const CString& name) {
  if (name == "RecordStopBtn") {
    EndRecordingEarly();
  } else if (name == "ListenBtn" || (name == "ListenDescBtn" && Visible(m_slots.listenBtn))) {
    ListenMaterial(true);
  } else if (name == "ReplayBtn" || (name == "ReplayDescBtn" && Visible(m_slots.replayBtn))) {
    ReplayRecording(true);
  } else if (name == "ListenDescBtn" && Visible(m_listenGif)) {
    ListenMaterial(false);
  } else if (name == "ReplayDescBtn" && Visible(m_replayGif)) {
    ReplayRecording(false);
  } else {
    return false;
  }
  return true;
}

// Puts up what belongs to the step without playing it: no timer starts and the cursor stays. Steps
// that are not pages get the default page.
void CStepItemFrameWnd::ShowStepPage(const ItemCtrlInfo& step) {
  if (step.PlayType == "view.html") {
    ShowStepView(step, false);
  } else {
    LoadPage(m_paths.defaultPage);
  }
}

// Returns false when the page has a PlayTime and the caller must start its count-down. Returns
// true when the step is already over and the run has moved on, so the caller must do no more for
// it.
bool CStepItemFrameWnd::RunViewStep(const ItemCtrlInfo& step, bool fillAnswers) {
  if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);
  ShowStepView(step, fillAnswers);
  ShowVideoSurface(false);
  if (step.PlayTime != 0) return false;
  // Locks the step buttons before the next step begins, since no count-down will do it for this
  // one.
  EndOfStep();
  NextOperFlow();
  return true;
}

void CStepItemFrameWnd::RunScriptStep(const ItemCtrlInfo& step) {
  // A step that yields no call is passed over, and the run goes on as after any other script step.
  if (const std::optional<CString> call =
          StepScripts::ScriptStepCall(step.PlayType, step.FileName, step.FileParams, m_scores.pageCheckChoose)) {
    RunPageScript(*call);
  }
}

void CStepItemFrameWnd::ShowStepView(const ItemCtrlInfo& step, bool fillAnswers) {
  if (m_paperReader) {
    const StepView view = ReaderStepView(*m_paperReader, step, m_open.pubNo, m_open.homeworkId, fillAnswers);
    // The page is loaded before its data is set, because the script is meant for the new page and
    // not for the one it replaces.
    LoadPage(view.url);
    RunPageScript(view.setData);
  } else {
    // The names come from the paper: the path only of plain names (else empty, logged).
    LoadPage(
        StepPaths(m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir).GetViewPagePath(step.PublishID, step.FileName));
  }
}

// ---- the bottom panel -----------------------------------------------------------------------------

void CStepItemFrameWnd::SetBottomState(Bottom state) {
  // The value of Bottom is the index into this array, so the two must keep the same order. Exactly
  // one control is shown for values 0 to 5; any other value hides all six.
  CControlUI* const order[] = {
      m_playBtn, m_stopBtn, m_completeLbl, m_controls.recordStopBtn, m_slots.scoreLoadingGif, m_controls.recordStopGif};
  const int shown = static_cast<int>(state);
  for (int i = 0; i < 6; ++i) Show(order[i], i == shown);
  ItemCursor* steps = Steps(m_sel.index);
  // In the middle of a run the step's hint stays on the status line and the switch below is
  // skipped, along with its changes to the buttons. On the last step the switch applies, so its
  // text replaces the hint that BeginStep has just written.
  if (m_run.askBeforeExit && steps != nullptr && !steps->IsEmpty() && !steps->IsLast()) {
    SetStatus(steps->GetCurrent().PlayHint);
    return;
  }
  switch (state) {
    case Bottom::Play:
      SetStatus("开始");
      break;
    case Bottom::Stop:
      SetStatus("暂停");
      break;
    case Bottom::Complete:
      SetStatus("练习结束");
      // Offers the section buttons in place of the step buttons.
      ShowNavButtons(true, false);
      Enable(m_controls.volumeBtn, true);
      Enable(m_prevQuestionBtn, true);
      Enable(m_nextQuestionBtn, true);
      break;
    case Bottom::Scoring:
      SetStatus("正在评分中...");
      Enable(m_controls.volumeBtn, false);
      Enable(m_prevQuestionBtn, false);
      Enable(m_nextQuestionBtn, false);
      break;
    default:
      break;
  }
}

void CStepItemFrameWnd::ShowNavButtons(bool sections, bool steps) {
  Show(m_slots.nextBtn, sections);
  Show(m_slots.prevBtn, sections);
  Show(m_nextQuestionBtn, steps);
  Show(m_prevQuestionBtn, steps);
}

// ---- count-down, step buttons, pause and resume ---------------------------------------------------

std::optional<ItemCtrlInfo> CStepItemFrameWnd::BeginStep() {
  ::KillTimer(m_hWnd, kTimerStepButtons);
  // With either of these flags left set, OnStepMediaEnd would take the end of this step's sound
  // for that of a word or the material, and the run would not move on.
  m_media.wordAudioPlaying = false;
  m_media.materialPlaying = false;
  // Set before SetBottomState below, which reads it to decide whether the hint stays.
  m_run.askBeforeExit = true;
  ItemCursor* steps = Steps(m_sel.index);
  // No value tells OperFlow that there is nothing to play; the bottom panel is left as it was.
  if (steps == nullptr || steps->IsEmpty()) return std::nullopt;
  // A copy, because the caller goes on using the step after NextOperFlow has moved the cursor.
  const ItemCtrlInfo step = steps->GetCurrent();
  Enable(m_prevQuestionBtn, !steps->IsFirst());
  Enable(m_nextQuestionBtn, !steps->IsLast());
  SetStatus(step.PlayHint);
  VEK_LOG(LOG_DEBUG, "OperFlow: iItemID=%d, pubid=%s, sFileName=%s, sType=%s, iPlayTime=%d ", step.ItemID,
          step.PublishID.GetString(), step.FileName.GetString(), step.PlayType.GetString(), step.PlayTime);
  SetBottomState(Bottom::Stop);
  return step;
}

void CStepItemFrameWnd::StartCountDown(const ItemCtrlInfo& step, bool counted) {
  ItemCursor* steps = Steps(m_sel.index);
  // Without counting, only the lock of the step buttons at the end is left to do.
  if (counted && steps != nullptr) {
    // A recording made over a synchronised video gets no timer of its own: it ends with the video
    // through OnStepMediaEnd, or earlier by the stop button.
    if (IsSynchronisedRecording(*steps, step)) {
      SetStatus("录音中");
    } else {
      m_countDown.remaining = step.PlayTime;
      SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_countDown.remaining));
      ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      // Tells PausePlay, ResumePlay and HoldRunForQuestion that there is a timer to stop and start
      // again.
      m_countDown.counting = true;
    }
  }
  EndOfStep();
}

// Switches the step buttons off for one second; OnStepButtonsTimer decides whether they come back.
// Quick repeated clicks therefore cannot run through several steps. With m_fastAction set the
// buttons are left alone.
void CStepItemFrameWnd::EndOfStep() {
  if (m_fastAction) return;
  Enable(m_prevQuestionBtn, false);
  Enable(m_nextQuestionBtn, false);
  ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
}

void CStepItemFrameWnd::OnCountDownTick() {
  // False while time is left. Once it is up, NextOperFlow also stops and sends a recording if this
  // step was one.
  if (!TickCountDown()) return;
  Show(m_controls.recordStopGif, false);
  Show(m_controls.recordStopBtn, false);
  NextOperFlow();
}

void CStepItemFrameWnd::LeaveStepVideo(const ItemCtrlInfo& step) {
  // A synchronised video is left on screen, since it goes on playing while the next step records.
  if (step.PlayType == "file.video" && step.Synchro != "1") {
    Show(m_controls.cefContent, true);
    LoadPage("about:blank");
    ShowVideoSurface(false);
  }
}

// Returns true on the tick that ends the step. The count goes down before it is tested and ends
// below zero: a PlayTime of 3 shows 2, 1 and 0, and the fourth tick makes it -1 and ends the step.
bool CStepItemFrameWnd::TickCountDown() {
  const ItemCtrlInfo step = CurrentStep();
  m_countDown.remaining -= 1;
  SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_countDown.remaining));
  if (m_countDown.remaining >= 0) return false;
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  // Cleared together with the timer, so that a later resume does not start it again.
  m_countDown.counting = false;
  return true;
}

void CStepItemFrameWnd::OnStepButtonsTimer() {
  ::KillTimer(m_hWnd, kTimerStepButtons);
  // In a homework exam the buttons stay off once EndOfStep has switched them off.
  if (CTblOpr::getHomeworkExam(m_open.homeworkId)) return;
  ItemCursor* steps = Steps(m_sel.index);
  if (steps == nullptr || steps->IsEmpty()) return;
  // While an answer is recorded, or scored as tested below, the buttons also stay off, so that the
  // step cannot be left by them.
  if (CurrentStep().PlayType == "action.record") return;
  if (m_slots.scoreLoadingGif != nullptr && m_slots.scoreLoadingGif->IsVisible()) return;
  // The position is read again here, as the cursor may have moved during the second that has
  // passed.
  Enable(m_prevQuestionBtn, !steps->IsFirst());
  Enable(m_nextQuestionBtn, !steps->IsLast());
}

void CStepItemFrameWnd::PausePlay() {
  if (m_media.player && m_media.player->IsPlaying()) m_media.player->Pause();
  // Only the timer stops. The counting flag and the seconds left are kept, and ResumePlay goes on
  // from them; the second that was under way starts afresh.
  if (m_countDown.counting) ::KillTimer(m_hWnd, kTimerCountDown);
  SetStatus("暂停中");
}

void CStepItemFrameWnd::ResumePlay() {
  if (m_media.player && m_media.player->IsPaused()) m_media.player->Resume(VoiceSpeed());
  if (m_countDown.counting) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
  // The hint stands alone until the next tick adds the seconds again.
  SetStatus(CurrentStep().PlayHint);
}

// Stops the run while a question is open and lets it go on afterwards. m_held notes just what was
// running, so that something the user had paused before stays paused. The two calls belong in
// pairs.
void CStepItemFrameWnd::HoldRunForQuestion(bool on) {
  if (on) {
    // A second hold would find everything stopped already and overwrite the notes, after which
    // nothing would be started again.
    if (m_held.active) return;
    m_held = Held();
    m_held.active = true;
    m_held.status = StatusText();
    if (m_media.player && m_media.player->IsPlaying()) {
      m_media.player->Pause();
      m_held.player = true;
    }
    // A count-down that runs: the paused run's timer is already stopped and stays so.
    const bool paused = m_playBtn != nullptr && m_playBtn->IsVisible();
    if (m_countDown.counting && !paused) {
      ::KillTimer(m_hWnd, kTimerCountDown);
      m_held.countDown = true;
    }
    if (m_media.recorder.IsRecording()) {
      // The answer does not take the time under the question.
      m_media.recorder.Hold(true);
      ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
      m_held.recordBlink = true;
    }
    return;
  }
  // A release without a hold changes nothing.
  if (!m_held.active) return;
  // Each part is started only if it was held and is still in the state it was left in; it may have
  // ended while the question was open.
  if (m_held.player && m_media.player && m_media.player->IsPaused()) m_media.player->Resume(VoiceSpeed());
  if (m_held.countDown && m_countDown.counting) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
  if (m_held.recordBlink && m_media.recorder.IsRecording()) {
    m_media.recorder.Hold(false);
    ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
  }
  // Brings back the text as it stood, which may be a count-down or the paused notice.
  SetStatus(m_held.status);
  // Clears the notes, so that the next hold is accepted.
  m_held = Held();
}

LRESULT CStepItemFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The base class sees every timer first, also those handled below.
  CCommonFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
  switch (wParam) {
    case kTimerCountDown:
      OnCountDownTick();
      break;
    case kTimerPageReady:
      // Asked again on each tick until the page is ready. The timer is killed before the scores
      // are shown, so they are put into the page once.
      if (IsPageReady()) {
        ::KillTimer(m_hWnd, kTimerPageReady);
        ShowSectionScore();
      }
      break;
    case kTimerStepButtons:
      OnStepButtonsTimer();
      break;
    case itemtimer::kResultTimeout:
      OnResultWaitTimeout();
      break;
    default:
      // For other timers bHandled stays as the base class left it, so a derived window can tell
      // that the timer was not taken here.
      return 0;
  }
  bHandled = TRUE;
  return 0;
}

// ---- video and recordings -------------------------------------------------------------------------

VideoOpen CStepItemFrameWnd::OpenVideo(const ItemCtrlInfo& step, int attempt) {
  std::weak_ptr<bool> alive = m_alive;
  // The retry runs later, so it holds its own copy of the step and checks that the window is
  // alive. It goes through PlayVideo, where the caller's handling of the result is repeated for
  // the new attempt.
  return OpenStepVideo(m_openers, m_hWnd, *m_media.player, MediaPathOf(step), attempt,
      [this, alive, step, attempt] {
        if (!alive.expired() && *alive.lock()) PlayVideo(step, attempt + 1);
      },
      VideoRetryDelayMs());
}

// Used by the stop button and its animation. The order matters: the recorder first, then a video
// playing under it, then the step's timers; NextOperFlow comes last because it sends the recording
// and changes the current step.
void CStepItemFrameWnd::EndRecordingEarly() {
  m_media.recorder.StopRecord();
  StopPlayer();
  StopCurrentStep();
  NextOperFlow();
}

SendStepContext CStepItemFrameWnd::SendContextAs(const CString& senderTitle) const {
  SendStepContext ctx;
  ctx.services = m_services;
  ctx.window = m_hWnd;
  ctx.senderTitle = senderTitle;
  ctx.setId = m_open.pubNo;
  ctx.homeworkId = m_open.homeworkId;
  ctx.paperRoot = m_paths.paperRoot;
  ctx.userDataDir = m_paths.userDataDir;
  // A bare pointer to the window's reader: the context must not be used after the window has let
  // go of m_paperReader.
  ctx.reader = m_paperReader.get();
  return ctx;
}

// ---- listening and replaying ----------------------------------------------------------------------

void CStepItemFrameWnd::ListenMaterial(bool on) {
  if (on) {
    // A word asked for by the page may be playing; its picture is set back here, because a player
    // stopped by hand is not followed by the handling in OnStepMediaEnd.
    if (m_media.player->IsPlaying()) {
      m_media.player->Stop();
      m_media.player->Release();
      RestoreWordAudioImage();
    }
    // Listening and replaying share one player, so the other is ended first. Its off branch does
    // not call back here, so the two cannot call each other in a circle.
    if (m_slots.replayDescBtn != nullptr && m_slots.replayDescBtn->IsVisible()) ReplayRecording(false);
    const CString material = ListenMaterialPath();
    // Checked before any button changes, so after the warning the listen button is still there to
    // be pressed again.
    if (material.IsEmpty() || !::PathFileExists(material.GetString())) {
      m_openers.ShowWarning(m_hWnd, 0, "音频播放失败", 2000, 300, 102);
      return;
    }
    Show(m_listenGif, true);
    Show(m_slots.listenBtn, false);
    if (m_media.player->Open(material) != 0) m_media.player->Play(ListenSpeed());
    // Sends the end of playback to EndOfMaterialPlayback; without it the run would move on to the
    // next step.
    m_media.materialPlaying = true;
  } else if (m_slots.listenDescBtn != nullptr && m_slots.listenDescBtn->IsVisible()) {
    // The player is stopped only when the description button is visible; m_listening is cleared
    // below in either case.
    Show(m_slots.listenBtn, true);
    Show(m_listenGif, false);
    StopPlayer();
  }
  m_listening = on;
}

CString CStepItemFrameWnd::ListenMaterialPath() {
  return m_sel.current != nullptr ? SectionMaterial(*m_sel.current) : CString();
}

CString CStepItemFrameWnd::ReplayRecordingFile() {
  CString file;
  if (m_sel.current != nullptr) CTblOpr::getRecordFileBySec(m_sel.current->SecID, file, m_services.tables.HomeworkTables());
  return file;
}

// The result says whether the caller may go on using the window, not whether files were fetched:
// it is true as well when there is nothing to fetch, posting is off or the network is down.
bool CStepItemFrameWnd::FetchServerFiles(const std::vector<CString>& entries) {
  if (entries.empty() || ProgramConfigRecord::PostToServerFlag(m_services.requests.config) != "1" ||
      !CNetCheck::IsNetworkAvailable(m_services.requests.network))
    return true;
  std::weak_ptr<bool> alive = m_alive;
  // Taken before the loading window opens, because the members may no longer be read after it.
  const HWND self = m_hWnd;
  (new CLoadingThread(m_services.scores, m_openers, m_services.tables))->Post(entries);
  m_openers.ShowLoading(m_hWnd, 0, 0);
  // Uses the two local copies only, as the window may have been closed while the loading window
  // was open.
  return !alive.expired() && ::IsWindow(self);
}

void CStepItemFrameWnd::ReplayRecording(bool on) {
  if (on) {
    if (m_media.player->IsPlaying()) {
      m_media.player->Stop();
      m_media.player->Release();
      RestoreWordAudioImage();
    }
    // The reverse of the case in ListenMaterial: the material gives up the shared player.
    if (m_slots.listenDescBtn != nullptr && m_slots.listenDescBtn->IsVisible()) ListenMaterial(false);
    if (m_sel.current == nullptr) return;
    if (ProgramConfigRecord::PostToServerFlag(m_services.requests.config) == "1" &&
        CNetCheck::IsNetworkAvailable(m_services.requests.network)) {
      std::vector<CString> downloads;
      CTblOpr::getDownloadRecordFiles(m_sel.current->SecID, downloads, m_services.tables.HomeworkTables());
      // Missing recordings are fetched before the file is looked up below.
      if (!downloads.empty()) {
        (new CLoadingThread(m_services.scores, m_openers, m_services.tables))->Post(downloads);
        m_openers.ShowLoading(m_hWnd, 0, 0);
      }
    }
    const CString file = ReplayRecordingFile();
    // The name becomes part of a path, so one that is not a plain file name ends the replay here.
    if (!CParsePaper::IsPlainName(file)) return;
    const CString path = GetRecordPath(file);
    // Playback goes on only when this returns true; the buttons are still unchanged at this point.
    if (!RecordFiles::IsRecordExpired(m_openers, path, m_hWnd)) return;
    if (m_media.player->Open(path) != 0) m_media.player->Play(ListenSpeed());
    Show(m_replayGif, true);
    Show(m_slots.replayBtn, false);
    m_media.materialPlaying = true;
  } else if (m_slots.replayDescBtn != nullptr && m_slots.replayDescBtn->IsVisible()) {
    Show(m_slots.replayBtn, true);
    Show(m_replayGif, false);
    StopPlayer();
  }
  m_replaying = on;
}

// Sets back the buttons of whichever playback was on. The step run is not touched, so material can
// be heard without leaving the step.
void CStepItemFrameWnd::EndOfMaterialPlayback() {
  m_media.materialPlaying = false;
  if (m_listening) {
    Show(m_slots.listenBtn, true);
    Show(m_listenGif, false);
  }
  if (m_replaying) {
    Show(m_slots.replayBtn, true);
    Show(m_replayGif, false);
  }
}

// ---- recordings the page asks to play (1137) ------------------------------------------------------

std::optional<CStepItemFrameWnd::PageAudio> CStepItemFrameWnd::TakePageAudio(WPARAM wParam, LPARAM lParam,
                                                                            const char* what) {
  // The list of texts is the window's to free on every path.
  std::unique_ptr<std::vector<CString>> texts(reinterpret_cast<std::vector<CString>*>(wParam));
  // Codes 2 and 3 both stop the player and need no texts; code 1 asks to play and needs at least
  // three. Anything else is ignored.
  if (lParam == 2 || lParam == 3) {
    StopPlayer();
    return std::nullopt;
  }
  if (lParam != 1 || !texts || texts->size() < 3) return std::nullopt;
  PageAudio request{(*texts)[0], (*texts)[1], (*texts)[2]};
  // The names come from the page and are used to find a file, so they are checked before anything
  // looks one up.
  if (!StepScripts::IsPlayableRecordingName(request.publishId, request.media)) {
    VEK_LOG(LOG_WARNING, "%s refused: publish id [%s], media [%s]", what, request.publishId.GetString(),
            request.media.GetString());
    return std::nullopt;
  }
  return request;
}

void CStepItemFrameWnd::PlayPageAudio(const CString& setId, const PageAudio& request, bool materialForUnsafeName,
                                      const std::function<CString(const PageAudio&)>& firstMaterial) {
  // Plays the student's own recording of the item if there is one, otherwise the material for it.
  // Files still to be downloaded are fetched first, because the lookup after it decides between
  // the two.
  int itemId = 0;
  CTblOpr::getItemIDByPubID(setId, request.publishId, itemId);
  std::vector<CString> downloads;
  CTblOpr::getDownloadRecordFile(itemId, downloads, m_services.tables.HomeworkTables());
  if (!downloads.empty()) {
    (new CLoadingThread(m_services.scores, m_openers, m_services.tables))->Post(downloads);
    m_openers.ShowLoading(m_hWnd, 0, 0);
  }
  CString recordFile, level, path;
  // A score row without a recording file (a choice, a score taken over) has no recording to play.
  const bool recorded = CTblOpr::getRecordFiles(setId, request.publishId, recordFile, level, m_services.tables.HomeworkTables()) > 0 && !recordFile.IsEmpty();
  // A recording whose name is not plain is never opened. It ends the request, or, when the caller
  // allows it, the material is played in its place.
  if (recorded && !CParsePaper::IsPlainName(recordFile) && !materialForUnsafeName) return;
  if (recorded && CParsePaper::IsPlainName(recordFile)) {
    path = GetRecordPath(recordFile);
    if (!RecordFiles::IsRecordExpired(m_openers, path, m_hWnd)) return;
  } else {
    CString name = request.publishId;
    // Media are looked up with dots where the publish id has dashes: "12-3" becomes "12.3".
    name.Replace("-", ".");
    // The caller's own source comes first; the reader, or without one the material folder, is
    // asked only if that gave no path.
    if (firstMaterial) path = firstMaterial(request);
    if (path.IsEmpty() && m_paperReader) {
      m_paperReader->GetMediaFile(name, path);
    } else if (path.IsEmpty()) {
      path = GetMaterialPath(name);
    }
  }
  // Stores the page's name for the sound, not the file opened below. RestoreWordAudioImage and
  // OnStepMediaEnd hand it back to the page.
  m_media.player->SetMediaPath(request.media);
  m_media.wordAudioPlaying = true;
  // The page's sounds are played at the fixed speed 2, whatever the volume window says.
  if (m_media.player->Open(path) != 0) m_media.player->Play(2);
}

void CStepItemFrameWnd::PlayPageRequest(WPARAM wParam, LPARAM lParam, const char* what) {
  const std::optional<PageAudio> request = TakePageAudio(wParam, lParam, what);
  if (!request) return;
  // Whatever plays is stopped first, and the listen and replay buttons go back to rest, as the new
  // sound takes over the player.
  if (m_media.player->IsPlaying()) {
    m_media.player->Stop();
    m_media.player->Release();
    ListenMaterial(false);
    ReplayRecording(false);
  }
  // The false means that a recording with an unusable name plays nothing at all.
  PlayPageAudio(request->setId, *request, false);
}

// ---- the section's scores in the page -------------------------------------------------------------

void CStepItemFrameWnd::ShowCategoryScores(const PracticeItemInfo& section, bool readWordScores) {
  const CString& category = section.Category;
  // The first test finds its text anywhere in the category, the others want the whole name.
  // read_word counts only when the caller asks for it, and a category that matches nothing leaves
  // the page as it is.
  if (category.Find("simple_expression") >= 0 || category == "read_sentence" ||
      (readWordScores && category == "read_word") || category == "read_choice") {
    std::vector<CString> scores;
    CTblOpr::getSectionScoreList(section.SecID, scores, m_services.tables.HomeworkTables());
    RunPageScript(StepScripts::ScoreListCall("set3q5aScore", scores));
  } else if (category == "choose") {
    std::vector<CString> scores;
    CTblOpr::getChooseScore(section.SecID, scores, m_services.tables.HomeworkTables());
    RunPageScript(StepScripts::ScoreListCall("setPCChoose", scores));
  } else if (category == "Fill_in_the_blanks") {
    CString rows;
    // Filled blanks go to the page as one quoted text, whereas the other categories pass a list of
    // scores.
    CScoreForChoose::getSectionRows(section.SecID, rows, m_services.tables.HomeworkTables());
    RunPageScript(CString(("setPcBlank(" + ScriptStringLiteral(rows) + ")").c_str()));
  }
}

bool CStepItemFrameWnd::ShowEssay(const CString& wordList, const char* function, bool dropBreakTabs,
                                  const CString* ofText) {
  int paragraphs = 0;
  // A text given by the caller wins, even an empty one. Otherwise the chosen section's text is
  // used, with its number from 1 turned into an index from 0; a number out of range gives an empty
  // text.
  CString text = ofText != nullptr ? *ofText
                 : m_sel.index >= 1 && m_sel.index <= static_cast<int>(m_sectionTexts.size())
                     ? m_sectionTexts[m_sel.index - 1]
                     : CString();
  if (dropBreakTabs) text.Replace("<br><tab>", "");
  const CString merged = ItemText::ConvertRoleText(wordList, text, paragraphs);
  const CString essay = EssayScript(
      SplitEssayWords(merged),
      [](const CString& word, WordDictRow& row) {
        CString key = word;
        CWordDictTable::GetWordInfo(key, row);
      },
      function);
  // No script means that nothing was shown; the page is left alone and the caller learns it from
  // the false.
  if (essay.IsEmpty()) return false;
  RunPageScript(essay);
  return true;
}

// ---- the step walk of the special training and the phonetic-symbol window ---------------------

void CStepItemFrameWnd::PlayStepVideo(const ItemCtrlInfo& step, int attempt) {
  // Opens the video and, once it is open, decides how the step goes on: beside a recording, as
  // sound under the page, or as a video with a count-down.
  switch (OpenVideo(step, attempt)) {
    case VideoOpen::Retrying:
      // The delayed retry comes back through PlayVideo, so this call must start no count-down.
      return;
    case VideoOpen::Failed:
      // The video is given up, and the run does not go on to the next step by itself.
      RefreshSelectionStatus();
      return;
    case VideoOpen::Opened:
      break;
  }
  // A synchronised video plays muted while the student records over it.
  m_media.player->PlayMuted(step.Synchro == "1", VoiceSpeed());
  // The video keeps playing while the run moves straight on to the next step, so it gets no
  // count-down of its own.
  if (step.Synchro == "1") {
    EndOfStep();
    NextOperFlow();
    return;
  }
  // The page covers the picture for such a step, and only the sound of the video is followed.
  if (step.FileParams == "1") {
    Show(m_controls.cefContent, true);
    ShowVideoSurface(false);
  }
  StartCountDown(step, step.PlayTime != 0);
}

// Goes back by question, not just by step. With a page, an audio, a page and a recording, going
// back from the recording first reaches the second page, then passes the audio and stops at the
// first page.
void CStepItemFrameWnd::StepBack() {
  ItemCursor* steps = Steps(m_sel.index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (!steps->IsFirst()) {
    steps->MovePrev();
    if (steps->GetCurrent().PlayType == "view.html") {
      // Back past this page to the previous page or unsynchronised video.
      while (steps->MovePrev()) {
        if (IsBackStop(steps->GetCurrent())) break;
      }
    }
    // A synchronised video is not a place to begin from, so the step before it is taken. On the
    // first step there is none, and the video itself is played.
    if (IsSynchroVideo(steps->GetCurrent()) && !steps->IsFirst()) {
      Show(m_controls.cefContent, true);
      ShowVideoSurface(false);
      steps->MovePrev();
    }
  }
  // On the first step the cursor has not moved, so this plays that step again from its start.
  OperFlow();
}

// Three kinds of playback share the player, and the flags tell which has ended. A word and the
// material only set their pictures or buttons back; a step's own media ends the step.
void CStepItemFrameWnd::OnStepMediaEnd() {
  m_media.player->Stop();
  m_media.player->Release();
  if (m_media.wordAudioPlaying) {
    const CString path = m_media.player->GetMediaPath();
    // Without a stored name the page's function is called with no argument.
    RunPageScript(path.IsEmpty() ? CString("changeImgsrc()")
                                 : CString(("changeImgsrc(" + ScriptStringLiteral(path) + ")").c_str()));
    m_media.wordAudioPlaying = false;
  } else if (m_media.materialPlaying) {
    EndOfMaterialPlayback();
  } else {
    // Stops the timers of the current step before the cursor moves; a count-down still running
    // would otherwise tick on into the next step.
    StopCurrentStep();
    NextOperFlow();
  }
}

// The animations act when they get the focus: each one stops the playback or recording it stands
// for.
void CStepItemFrameWnd::OnSetFocus(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "ListenGif") {
    ListenMaterial(false);
  } else if (name == "ReplayGif") {
    ReplayRecording(false);
  } else if (name == "RecordStopGif") {
    EndRecordingEarly();
  }
}
