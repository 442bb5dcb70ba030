/*
 * Drives the sentence-by-sentence practice page of one text. InitWindow wires the scoring object,
 * the step machine, the player and the content handler together; ShowSentence then starts the
 * machine on the current sentence, and the machine calls back into the page to play, record,
 * score, replay and comment. Its waits end through Signal, raised by timers, the player's end
 * message, the focus on the recording animation and the scoring hook. NextSentence moves the index
 * on until it equals the sentence count, where CompleteText takes over. One player serves all
 * sounds, so m_mediaTag tells whose end has arrived and the segment timer must be off before
 * another sound starts.
 */
#include "client/practice/follow/follow_item_frame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/mic_recorder.h"
#include "client/core/product_texts.h"
#include "client/core/record_files.h"
#include "client/core/request_credentials.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/stored_scoring.h"
#include "client/db/user_tables.h"
#include "client/db/word_table.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/practice/follow/follow_completion.h"
#include "client/practice/follow/follow_dialogue_handler.h"
#include "client/practice/follow/follow_essay_handler.h"
#include "client/practice/textbook/page_placement.h"
#include "client/scoring/engine_util.h"
#include "client/server/wrongbook_util.h"
#include "client/ui/control_display.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "platform/dui/gif_anim.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

// Tags of the two sounds played while the buttons are disabled. WM_MEDIA_END compares m_mediaTag
// with them to enable the buttons again; segments, result sounds and comments play with an empty
// tag.
constexpr const char* kTipsTag = "TIPS_PLAY_ID";
constexpr const char* kReplayTag = "REPLAY_ID";

// One recorder for the whole process, created on first use and not deleted. Since pages share it,
// m_recorderOn records whether this page started the running recording.
CMicRecorder& Recorder() {
  static auto* recorder = new CMicRecorder;
  return *recorder;
}

// An empty path is rejected before it is resolved.
bool FileThere(const CString& path) {
  return !path.IsEmpty() && win::IsRegularFile(win::ResolvePath(path.GetString()));
}

}  // namespace

CString CFollowItemFrameWnd::WindowTitle() { return ProductTexts::PageTitle("-课文跟读-练习页"); }

// Picks the spoken comment from the percentage, and below 80 from the weakest of the three part
// scores. With p 72, accuracy 60, integrity 55 and fluency 55, integrity replaces accuracy and
// gives des8.mp3; fluency is not strictly lower, so the tie keeps des8.mp3. A p of 0, or one above
// 100, falls through to des1.mp3.
CString CFollowItemFrameWnd::CommentFile(double p, double accuracy, double integrity, double fluency) {
  if (p >= 95 && p <= 100) return "des4.mp3";
  if (p >= 90 && p < 95) return "des3.mp3";
  if (p >= 80 && p < 90) return "des2.mp3";
  if (p > 0 && p < 80) {
    // The first of the lowest: accuracy, then integrity, then fluency.
    const char* lowest = "des6.mp3";
    double value = accuracy;
    if (integrity < value) {
      lowest = "des8.mp3";
      value = integrity;
    }
    if (fluency < value) lowest = "des7.mp3";
    return lowest;
  }
  return "des1.mp3";
}

// A missing setting is written as "1" at once, so later reads find a row. After trimming, just "2"
// means speed mode; an empty or unknown value counts as smart mode.
int CFollowItemFrameWnd::ReadMode() {
  CString value;
  if (!CConfigTable::Exists("User", "FollowType")) {
    CConfigTable::SetValueNow("User", "FollowType", "1");
    return FollowStepMachine::kSmartMode;
  }
  CConfigTable::GetValue("User", "FollowType", value);
  value.Trim();
  return value == "2" ? FollowStepMachine::kSpeedMode : FollowStepMachine::kSmartMode;
}

// Counterpart of ReadMode: speed mode is stored as 2 and any other value as 1. The destructor
// calls it, so a mode toggled on the page lasts beyond it.
void CFollowItemFrameWnd::SaveMode(int mode) {
  CString value;
  value.Format("%d", mode == FollowStepMachine::kSpeedMode ? 2 : 1);
  CConfigTable::SetValueNow("User", "FollowType", value);
}

void CFollowItemFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                                        const WindowOpeners& openers) {
  // The lambda keeps references, so the services, the homework timer and the openers must outlive
  // the registration. Arguments are read by position and type: whoever opens the page must pass
  // these seven in the same order.
  makers.Register("CFollowItemFrameWnd", [&services, &homeworkTime, &openers](const FrameArgs& args) {
    FollowItemRequest r;
    r.textId = args.Get<CString>(0);
    r.homeworkId = args.Get<CString>(1);
    r.requestText = args.Get<CString>(2);
    r.returnTitle = args.Get<CString>(3);
    r.correction = args.Get<bool>(4);
    r.extended = args.Get<bool>(5);
    r.correctionKind = args.Get<int>(6);
    auto* frame = new CFollowItemFrameWnd(r, services, homeworkTime, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CFollowItemFrameWnd::CFollowItemFrameWnd(FollowItemRequest request, const JobServices& services,
                                         CHomeworkTime& homeworkTime, const WindowOpeners& openers)
    : m_request(std::move(request)), m_services(services), m_homeworkTime(homeworkTime), m_openers(openers) {
  // Made once per page and copied into the scoring page by InitWindow, so the sentences of one run
  // share the same serial.
  m_seqId = RequestCredentials::MakeRequestSerial(CString(), m_services.requests.AccountName());
}

// The order matters. The machine's actions use the scoring object, the player and the handler, so
// the machine must be gone before these are cleared or released. The handler's run is ended before
// the page drops its reference.
CFollowItemFrameWnd::~CFollowItemFrameWnd() {
  if (lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
  m_machine.reset();  // every wait ends, the worker is joined
  if (m_scoring) {
    m_scoring->ClearTasks();
    m_scoring->Sentences().clear();
  }
  if (m_player) {
    m_player->Stop();
    m_player->Release();
    m_player.reset();
  }
  if (m_handler) m_handler->EndRun();
  m_handler.reset();
  SaveMode(m_mode);
}

const std::vector<std::string>& CFollowItemFrameWnd::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

// Builds the parts in order of dependence: the scoring object before the machine whose actions
// call it, the text's kind before the handler chosen by it, and the handler before LoadSentences
// fills it. Practice itself does not start here but in OnWindowInit.
void CFollowItemFrameWnd::InitWindow() {
  HWND self = m_hWnd;
  FollowScoringPage page;
  page.window = self;
  page.title = WindowTitle();
  page.textId = m_request.textId;
  page.homeworkId = m_request.homeworkId;
  page.requestText = m_request.requestText;
  page.seqId = m_seqId;
  page.services = m_services;
  FollowScoringHooks hooks;
  // The two box hooks capture the window handle and a copy of the openers instead of the page, so
  // they do not touch its members. The hooks below capture the page itself.
  hooks.infoBox = [self, openers = m_openers](const CString& text) {
    openers.ShowInfo(self, text.GetString(), "确定", -1, -1, 0, true, false);
  };
  hooks.messageBox = [self, openers = m_openers](const CString& text) {
    openers.ShowInfo(self, text.GetString(), "确定", -1, -1, 0, true, false);
  };
  hooks.buttonState = [this](int state) { ShowButtons(state); };
  hooks.tip = [this](const CString& tip, const CString& animation) { SetTip(tip, animation); };
  hooks.startRecorder = [this](const CString& path) { return StartRecorder(path); };
  hooks.stopRecorder = [this] { StopRecorder(); };
  // The scoring object is created before the machine and outlives it in the destructor, so there
  // are moments with no machine to signal; hence the test.
  hooks.scoreDone = [this] {
    if (m_machine) m_machine->Signal(FollowStepMachine::Event::ScoreDone);
  };
  m_scoring = std::make_unique<FollowSentenceScoring>(page, hooks);

  FollowStepMachine::Actions actions;
  actions.playSegment = [this] { PlaySegment(); };
  actions.recordWithPrompt = [this] { RecordWithPrompt(); };
  actions.stopAndScore = [this] { m_scoring->StopAndScore(); };
  actions.replay = [this] { return Replay(); };
  actions.showScoringWait = [this] {
    SetTip("评分中", CString());
    ShowButtons(kScoreLoading);
  };
  actions.showScoreAndSound = [this] { return ShowScoreAndSound(); };
  actions.playComment = [this] { return PlayComment(); };
  actions.percentage = [this] { return Percentage(); };
  actions.nextSentence = [this] { NextSentence(); };
  m_machine = std::make_unique<FollowStepMachine>(self, actions);

  // 1. The player: its end of media comes back as 1125.
  m_player = std::make_unique<CMediaPlayer>();
  // The callback captures just the handle and posts, so the end of a sound is handled on the
  // window's own thread, in HandleCustomMessage.
  m_player->SetOnEnd([self] { ::PostMessage(self, WM_MEDIA_END, 0, 0); });
  if (CControlUI* video = m_pm.FindControl("VedioPlayer")) video->SetVisible(false);
  if (CControlUI* c = m_pm.FindControl("VolumeBtn")) c->SetVisible(true);
  if (CControlUI* c = m_pm.FindControl("TxtTips")) c->SetVisible(true);

  // 2. The text's kind and title.
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(m_request.textId, &row, m_request.homeworkId, false, CString());
  // In correction mode the kind comes from the request, otherwise from the text's resource row.
  // Either way 1 selects the essay handler and any other value the dialogue handler.
  if (m_request.correction) {
    m_textKind = m_request.correctionKind == 1 ? 1 : 0;
  } else {
    m_textKind = row.FollowType == 1 ? 1 : 0;
  }
  if (CControlUI* title = m_pm.FindControl("LbTitle")) title->SetText(PageTitleText(row).GetString());

  // 3. The content handler.
  if (m_textKind == 1) {
    m_handler = std::make_shared<CFollowEssayHander>();
  } else {
    m_handler = std::make_shared<CFollowDialogueHandler>();
  }
  CControlUI* box = m_pm.FindControl("VerFollowLayout");
  // Without the layout box the handler is attached to a null container.
  m_handler->Attach(box != nullptr ? static_cast<CContainerUI*>(box->GetInterface("Container")) : nullptr);
  m_handler->SetShowTranslation(false);

  // 4. The sentences.
  LoadSentences();
  // The buttons stay disabled until ShowSentence brings up the first sentence.
  EnableButtons(false);
  m_startTime = CTimeUtil::Now();

  // 5. The mode.
  m_mode = ReadMode();
  // The option's selected state stands for speed mode.
  if (auto* option = static_cast<COptionUI*>(m_pm.FindControl("ModeOption"))) {
    option->Selected(m_mode != FollowStepMachine::kSmartMode);
  }
  // 6. The homework's use time.
  ShowUseTime(IsHomework());
  // 7. Outside correction mode, the wrongbook's ids of the text that are not open mistakes (on
  // the pool; applied while the page lives).
  if (!m_request.correction) {
    WrongbookUtil::CheckMistakeForWindow(m_services.requests, m_hWnd, m_alive, m_request.textId,
                                         [this](const std::vector<CString>& ids) { m_wrongbookIds = ids; });
  }
  if (CControlUI* label = m_pm.FindControl("LbMutilPractiseTips")) {
    ControlDisplay::ShowHomeworkReadCount(label, m_request.homeworkId, false, false);
  }
}

void CFollowItemFrameWnd::LoadSentences() {
  std::vector<WordRow> rows;
  CWordTable::getWordsByPubNo(m_request.textId, rows);
  // Rows without an ItemID cannot be selected or scored as sentences, so they are dropped before
  // anything is counted. If none remain, title, total and sentence list stay as they were.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const WordRow& r) { return r.ItemID == 0; }), rows.end());
  if (rows.empty()) return;
  m_paperId = rows.front().PaperID;
  m_textNumber = std::atoi(m_request.textId.GetString());
  m_handler->SetTitle(CResourceDetailTable::getPaperName(m_request.textId));
  m_scoring->Sentences() = BuildFollowSentences(rows, m_request.homeworkId);
  // Adds up the sentence lengths in seconds. ShowSentence divides by this total to place the
  // progress bar, and NextSentence adds the same differences to m_played, so both must be computed
  // alike.
  m_total = 0;
  for (const FollowSentencePtr& s : m_scoring->Sentences()) {
    const float duration = s->EndTime - s->BeginTime;
    m_total += duration;
    m_handler->AddSentence(s->ItemID, s->Role, s->Text, s->Translation, static_cast<int>(duration) * 1000);
  }
  if (m_textKind == 0) m_handler->AppendTail();
  // The index of the last sentence: 11 for a text of 12.
  m_scoring->SetLastPlayable(static_cast<int>(m_scoring->Sentences().size()) - 1);
}

CString CFollowItemFrameWnd::PageTitleText(const ResourceDetailRow& row) {
  // A follow-reading text of a group (the group's other paper is its reading aloud) is titled
  // by its kind of practice.
  if (row.Type == "9" && !row.ParentID.IsEmpty()) return "逐句跟读";
  return row.PaperName;
}

// Both an empty id and "0" mean practice outside homework.
bool CFollowItemFrameWnd::IsHomework() const {
  return !m_request.homeworkId.IsEmpty() && m_request.homeworkId != "0";
}

// For a homework, the timer is ended before the count-down and begun again after it. Homework or
// not, the first ShowSentence comes from the handler's BeginRun callback.
void CFollowItemFrameWnd::OnWindowInit(TNotifyUI&) {
  if (IsHomework()) {
    // The count-down before the first sentence is not practice time. It names the reading
    // requirement only for a homework that asks for more than one reading with none done yet.
    const tag_HomeworkItem homework = HomeworkList::GetHomework(m_request.homeworkId);
    // For example, 3 readings asked with 0 done gives true, and 3 asked with 1 done gives false.
    // The count-down receives the negated value.
    const bool requirement = homework.PractiseCount > 1 && homework.CompleteCount == 0;
    ShowUseTime(false);
    CHomeworkTime* timer = &m_homeworkTime;
    timer->SetEnd(m_request.homeworkId, true, false, true);
    // The count-down is modal: the page can be closed under it (the main window closing its
    // pages), and then nothing of it is left to start.
    const std::weak_ptr<bool> alive = m_alive;
    m_openers.ShowCountDown(m_hWnd, m_request.homeworkId, CString(), !requirement, 3, 0, nullptr);
    // This test must come before any member is touched, because the page may have been destroyed
    // while the count-down was open. The weak pointer is a local copy and can still be read then.
    if (alive.expired()) return;
    timer->SetBegin(m_request.homeworkId, false, false);
    ShowUseTime(true);
  }
  m_handler->BeginRun([this] { ShowSentence(); }, false);
}

// The current sentence's points as a share of its full marks: 4 out of 5 gives 80, which plays
// correct.wav and then the comment des2.mp3. No sentence, no full marks or a score of practically
// nothing gives 0, which also avoids a division by zero.
double CFollowItemFrameWnd::Percentage() const {
  FollowSentencePtr s = m_scoring ? m_scoring->CurrentSentence() : nullptr;
  if (!s || s->Score.MaxScore <= 0 || s->Score.Score < 0.00001) return 0;
  return s->Score.Score / s->Score.MaxScore * 100;
}

// The state is a set of bits: a listed button is shown if its bit is set and hidden otherwise, so
// 0 hides all nine. This changes visibility; whether a button reacts is mostly EnableButtons'
// concern.
void CFollowItemFrameWnd::ShowButtons(int state) {
  static const std::pair<int, const char*> kBits[] = {
      {kPlay, "PlayBtn"},           {kPause, "PauseBtn"},           {kRecord, "RecordBtn"},
      {kRecordStop, "RecordStopGif"}, {kScoreLoading, "ScoreLoadingGif"}, {kReplayBtn, "RecordReplayBtn"},
      {kReplayPause, "RecordReplayPauseBtn"}, {kRemarkPlay, "RemarkPlayBtn"}, {kRemarkPause, "RemarkPauseBtn"}};
  m_buttonState = state;
  for (const auto& [bit, name] : kBits) {
    if (CControlUI* c = m_pm.FindControl(name)) c->SetVisible((state & bit) != 0);
  }
  // The recording animation ends the recording when it gets the focus: it stays usable.
  if ((state & kRecordStop) != 0) {
    if (CControlUI* c = m_pm.FindControl("RecordStopGif")) c->SetEnabled(true);
  }
  if (CControlUI* c = m_pm.FindControl("VolumeBtn")) c->SetVisible(true);
}

// Two controls ignore the argument: RecordStopBtn is disabled either way and VolumeBtn stays
// enabled. Calling ShowButtons with kRecordStop after EnableButtons(false) makes the recording
// animation usable again.
void CFollowItemFrameWnd::EnableButtons(bool enable) {
  for (const char* name : {"PlayBtn", "PauseBtn", "RecordBtn", "RecordStopBtn", "RecordStopGif", "ScoreLoadingGif",
                           "RecordReplayBtn", "RecordReplayPauseBtn", "RemarkPlayBtn", "RemarkPauseBtn"}) {
    if (CControlUI* c = m_pm.FindControl(name)) c->SetEnabled(enable && std::string(name) != "RecordStopBtn");
  }
  if (CControlUI* c = m_pm.FindControl("VolumeBtn")) c->SetEnabled(true);
}

// An empty animation changes the text and leaves the current picture in place.
void CFollowItemFrameWnd::SetTip(const CString& tip, const CString& animation) {
  if (CControlUI* c = m_pm.FindControl("TxtTips")) c->SetText(tip.GetString());
  if (!animation.IsEmpty()) {
    CControlUI* bird = m_pm.FindControl("GifBird");
    // The picture is set through the animation class when the control is one, and through the
    // plain control otherwise.
    if (auto* gif = dynamic_cast<CGifAnimUI*>(bird)) {
      gif->SetBkImage(animation.GetString());
    } else if (bird != nullptr) {
      bird->SetBkImage(animation.GetString());
    }
  }
}

// Entry point for the current sentence, and the end of the run once the index has passed the last
// one. Both timers are stopped first, so a tick meant for the previous sentence cannot end a step
// of this one.
void CFollowItemFrameWnd::ShowSentence() {
  ::KillTimer(m_hWnd, kSegmentTimer);
  ::KillTimer(m_hWnd, FollowSentenceScoring::kRecordTimer);
  const int count = static_cast<int>(m_scoring->Sentences().size());
  const int index = m_scoring->Current();
  if (index == count) {
    ShowButtons(0);
    CompleteText();
    return;
  }
  FollowSentencePtr s = m_scoring->CurrentSentence();
  if (!s) return;
  // Recorder and player are silenced before the machine runs, since the new sentence uses both
  // again.
  StopRecorder();
  StopPlayer();
  EnableButtons(true);
  CControlUI* bar = m_pm.FindControl("PrgPositionChanged");
  if (auto* progress = bar != nullptr ? static_cast<CProgressUI*>(bar->GetInterface("Progress")) : nullptr) {
    const int max = progress->GetMaxValue();
    // m_played holds the length of the sentences already finished, so the bar starts at 0. With a
    // maximum of 100 and 12 of 40 seconds done it stands at 30; a total of 0 keeps it at 0 instead
    // of dividing.
    progress->SetValue(m_total > 0 ? static_cast<int>(max * m_played / m_total) : 0);
  }
  m_handler->SelectSentence(s->ItemID);
  // In a dialogue, a sentence whose RoleIndex is not 0 starts with the play button; other dialogue
  // sentences and all essay sentences start with the record button.
  ShowButtons(m_textKind == 0 && s->RoleIndex != 0 ? kPlay : kRecord);
  m_machine->Run(m_mode);
}

// The finished sentence's length is added before the index moves, while CurrentSentence still
// returns it. After the last sentence the index equals the count: CancelScore is skipped and
// ShowSentence completes the text.
void CFollowItemFrameWnd::NextSentence() {
  FollowSentencePtr s = m_scoring->CurrentSentence();
  if (s) m_played += s->EndTime - s->BeginTime;
  m_scoring->SetCurrent(m_scoring->Current() + 1);
  if (m_scoring->Current() < static_cast<int>(m_scoring->Sentences().size())) m_handler->CancelScore();
  ShowSentence();
}

// The speed is 2 until the speed window has been created.
int CFollowItemFrameWnd::Speed() const { return m_volume != nullptr ? m_volume->GetVoiceSpeed() : 2; }

// Clearing the tag keeps a later end-of-media message from being taken for the end of a prompt or
// replay. PlaySound therefore sets its own tag after calling this.
void CFollowItemFrameWnd::StopPlayer() {
  if (!m_player) return;
  m_player->Stop();
  m_player->Release();
  m_mediaTag.Empty();
}

// Plays the model recording of the current sentence, or resumes it if the player is paused, which
// is how the play button continues after the pause button. When the sound cannot be played,
// PlayDone is signalled at once; otherwise the machine would wait for an end that does not come.
void CFollowItemFrameWnd::PlaySegment() {
  FollowSentencePtr s = m_scoring->CurrentSentence();
  if (!s) return;
  ::KillTimer(m_hWnd, kSegmentTimer);
  if (m_player->IsPaused()) {
    m_player->Resume(Speed());
  } else {
    const CString path =
        FollowMaterialPath(ProgramConfigRecord::DataFolder(m_services.requests.config), m_request.textId, s->AudioFile);
    if (path.IsEmpty()) {
      m_openers.ShowInfo(m_hWnd, "数据异常, 请重新练习", "确定", -1, -1, 0, true, false);
      m_machine->Signal(FollowStepMachine::Event::PlayDone);
      return;
    }
    // Sentence times are in seconds and the player's in milliseconds: a begin time of 3.25 becomes
    // 3250.
    const auto begin = static_cast<std::int64_t>(s->BeginTime * 1000);
    const auto stop = static_cast<std::int64_t>(s->EndTime * 1000);
    // A begin of 0 or more marks the entry as a segment; PlaySound stores -1. The segment timer
    // relies on this to fill in the times of segments alone.
    m_opened.push_back({path.str(), begin, stop});
    if (!m_player->Open(path)) {
      m_machine->Signal(FollowStepMachine::Event::PlayDone);
      return;
    }
    // This path does not go through StopPlayer, so it drops the tag of the previous sound itself.
    m_mediaTag.Empty();
    m_player->SetStopTime(stop);
    m_player->Play(Speed());
    // The seek follows Play because libVLC ignores a seek while no media is playing. The stop time
    // is already set, and the 50 ms timer started below watches for it.
    m_player->SetTime(begin);
  }
  ShowButtons(kPause);
  ::SetTimer(m_hWnd, kSegmentTimer, 50, nullptr);
  SetTip("原文播放", "Follow\\Gif_AudioPlay.gif");
}

// Plays a whole file. False means that nothing is playing and no end-of-media message will follow,
// so callers must go on without waiting for one.
bool CFollowItemFrameWnd::PlaySound(const CString& path, const CString& tag) {
  if (!FileThere(path)) return false;
  StopPlayer();
  m_opened.push_back({path.str(), -1, -1});
  if (!m_player->Open(path)) return false;
  m_mediaTag = tag;
  // Removes the limit left by a segment. The segment timer must not be running here: its test
  // against a stop time of 0 would hold at once and cut the sound off.
  m_player->SetStopTime(0);
  m_player->Play(Speed());
  return true;
}

// The buttons are disabled so that nothing can be pressed during the prompt; its end, known by
// kTipsTag, enables them again. If the prompt cannot play, recording starts straight away.
void CFollowItemFrameWnd::RecordWithPrompt() {
  EnableButtons(false);
  if (!PlaySound(FollowCommonSoundPath(ProgramConfigRecord::DataFolder(m_services.requests.config), "startrecord.mp3"),
                 kTipsTag)) {
    m_scoring->StartSentenceRecording();
    return;
  }
  // Recording begins after the prompt has ended, so that the prompt is not recorded with the
  // reader's voice.
  m_machine->WaitThen(FollowStepMachine::Event::PlayDone, [this] { m_scoring->StartSentenceRecording(); });
}

// Plays back the reader's recording, whose path is kept in Reserved2. It returns false if there is
// no sentence, no path, an expired record or no playable file, and the tip and buttons are then
// left alone.
bool CFollowItemFrameWnd::Replay() {
  FollowSentencePtr s = m_scoring->CurrentSentence();
  if (!s) return false;
  const CString path = s->Score.Reserved2;
  if (path.IsEmpty() || RecordFiles::IsRecordExpired(m_openers, path, m_hWnd)) return false;
  if (!PlaySound(path, kReplayTag)) return false;
  SetTip("录音回放", "Follow\\Gif_RecordReplaying.gif");
  // The pause button is shown but disabled for the length of the replay. The end message for
  // kReplayTag enables the buttons and puts the replay button in its place.
  ShowButtons(kReplayPause);
  EnableButtons(false);
  return true;
}

bool CFollowItemFrameWnd::ShowScoreAndSound() {
  const double p = Percentage();
  m_handler->ShowScore(static_cast<int>(std::lround(p)), nullptr, nullptr);  // rounded, as the lists show it
  // The word marks of the result.
  if (FollowSentencePtr s = m_scoring->CurrentSentence()) {
    // The two handlers take the marks differently: the essay colours each marked range in place,
    // while the dialogue gets the whole sentence again as marked text. With no marks the dialogue
    // text is left unchanged.
    const std::vector<MarkedWord> words = MarkWords(s->Text, s->Score.WordList);
    if (auto* essay = dynamic_cast<CFollowEssayHander*>(m_handler.get())) {
      for (const MarkedWord& w : words) essay->ColourSentence(s->ItemID, w.colour, w.from, w.to);
    } else if (auto* dialogue = dynamic_cast<CFollowDialogueHandler*>(m_handler.get())) {
      if (!words.empty()) dialogue->SetSentenceText(s->ItemID, MarkedText(s->Text, words));
    }
  }
  // The choice uses the unrounded percentage: 79.6 is displayed as 80 but plays error.wav.
  return PlaySound(FollowCommonSoundPath(ProgramConfigRecord::DataFolder(m_services.requests.config),
                                         p >= 80 ? "correct.wav" : "error.wav"),
                   CString());
}

bool CFollowItemFrameWnd::PlayComment() {
  FollowSentencePtr s = m_scoring->CurrentSentence();
  if (!s) return false;
  SetTip("智能点评", "Follow\\Gif_Scoring.gif");
  const CString file = CommentFile(Percentage(), s->Score.Accuracy, s->Score.Integrity, s->Score.Fluency);
  if (!PlaySound(FollowCommonSoundPath(ProgramConfigRecord::DataFolder(m_services.requests.config), file), CString()))
    return false;
  // Reached once the comment is playing; when it cannot play, the buttons keep their state and the
  // caller gets false.
  ShowButtons(kScoreLoading);
  return true;
}

// Success is read back from the recorder after the start, so m_recorderOn is true just when
// recording really runs.
bool CFollowItemFrameWnd::StartRecorder(const CString& path) {
  Recorder().StartRecord(path, EngineUtil::StreamAudioCallback(m_services.scores));
  m_recorderOn = Recorder().IsRecording();
  return m_recorderOn;
}

void CFollowItemFrameWnd::StopRecorder() {
  // The recorder is shared, so it is stopped here just for a recording this page began. The guard
  // also lets ShowSentence call this without knowing whether one is running.
  if (!m_recorderOn) return;
  Recorder().StopRecord();
  m_recorderOn = false;
}

// Changes m_mode alone. The machine is given the mode in ShowSentence, so the sentence in progress
// finishes in the old one, as the message says.
void CFollowItemFrameWnd::ToggleMode() {
  m_mode = m_mode == FollowStepMachine::kSmartMode ? FollowStepMachine::kSpeedMode : FollowStepMachine::kSmartMode;
  m_openers.ShowWarning(m_hWnd, 2,
                         m_mode == FollowStepMachine::kSmartMode ? "智能模式切换成功,下一句生效"
                                                                 : "速读模式切换成功,下一句生效",
                         3000, -1, -1);
}

void CFollowItemFrameWnd::ShowUseTime(bool show) {
  CControlUI* label = m_pm.FindControl("UseTime");
  if (label != nullptr) label->SetVisible(show);
  if (!show) {
    ::KillTimer(m_hWnd, kUseTimeTimer);
    return;
  }
  // The time is written at once, since the first tick comes a second later.
  if (label != nullptr) label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
  ::SetTimer(m_hWnd, kUseTimeTimer, 1000, nullptr);
}

// The first call creates the window already visible and returns, so it is not hidden again by the
// toggle below. Later calls switch between shown and hidden.
void CFollowItemFrameWnd::ToggleSpeedWindow() {
  if (m_volume == nullptr) {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    m_volume = new CVolumeCtrlWnd;
    // The position is counted from the page's lower right corner: a right edge of 1200 and a
    // bottom of 800 put the window at 992, 520.
    if (m_volume->Create(m_hWnd, ProductTexts::BareName().GetString(), WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0,
                         rc.right - 208, rc.bottom - 280, CVolumeCtrlWnd::kWidth, CVolumeCtrlWnd::kHeight) == nullptr) {
      // Resetting the pointer after a failed creation lets the next click try again and keeps
      // Speed at its default.
      delete m_volume;
      m_volume = nullptr;
    }
    return;
  }
  ::ShowWindow(m_volume->GetHWND(), ::IsWindowVisible(m_volume->GetHWND()) ? SW_HIDE : SW_SHOW);
}

// Sends the main window the text and homework ids. Ownership of the record moves into the posted
// message, so it must not be used after the call.
void CFollowItemFrameWnd::PostReturnRequest(UINT message, bool closeCurrent) {
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = m_request.textId;
  param->name = m_request.homeworkId;
  param->closeCurrent = closeCurrent;
  msgpayload::Post(m_openers.MainWindow(), message, std::move(param));
}

// With confirm true the reader is closing the page and is asked first; with false CompleteText
// leaves after an abandoned upload, without a question. Once the text is complete, a close by the
// reader is ignored here.
void CFollowItemFrameWnd::Exit(bool confirm) {
  if (m_finished && confirm) return;
  if (confirm) {
    const char* text = m_request.correction
                           ? "{p 10}{g 1}退出将不保存本次订正记录, \n确定退出错题订正?{/g}{/p}"
                           : "{g 1}确定退出挑战吗?成绩将不保留{/g}";
    if (m_openers.ShowConfirm(m_hWnd, text, "确定", "取消", 0, 0, 0) != 1) return;
  }
  if (confirm) {
    // The practice is abandoned: the homework timer lets go of the homework.
    CHomeworkTime* timer = &m_homeworkTime;
    // The timer is emptied before another page is opened, so the abandoned time is not carried on.
    // If the homework or the study plan then opens, the way back is settled and the routing below
    // is skipped.
    timer->BeginTiming(CString(), CString(), 0);
    timer->SetStartTime(0);
    if (m_openers.OpenHomeworkById(m_request.homeworkId, false)) return;
    if (MainRequests::ActivateStudyPlan(m_openers.MainWindow(), m_request.homeworkId.str())) return;
  }
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  m_openers.NotePageRect(rc);
  HWND main = m_openers.MainWindow();
  const bool homework = IsHomework();
  // Chooses the destination: the study page after an abandoned upload, the main window and a
  // wrongbook refresh after a correction, the text list or study page for free practice depending
  // on the title the reader came from, and the main window for homework.
  if (!confirm) {
    PostReturnRequest(WM_OPEN_FOLLOW_STUDY, true);
  } else if (m_request.correction) {
    if (main != nullptr) {
      ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
      ::PostMessage(main, WM_WRONGBOOK_REFRESH, 0, 0);
    }
  } else if (!homework) {
    PostReturnRequest(m_request.returnTitle == ProductTexts::PageTitle("-同步课文-列表") ? WM_OPEN_TEXT_LIST
                                                                                         : WM_OPEN_FOLLOW_STUDY,
                      true);
  } else if (main != nullptr) {
    ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  }
}

void CFollowItemFrameWnd::StartUploadWait(const CString& homeworkId, int timeoutMs) {
  const CString account = ResourceRows::Of(m_services).GetCurrentUserInfo().Account;
  StoredScoring::WaitHomeworkUpload(homeworkId, account, timeoutMs, m_openers);
}

// Collects the results of the run and passes them to CompleteFollowText. An abandoned upload makes
// the page leave at once; other results need nothing more here.
void CFollowItemFrameWnd::CompleteText() {
  FollowCompletionPage page;
  page.window = m_hWnd;
  page.textId = m_request.textId;
  page.homeworkId = m_request.homeworkId;
  page.requestText = m_request.requestText;
  page.returnTitle = m_request.returnTitle;
  page.correction = m_request.correction;
  page.extended = m_request.extended;
  page.correctionKind = m_request.correctionKind;
  page.startTime = m_startTime;
  page.services = m_services;
  page.openers = m_openers;
  page.sentences = m_scoring->Sentences();
  page.wrongbookIds = m_wrongbookIds;
  page.uploadWait = [this](const CString& homeworkId, int timeoutMs) { StartUploadWait(homeworkId, timeoutMs); };
  // Set before the completion starts, so that a click on the close button meanwhile does not ask
  // about abandoning a finished practice.
  m_finished = true;
  // The index stood one past the end; it is put back on the last sentence.
  m_scoring->SetCurrent(static_cast<int>(page.sentences.size()) - 1);
  if (CompleteFollowText(page, m_homeworkTime) == FollowCompletionResult::UploadGivenUp) Exit(false);
}

void CFollowItemFrameWnd::Notify(TNotifyUI& msg) {
  const CString name = msg.pSender != nullptr ? CString(msg.pSender->GetName().GetData()) : CString();
  // Focus on the recording animation means the reader has finished. It raises the same event as
  // the record timer, so both ways of ending a recording continue alike.
  if (msg.sType == "setfocus" && name == "RecordStopGif") {
    m_machine->Signal(FollowStepMachine::Event::RecordDone);
    return;
  }
  if (msg.sType == "killfocus" && name == "VolumeBtn") {
    if (m_volume != nullptr) ::ShowWindow(m_volume->GetHWND(), SW_HIDE);
    return;
  }
  FrameSkeleton::Notify(msg);
}

// The steps are posted as messages instead of being called, so they run after the click
// notification has returned. Pausing is done directly.
void CFollowItemFrameWnd::OnClick(TNotifyUI& msg) {
  const CString name = msg.pSender->GetName().GetData();
  if (name == "BtnClose") {
    Exit(true);
  } else if (name == "RecordBtn") {
    ::PostMessage(m_hWnd, WM_FOLLOW_RECORD, 0, 0);
  } else if (name == "PlayBtn") {
    ::PostMessage(m_hWnd, WM_FOLLOW_PLAY_SEGMENT, 0, 0);
  } else if (name == "PauseBtn") {
    m_player->Pause();
    SetTip("点击继续播放", CString());
    ShowButtons(kPlay);
  } else if (name == "VolumeBtn") {
    ToggleSpeedWindow();
  } else if (name == "RecordReplayBtn") {
    ::PostMessage(m_hWnd, WM_FOLLOW_REPLAY, 0, 0);
  } else if (name == "RecordReplayPauseBtn" || name == "RemarkPauseBtn") {
    m_player->Pause();
    SetTip("点击继续回放", CString());
    ShowButtons(kReplayBtn);
  } else if (name == "RemarkPlayBtn") {
    ::PostMessage(m_hWnd, WM_FOLLOW_COMMENT, 0, 0);
  } else if (name == "ModeOption") {
    ::PostMessage(m_hWnd, WM_FOLLOW_TOGGLE_MODE, 0, 0);
  } else if (name == "BtnWrongbook") {
    MainRequests::ShowMainAndWrongbook(m_openers.MainWindow());
  }
}

LRESULT CFollowItemFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  switch (wParam) {
    // The timer is stopped on its first tick, which makes it a one-shot limit on the recording.
    case FollowSentenceScoring::kRecordTimer:
      ::KillTimer(m_hWnd, FollowSentenceScoring::kRecordTimer);
      m_machine->Signal(FollowStepMachine::Event::RecordDone);
      break;
    case FollowSentenceScoring::kScoreTimer:
      m_scoring->OnScoreTimeout();
      break;
    // Watches a playing segment. With a stop time of 7500, the first tick that reads 7500 or more
    // stops the player and signals PlayDone. The timer is killed first, so the signal is given
    // once.
    case kSegmentTimer: {
      const std::int64_t now = m_player->GetTime();
      // Points into m_opened, so it holds just until the next push_back; the times are written
      // before Signal can lead to another sound.
      Opened* segment = !m_opened.empty() && m_opened.back().begin >= 0 ? &m_opened.back() : nullptr;
      if (segment != nullptr && segment->first < 0 && now > 0) segment->first = now;
      if (m_player->IsEnded()) {
        // The file ended before the stop time: its end-of-media message (1125) ends the segment,
        // once.
        if (segment != nullptr) segment->reached = now;
        ::KillTimer(m_hWnd, kSegmentTimer);
      } else if (now >= m_player->GetStopTime()) {
        if (segment != nullptr) segment->reached = now;
        ::KillTimer(m_hWnd, kSegmentTimer);
        StopPlayer();
        m_machine->Signal(FollowStepMachine::Event::PlayDone);
      }
      break;
    }
    case kUseTimeTimer:
      // The homework timer's minutes and seconds.
      if (CControlUI* label = m_pm.FindControl("UseTime")) {
        label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
      }
      break;
    default:
      // Other timers are reported as not handled.
      bHandled = FALSE;
  }
  return 0;
}

LRESULT CFollowItemFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_SHOWWINDOW && wParam != FALSE) {
    PagePlacement::CentreOnMainWindowWhenAtItsCorner(m_hWnd, m_openers.MainWindow());
  }
  switch (uMsg) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (cds == nullptr) return 0;
      // The result goes back to the sender, which waits in SendMessage for it.
      return m_scoring->OnCopyData(CString(win::CopyDataText(cds).c_str()));
    }
    case WM_MEDIA_END:
      // A segment that reached the end of its file is over: its stop timer must not stop the
      // sound that plays next.
      ::KillTimer(m_hWnd, kSegmentTimer);
      if (!m_opened.empty()) m_opened.back().ended = true;
      // Buttons are restored before the signal, since the machine's next step may set them anew.
      if (m_mediaTag == kTipsTag || m_mediaTag == kReplayTag) EnableButtons(true);
      if (m_mediaTag == kReplayTag) ShowButtons(kReplayBtn);
      m_machine->Signal(FollowStepMachine::Event::PlayDone);
      return 0;
    // The messages from here on carry out the clicks posted by OnClick; WM_FOLLOW_STOP_RECORD goes
    // straight to the scoring object instead of through the machine.
    case WM_FOLLOW_RECORD:
      RecordWithPrompt();
      return 0;
    case WM_FOLLOW_PLAY_SEGMENT:
      PlaySegment();
      return 0;
    case WM_FOLLOW_STOP_RECORD:
      m_scoring->StopAndScore();
      return 0;
    case WM_FOLLOW_REPLAY:
      Replay();
      return 0;
    case WM_FOLLOW_COMMENT:
      PlayComment();
      return 0;
    case WM_FOLLOW_TOGGLE_MODE:
      ToggleMode();
      return 0;
    default:
      break;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
