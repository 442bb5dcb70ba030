/*
 * Runs the reading page of one text, which either plays the whole model audio while the content
 * handler marks the current sentence, or lists the sentences for separate listening, recording and
 * replay. LoadText reads the rows, picks the content handler and starts a probe that finds the
 * audio's length; playing and seeking wait for that. Player callbacks are turned into posted tasks
 * that check m_alive before they touch the page. One player serves the whole text and a second one
 * the single sentences and recordings, while m_practise keeps the rows and the recording state.
 * m_running decides whether time and position events of the model audio count.
 */
#include "client/practice/follow/follow_frame.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/mic_recorder.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/homework_item_db.h"
#include "client/db/homework_list.h"
#include "client/db/homework_practice_state.h"
#include "client/db/word_table.h"
#include "client/practice/follow/follow_dialogue_handler.h"
#include "client/practice/follow/follow_essay_handler.h"
#include "client/scoring/engine_util.h"
#include "client/server/download_file.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace follow_frame {
namespace {

// One recorder serves the whole process and is never deleted, so it outlives each window;
// m_recorderOn tells a window whether it was the one that started it.
CMicRecorder& StudyRecorder() {
  static auto* recorder = new CMicRecorder;
  return *recorder;
}

// Fractions of a second are cut off and minutes are not folded into hours: 65999 ms gives "01:05"
// and 3725000 ms gives "62:05".
CString MinSec(std::int64_t ms) {
  const long long seconds = ms / 1000;
  CString text;
  text.Format("%02lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

// A missing control and user data that is no number both give 0, an id no loaded sentence has
// because LoadText drops such rows.
int IdOf(CControlUI* control) { return control != nullptr ? std::atoi(control->GetUserData().GetData()) : 0; }

}  // namespace
}  // namespace follow_frame

using namespace follow_frame;

CString CFollowFrameWnd::WindowTitle() { return ProductTexts::PageTitle("-课文跟读-学习页"); }

void CFollowFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                                    const WindowOpeners& openers) {
  // The maker keeps references to services, homeworkTime and openers, so all three have to outlive
  // the registration and the windows made through it.
  makers.Register("CFollowFrameWnd", [&services, &homeworkTime, &openers](const FrameArgs& args) {
    auto* frame = new CFollowFrameWnd(args.Get<MainWndMsgParam>(0), services, homeworkTime, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CFollowFrameWnd::CFollowFrameWnd(const MainWndMsgParam& request, const JobServices& services,
                                 CHomeworkTime& homeworkTime, const WindowOpeners& openers)
    : m_request(request), m_homeworkTime(homeworkTime), m_services(services), m_openers(openers) {
  // The request carries the paper in id and the homework in name; an empty or "0" name means
  // practice without homework.
  m_paperId = m_request.id;
  m_homeworkId = m_request.name;
  if (IsHomework() && !m_request.option3) {
    // The last attempt of a homework read several times is finished: a new one begins.
    const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
    // With PractiseCount 3 and CompleteCount 1 there are readings left; a homework to be read once
    // never restarts by itself here.
    const bool practiseLeft = homework.PractiseCount > 1 && homework.PractiseCount > homework.CompleteCount;
    const HomeworkPracticeState* practice = m_services.requests.homeworkPractice;
    const std::shared_ptr<HomeworkScore> latest = practice != nullptr ? practice->ChooseScore() : nullptr;
    // Complete is compared with a little less than 100 so that rounding in the stored figure does
    // not hide a finished attempt.
    if (practiseLeft && latest && latest->Complete > 99.9999 && latest->IsTmp == 0) m_request.option3 = true;
  }
  if (IsHomework()) {
    const std::string account = m_services.requests.AccountName();
    // With option3 set, the first lookup is skipped and the serial comes from the lookup with
    // true; otherwise that one runs only when the first finds nothing.
    m_homeworkSerial = m_request.option3 ? CString() : HomeworkItemDb::GetHomeworkSeqId(m_homeworkId, false, account);
    if (m_homeworkSerial.IsEmpty()) m_homeworkSerial = HomeworkItemDb::GetHomeworkSeqId(m_homeworkId, true, account);
  }
  m_practise = std::make_unique<CFollowPractiseHandler>(services, m_homeworkTime, m_openers);
  // Both callbacks hold a bare this, which works because the frame owns m_practise and destroys it
  // in its own destructor.
  m_practise->startRecorder = [this](const CString& path) { return StartRecorder(path); };
  m_practise->stopRecorder = [this] { StopRecorder(); };
}

CFollowFrameWnd::~CFollowFrameWnd() {
  *m_alive = false;
  // Either player is null if InitWindow never ran. Both are stopped and released before the
  // objects their callbacks lead to are torn down.
  for (auto* player : {m_model.get(), m_sentence.get()}) {
    if (player == nullptr) continue;
    player->Stop();
    player->Release();
  }
  m_model.reset();
  m_sentence.reset();
  m_practise.reset();
  if (m_content) m_content->EndRun();
  m_content.reset();
  vek::MutexLock lock(m_lock);
  m_sentences.clear();
}

bool CFollowFrameWnd::IsHomework() const { return !m_homeworkId.IsEmpty() && m_homeworkId != "0"; }

const std::vector<std::string>& CFollowFrameWnd::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI"};
  return classes;
}

void CFollowFrameWnd::InitWindow() {
  HWND self = m_hWnd;
  // The players have to exist before LoadText, which registers their events and opens the model
  // audio at once.
  m_model = std::make_unique<CMediaPlayer>();
  m_sentence = std::make_unique<CMediaPlayer>();
  m_practise->showLoading = [self, openers = m_openers] { openers.ShowLoading(self, 0, 0); };
  if (CControlUI* each = m_pm.FindControl("EachSentenceLayout")) ApplyThinScrollBar(each);
  LoadText();
}

void CFollowFrameWnd::LoadText() {
  // An existing content handler means the text is loaded already; a second pass would append each
  // sentence again.
  if (m_content) return;
  {
    vek::MutexLock lock(m_lock);
    std::vector<WordRow> rows;
    CWordTable::getWordsByPubNo(m_paperId, rows);
    for (WordRow& row : rows) {
      // Id 0 stands for "no sentence" in SentenceAt and IdOf, so a row carrying it could never be
      // selected.
      if (row.ItemID != 0) m_sentences.push_back(std::make_shared<WordRow>(std::move(row)));
    }
    CResourceDetailTable::getRowByPubNo(m_paperId, &m_resource, m_homeworkId, true, CString());
    m_paperName = CResourceDetailTable::getPaperName(m_paperId);
  }
  // Asked outside the block above because Sentences() takes m_lock itself.
  if (Sentences().empty()) {
    m_openers.ShowInfo(m_hWnd, "{g 1}数据异常(1), 请重试{/g}", "确定", -1, -1, 0, true, false);
    ExitStudy();
    return;
  }
  m_practise->Init(&m_pm, m_request);
  if (IsHomework()) m_sentenceHomework = HomeworkList::GetHomework(m_homeworkId).PerSentence;
  // Type 2 selects the dialogue; each other stored value is treated as 1, the prose text.
  m_followType = m_resource.FollowType == 2 ? 2 : 1;
  if (m_followType == 2) {
    m_content = std::make_shared<CFollowDialogueHandler>();
  } else {
    m_content = std::make_shared<CFollowEssayHander>();
  }
  auto* translate = dynamic_cast<COptionUI*>(m_pm.FindControl("OpTranslate"));
  // Set before any sentence is added, because the prose handler decides while appending whether
  // translations go into the text.
  m_content->SetShowTranslation(translate != nullptr && translate->IsSelected());
  CControlUI* box = m_pm.FindControl("VerFollowLayout");
  m_content->Attach(box != nullptr ? static_cast<CContainerUI*>(box->GetInterface("Container")) : nullptr);
  {
    vek::MutexLock lock(m_lock);
    m_content->SetTitle(m_paperName);
    for (const WordRowPtr& s : m_sentences) {
      // The paragraph mark becomes the "\r" by which the prose handler recognises the end of a
      // paragraph. The shared row itself is changed, so m_practise later sees the replaced text
      // too.
      s->Content.Replace("</p><p>", "\r");
      // The row's times are in seconds and the handler wants a duration in milliseconds: 12.5 to
      // 15.25 gives 2750.
      m_content->AddSentence(s->ItemID, s->Role, s->Content, s->Translate,
                             static_cast<int>((s->EndTime - s->BeginTime) * 1000));
    }
    m_content->AppendTail();
  }
  BuildActionButtons();

  // The length probe: the first time event of the model audio gives its length.
  m_lengthProbe = true;
  // Registered after the flag is set and before Open, so the very first time event already finds
  // the probe waiting for it.
  RegisterPlayerEvents();
  if (m_model->Open(GetMaterialPath())) m_model->Play(2);
  // OnModelTime enables the button again once the length is known.
  if (CControlUI* play = m_pm.FindControl("BtnPlay")) play->SetEnabled(false);
  ShowUseTime(true);

  m_practise->SetWindow(m_hWnd);
  m_practise->SetPaperId(m_paperId);
  m_practise->SetHomeworkId(m_homeworkId);
  m_practise->SetRoles(Sentences());
  if (m_followType == 2) {
    if (auto* each = dynamic_cast<COptionUI*>(m_pm.FindControl("OpEach"))) each->Selected(true);
    ShowEachMode();
  }
  if (m_sentenceHomework) ShowHomeworkBottom();
  m_sentenceRedo = m_sentenceHomework && m_request.option4;
  if (CControlUI* label = m_pm.FindControl("LbMutilPractiseTips")) {
    ControlDisplay::ShowHomeworkReadCount(label, m_homeworkId, m_sentenceRedo, false);
  }
}

// The first sentence names the audio of the whole text; the sentences are stretches of that one
// recording, which is why PlaySentence opens the same path.
CString CFollowFrameWnd::GetMaterialPath() const {
  vek::MutexLock lock(m_lock);
  if (m_sentences.empty()) return CString();
  return FollowMaterialPath(ProgramConfigRecord::DataFolder(m_services.requests.config), m_paperId,
                            m_sentences.front()->AudioFilename);
}

// Returns a copy of the list, so callers can walk it without the lock; the rows themselves are
// shared with m_sentences.
std::vector<WordRowPtr> CFollowFrameWnd::Sentences() const {
  vek::MutexLock lock(m_lock);
  return m_sentences;
}

void CFollowFrameWnd::RegisterPlayerEvents() {
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  // Wraps a task so that it goes through the window's message queue and does nothing once the
  // destructor has cleared the flag. The weak pointer covers the time after the flag itself is
  // gone.
  auto post = [self, alive](std::function<void()> task) {
    CMessageWindow::Post(self, [alive, task = std::move(task)] {
      if (auto a = alive.lock(); a && *a) task();
    });
  };
  m_model->SetOnTime([this, post](std::int64_t t, std::int64_t length) {
    post([this, t, length] { OnModelTime(t, length); });
  });
  m_model->SetOnPosition([this, post](float x) { post([this, x] { OnModelPosition(x); }); });
  m_model->SetOnEnd([this, post] { post([this] { OnModelAudioEnded(); }); });
  m_sentence->SetOnEnd([this, post] {
    post([this] {
      // The media path serves as the tag of the button being played, so it has to be read before
      // the next line empties it.
      m_practise->SetPlayStateByTag(m_sentence->GetMediaPath(), false);
      m_sentence->SetMediaPath(CString());
    });
  });
  // The names of the text's parent papers; a text without a parent row names itself.
  const CString pubNo = m_resource.PaperPubNo.IsEmpty() ? m_paperId : m_resource.PaperPubNo;
  CString names = CResourceDetailTable::getParentPaperNames(pubNo);
  if (names.IsEmpty()) names = m_paperName;
  if (CControlUI* label = m_pm.FindControl("LabPaperName")) label->SetText(names.GetString());
}

void CFollowFrameWnd::SetTime(std::int64_t t, std::int64_t length) {
  if (CControlUI* label = m_pm.FindControl("LabTimeChanged")) {
    label->SetText((MinSec(t) + "/" + MinSec(length)).GetString());
  }
}

void CFollowFrameWnd::OnModelTime(std::int64_t t, std::int64_t length) {
  if (m_lengthProbe) {
    // The first time event: the length is known, the text waits paused at its start.
    m_lengthProbe = false;
    // An event without a length falls back on asking the player.
    m_lengthMs = length > 0 ? length : m_model->GetLength();
    m_model->Stop();
    SetTime(0, m_lengthMs);
    if (CControlUI* play = m_pm.FindControl("BtnPlay")) play->SetEnabled(true);
    m_lengthKnown = true;
    return;
  }
  // Drops events that arrive after a run has ended, which would otherwise move the time and the
  // mark again.
  if (!m_running) return;
  if (length > 0) m_lengthMs = length;
  SetTime(t, m_lengthMs);
  int id = 0;
  {
    vek::MutexLock lock(m_lock);
    id = SentenceAt(m_sentences, t);
  }
  // In a pause between two sentences the id is 0 and the last sentence simply stays marked.
  if (id != 0 && m_content) {
    m_content->SelectSentence(id);
    m_marked = id;
  }
}

void CFollowFrameWnd::OnModelPosition(float x) {
  if (!m_running) return;
  if (auto* bar = dynamic_cast<CProgressUI*>(m_pm.FindControl("PrgPositionChanged"))) {
    // x is a fraction of the audio: 0.25 sets the bar to 2500.
    bar->SetValue(static_cast<int>(x * 10000));
  }
}

// The begin belongs to a sentence and the end does not: with 1.0 to 2.5 and 2.5 to 4.0, 2500 ms
// finds the second. Where sentences overlap the first in the list wins, and a time inside none
// gives 0.
int CFollowFrameWnd::SentenceAt(const std::vector<WordRowPtr>& sentences, std::int64_t ms) {
  const double seconds = static_cast<double>(ms) / 1000;
  for (const WordRowPtr& s : sentences) {
    if (s && s->BeginTime <= seconds && seconds < s->EndTime) return s->ItemID;
  }
  return 0;
}

void CFollowFrameWnd::ShowPlaying(bool playing, const char* tip) {
  if (CControlUI* c = m_pm.FindControl("BtnPause")) c->SetVisible(playing);
  if (CControlUI* c = m_pm.FindControl("BtnPlay")) c->SetVisible(!playing);
  if (tip != nullptr) SetControlText("LabTipText", tip);
}

// Brings the page back to its state before playing. ShowEachMode posts it as well, after stopping
// the audio itself, so it must not rely on the audio having reached its end.
void CFollowFrameWnd::OnModelAudioEnded() {
  ShowPlaying(false, "点击播放原文");
  if (auto* bar = dynamic_cast<CProgressUI*>(m_pm.FindControl("PrgPositionChanged"))) bar->SetValue(0);
  m_running = false;
  if (m_content) m_content->EndRun();
  SetTime(0, m_lengthMs);
  if (CControlUI* c = m_pm.FindControl("OpTranslate")) c->SetEnabled(true);
}

void CFollowFrameWnd::PlayModelAudio() {
  if (!m_lengthKnown) return;
  ShowPlaying(true, nullptr);
  // A paused run goes on where it stood, with its marks kept; anything else starts a new run from
  // the beginning.
  if (m_model->IsPaused()) {
    SetControlText("LabTipText", "原文音频试听中");
    m_model->Resume(2);
  } else {
    // Set before BeginRun, since the audio is started from the ready task and its events only
    // count while this is true.
    m_running = true;
    m_content->BeginRun(
        [this] {
          SetControlText("LabTipText", "原文音频试听中");
          if (auto* bar = dynamic_cast<CProgressUI*>(m_pm.FindControl("PrgPositionChanged"))) bar->SetValue(0);
          m_model->Stop();
          if (m_model->Open(GetMaterialPath())) m_model->Play(2);
        },
        false);
  }
  // Switching translations rebuilds the prose text in its normal colour and would wipe out the
  // marks of the run. The option stays disabled through a pause until OnModelAudioEnded.
  if (CControlUI* c = m_pm.FindControl("OpTranslate")) c->SetEnabled(false);
}

void CFollowFrameWnd::PauseModelAudio() {
  SetControlText("LabTipText", "暂停中");
  ShowPlaying(false, nullptr);
  // m_running stays true, so the next press on play resumes this run.
  m_model->Pause();
}

void CFollowFrameWnd::OnSeek() {
  auto* bar = dynamic_cast<CProgressUI*>(m_pm.FindControl("PrgPositionChanged"));
  // The length check also guarantees that m_content exists and that the probe is over, so the
  // OnModelTime call below cannot be mistaken for the probe event.
  if (bar == nullptr || !m_lengthKnown || bar->GetMaxValue() <= 0) return;
  // With the bar at 2500 of 10000 and a length of 80000 ms, x is 0.25 and t is 20000.
  const float x = static_cast<float>(bar->GetValue()) / static_cast<float>(bar->GetMaxValue());
  const auto t = static_cast<std::int64_t>(static_cast<double>(m_lengthMs) * x);
  const bool wasRunning = m_running;
  m_running = true;  // the updates below belong to the run
  OnModelPosition(x);
  OnModelTime(t, m_lengthMs);
  m_running = wasRunning;
  if (!m_running) {
    // A seek outside a run starts one at that point.
    m_running = true;
    m_content->BeginRun([] {}, false);
    if (m_model->Open(GetMaterialPath())) m_model->Play(2);
  }
  // The position is set after Open and Play, because reopening the audio starts it from the
  // beginning.
  m_model->SetPosition(x);
  if (m_model->IsPaused()) {
    m_model->Resume(2);
    ShowPlaying(true, "原文音频试听中");
  }
}

void CFollowFrameWnd::ShowEachMode() {
  if (auto* tab = FindTabLayout("TabMain")) tab->SelectItem(1);
  if (CControlUI* c = m_pm.FindControl("HorOriCtrlLayout")) c->SetVisible(false);
  std::weak_ptr<bool> alive = m_alive;
  // The rows are built 200 ms later. The page may be closed by then, so the flag is checked before
  // anything else, and the controls are looked up only at that point.
  CMessageWindow::PostDelayed(m_hWnd, 200, [this, alive] {
    if (auto a = alive.lock(); !a || !*a) return;
    CControlUI* each = m_pm.FindControl("EachSentenceLayout");
    auto* box = each != nullptr ? static_cast<CContainerUI*>(each->GetInterface("Container")) : nullptr;
    std::vector<WordRowPtr> copy;
    {
      vek::MutexLock lock(m_lock);
      // Copied under the lock so that BuildItems runs without holding it.
      copy = m_sentences;
    }
    m_practise->BuildItems(box, copy, m_followType);
  });
  // While the probe is still running the audio is left alone; stopping it here could keep the
  // length from ever becoming known.
  if (m_lengthKnown) {
    m_model->Stop();
    std::weak_ptr<bool> alive2 = m_alive;
    CMessageWindow::Post(m_hWnd, [this, alive2] {
      if (auto a = alive2.lock(); a && *a) OnModelAudioEnded();
    });
  }
}

void CFollowFrameWnd::ShowWholeTextMode() {
  if (auto* tab = FindTabLayout("TabMain")) tab->SelectItem(0);
  if (CControlUI* c = m_pm.FindControl("HorOriCtrlLayout")) c->SetVisible(true);
  m_practise->StopSelected();
  StopSentencePlayer();
}

void CFollowFrameWnd::OnTranslateChanged() {
  auto* option = dynamic_cast<COptionUI*>(m_pm.FindControl("OpTranslate"));
  const bool shown = option != nullptr && option->IsSelected();
  if (m_content) m_content->ShowTranslations(shown);
  m_practise->ShowTranslations(shown);
}

// The shared pointer keeps the row alive after the lock is released; an unknown id gives null.
WordRowPtr CFollowFrameWnd::FindSentence(int id) {
  vek::MutexLock lock(m_lock);
  for (const WordRowPtr& s : m_sentences) {
    if (s->ItemID == id) return s;
  }
  return nullptr;
}

void CFollowFrameWnd::StopSentencePlayer() {
  ::KillTimer(m_hWnd, kSegmentTimer);
  if (!m_sentence || !m_sentence->HasPlayer()) return;
  // The tag is saved before it is cleared, since it tells m_practise which button has to go back
  // to its idle look.
  const CString tag = m_sentence->GetMediaPath();
  m_sentence->Stop();
  m_sentence->Release();
  m_sentence->SetMediaPath(CString());
  m_practise->SetPlayStateByTag(tag, false);
}

// Runs before each action of a sentence button, so that recording and playback never overlap. The
// stop button only ends its own recording; the others end a running recording and then the
// sentence player.
void CFollowFrameWnd::PrepareSentenceButton(int id, bool stopOnly) {
  m_practise->SelectSentence(id);
  if (stopOnly) {
    m_practise->StopRecord(id, true);
    return;
  }
  if (m_practise->IsBusy()) m_practise->StopRecord(0, false);
  StopSentencePlayer();
}

void CFollowFrameWnd::PlaySentence(CControlUI* button, int id, bool play) {
  if (!play) {
    // The playing button sits one level deeper than the play button, so its tab is the grandparent
    // here and the parent further down. The sound itself was already stopped by
    // PrepareSentenceButton.
    if (auto* tab = button->GetParent() != nullptr ? dynamic_cast<CTabLayoutUI*>(button->GetParent()->GetParent())
                                                   : nullptr) {
      tab->SelectItem(0);
    }
    return;
  }
  WordRowPtr s = FindSentence(id);
  if (!s || !m_sentence->Open(GetMaterialPath())) return;
  m_sentence->Play(2);
  // A sentence from 3.2 to 5.0 s starts at 3200 ms and gets 5000 as its stop time. The 50 ms timer
  // set below compares the two in OnTimer, so playback may run on for about one tick.
  m_sentence->SetTime(static_cast<std::int64_t>(s->BeginTime * 1000));
  m_sentence->SetStopTime(static_cast<std::int64_t>(s->EndTime * 1000));
  CString tag;
  // "A12" marks the model audio of sentence 12 and "B12" the replay of its recording, which keeps
  // the two buttons of a row apart.
  tag.Format("A%d", id);
  m_sentence->SetMediaPath(tag);
  ::SetTimer(m_hWnd, kSegmentTimer, 50, nullptr);
  if (auto* tab = dynamic_cast<CTabLayoutUI*>(button->GetParent())) tab->SelectItem(1);
}

void CFollowFrameWnd::ReplaySentence(CControlUI* button, int id, bool play) {
  if (!play) {
    if (auto* tab = button->GetParent() != nullptr ? dynamic_cast<CTabLayoutUI*>(button->GetParent()->GetParent())
                                                   : nullptr) {
      tab->SelectItem(0);
    }
    return;
  }
  CString tag;
  tag.Format("B%d", id);
  // For a stored recording this returns true before the file has arrived, so the button already
  // shows the playing look during the transfer.
  if (!PlayAudioUrl(m_practise->GetRecordPath(id), tag)) return;
  if (auto* tab = dynamic_cast<CTabLayoutUI*>(button->GetParent())) tab->SelectItem(1);
}

bool CFollowFrameWnd::PlayAudioUrl(const CString& path, const CString& tag) {
  // A path this short means there is nothing to play, and it is turned down without a warning.
  if (path.GetLength() <= 3) return false;
  if (!CFollowPractiseHandler::IsReplayablePath(path)) {
    VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", path.GetString());
    m_openers.ShowWarning(m_hWnd, 0, "录音文件不存在", 3000, -1, 100);
    return false;
  }
  CString lower = path;
  lower.MakeLower();
  // Compared in lower case, and "https" passes as well. Whatever does not begin this way is opened
  // directly as a local file.
  if (lower.Left(4) != "http") {
    if (!m_sentence->Open(path)) return false;
    // Removes the stop time a model sentence may have left behind, as a recording plays to its
    // end.
    m_sentence->SetStopTime(0);
    m_sentence->Play(2);
    m_sentence->SetMediaPath(tag);
    return true;
  }
  // A stored recording: fetched on a background task, played when the copy arrives and the page
  // is still there.
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  // The task keeps its own copy of the transfer inputs: it may run after the page is gone.
  win::JobExecutor::Program().Run([this, self, alive, path, tag, transfer = m_services.requests.Transfer()] {
    const bool ok = CDownLoadFile::EnsureLocalCopy(path, CString(), transfer);
    if (!ok) {
      VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", path.GetString());
      return;
    }
    CMessageWindow::Post(self, [this, alive, path, tag, dataFolder = transfer.dataFolder] {
      if (auto a = alive.lock(); !a || !*a) return;
      const CString file = CDownLoadFile::GetLocalPath(path, dataFolder);
      if (!m_sentence->Open(file)) return;
      m_sentence->SetStopTime(0);
      m_sentence->Play(2);
      m_sentence->SetMediaPath(tag);
    });
  });
  return true;
}

void CFollowFrameWnd::ShowUseTime(bool on) {
  if (!IsHomework()) return;
  CControlUI* label = m_pm.FindControl("UseTime");
  // Does nothing when the label is already in the wanted state, which makes repeated calls
  // harmless to the running timer.
  if (label == nullptr || label->IsVisible() == on) return;
  label->SetVisible(on);
  if (!on) {
    ::KillTimer(m_hWnd, kUseTimeTimer);
    return;
  }
  // Written at once, because the first timer tick comes only a second later.
  label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
  ::SetTimer(m_hWnd, kUseTimeTimer, 1000, nullptr);
}

void CFollowFrameWnd::OnWindowInit(TNotifyUI&) {
  if (!IsHomework()) return;
  // The label is hidden and the homework time ended before the countdown is opened, and the time
  // is begun again only after that call returns.
  ShowUseTime(false);
  CHomeworkTime* timer = &m_homeworkTime;
  timer->SetEnd(m_homeworkId, true, false, true);
  m_openers.ShowCountDown(m_hWnd, m_homeworkId, CString(), 0, 3, 0, nullptr);
  timer->SetBegin(m_homeworkId, false, false);
  ShowUseTime(true);
}

bool CFollowFrameWnd::BlockWhileRecording(const CString& name) {
  // While a recording runs only its stop button gets through; even closing the window is refused
  // with a warning.
  if (!m_practise->IsBusy() || name == "BtnStop_Practise") return false;
  m_openers.ShowWarning(m_hWnd, 1, "录音中, 请稍候", 3000, -1, 100);
  return true;
}

void CFollowFrameWnd::Notify(TNotifyUI& msg) {
  const CString name = msg.pSender != nullptr ? CString(msg.pSender->GetName().GetData()) : CString();
  // Checked before the click is passed on, so OnClick never sees a click that was refused.
  if (msg.sType == "click" && BlockWhileRecording(name)) return;
  if (msg.sType == "valuechanged" && name == "PrgPositionChanged") {
    OnSeek();
    return;
  }
  if (msg.sType == "selectchanged" && name == "OpTranslate") {
    OnTranslateChanged();
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CFollowFrameWnd::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  const CString name = sender->GetName().GetData();
  const CString data = sender->GetUserData().GetData();
  if (name == "BtnClose") {
    ExitStudy();
  } else if (name == "BtnPlay") {
    PlayModelAudio();
  } else if (name == "BtnPause") {
    PauseModelAudio();
  } else if (name == "BtnChallenge") {
    OnChallenge();
  } else if (name == "BtnLastScore" || name == "BtnLastScore2") {
    OnLastScore(data);
  } else if (name == "BtnAction") {
    OnAction(data);
  } else if (name == "OpOri") {
    ShowWholeTextMode();
  } else if (name == "OpEach") {
    ShowEachMode();
  } else if (name == "BtnPlay_Practise" || name == "BtnPlaying_Practise") {
    PrepareSentenceButton(IdOf(sender), false);
    // The name tells the direction: the play button starts the sentence, its playing counterpart
    // only switches the look back. The replay buttons work the same way.
    PlaySentence(sender, IdOf(sender), name == "BtnPlay_Practise");
  } else if (name == "BtnRecord_Practise") {
    PrepareSentenceButton(IdOf(sender), false);
    m_practise->StartRecordAndScore(IdOf(sender));
  } else if (name == "BtnStop_Practise") {
    PrepareSentenceButton(IdOf(sender), true);
  } else if (name == "BtnReplay_Practise" || name == "BtnReplaying_Practise") {
    PrepareSentenceButton(IdOf(sender), false);
    ReplaySentence(sender, IdOf(sender), name == "BtnReplay_Practise");
  } else if (name == "BtnItem") {
    m_practise->SelectSentence(IdOf(sender));
  } else if (name == "BtnActionForEachOnly") {
    OnNextOrSubmit(data);
  }
}

LRESULT CFollowFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  switch (wParam) {
    case FollowSentenceScoring::kScoreTimer:
      OnScoreTimeout();
      break;
    case CFollowPractiseHandler::kCountDownTimer:
      m_practise->OnCountDownTick();
      break;
    case kSegmentTimer:
      // Ends a model sentence at its stop time; StopSentencePlayer also kills this timer.
      if (m_sentence->HasPlayer() && m_sentence->GetTime() >= m_sentence->GetStopTime()) StopSentencePlayer();
      break;
    case kUseTimeTimer:
      if (CControlUI* label = m_pm.FindControl("UseTime")) {
        label->SetText(ItemText::FormatMinSec(m_homeworkTime.GetStartTime()).GetString());
      }
      break;
    default:
      // Timers of others are reported as not handled.
      bHandled = FALSE;
  }
  return 0;
}

bool CFollowFrameWnd::StartRecorder(const CString& path) {
  StudyRecorder().StartRecord(path, EngineUtil::StreamAudioCallback(m_services.scores));
  // The recorder is asked whether it really runs, so a failed start returns false and leaves
  // nothing for StopRecorder to do.
  m_recorderOn = StudyRecorder().IsRecording();
  return m_recorderOn;
}

void CFollowFrameWnd::StopRecorder() {
  // The recorder is shared, so a window that did not start it must not stop it.
  if (!m_recorderOn) return;
  StudyRecorder().StopRecord();
  m_recorderOn = false;
}
