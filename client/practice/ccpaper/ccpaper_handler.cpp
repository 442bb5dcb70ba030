/*
 * Takes one set through practice: LoadSet picks it, NextQuestion moves along it, StartRecording
 * and StopRecording drive the recorder and the stream scoring, and OnReply files the result under
 * the part's id, where PlayAnswer finds it. Init has to come first, because it supplies the
 * window, the player and the services through which LoadSet reaches the store. One task object
 * links a recording to its reply: StartRecording refills it and OnReply compares ids with it. The
 * recorder is shared by all handlers, while each handler owns its player.
 */
#include "client/practice/ccpaper/ccpaper_handler.h"


#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/mic_recorder.h"
#include "client/core/practice_helpers.h"
#include "client/scoring/engine_util.h"
#include "client/server/download_file.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace ccpaper_handler {
namespace {

// Created on first use and deliberately not deleted, so it outlives every handler and no
// destructor runs for it at exit.
CMicRecorder& PracticeRecorder() {
  static auto* recorder = new CMicRecorder;
  return *recorder;
}

// An id from the service that becomes part of a file name: letters, digits, '-' and '_' only.
bool IsPlainToken(const CString& text) {
  // Explicit ranges keep the test independent of the locale: "ab-12" passes, while "a/b", "..", a
  // space or a non-ASCII byte fails. Empty text fails too.
  const std::string s = text.str();
  if (s.empty()) return false;
  for (const char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace
}  // namespace ccpaper_handler

using namespace ccpaper_handler;

// Both callbacks can be replaced after construction. The default start callback captures this and
// reads m_scores when it is called, so Init must have run before the first recording.
CCcPracHandler::CCcPracHandler(const WindowOpeners& openers) : m_openers(openers) {
  startRecorder = [this](const CString& path) {
    PracticeRecorder().StartRecord(path, EngineUtil::StreamAudioCallback(m_scores));
    return PracticeRecorder().IsRecording();
  };
  stopRecorder = [] { PracticeRecorder().StopRecord(); };
}

CCcPracHandler::~CCcPracHandler() {
  *m_alive = false;
  // The shared recorder would go on recording after this handler is gone, so a recording still
  // open is ended here.
  if (m_recording && stopRecorder) stopRecorder();
  if (m_player) {
    m_player->Stop();
    m_player->Release();
  }
}

void CCcPracHandler::Init(CPaintManagerUI* pm, HWND window, const JobServices::Scores& scores) {
  m_pm = pm;
  m_window = window;
  m_scores = scores;
  m_player = std::make_unique<CMediaPlayer>();
  m_player->SetEndCallback(&OnMediaPlayerEnded);
  m_player->SetHwnd(window);
}

CControlUI* CCcPracHandler::Find(const char* name) const { return m_pm != nullptr ? m_pm->FindControl(name) : nullptr; }

// Clears the old set and question first, so an unknown id leaves nothing current. Only the first
// question is checked for parts; later ones may have none, which is why FirstChild tests again.
// Stored answers are kept across loads.
bool CCcPracHandler::LoadSet(const CString& setId) {
  m_setId = setId;
  m_set.reset();
  m_question.reset();
  for (const auto& set : CcPaperItemList::Of(m_scores.requests.ccPaper).Sets()) {
    if (set->id == setId) {
      m_set = set;
      break;
    }
  }
  if (!m_set || m_set->questions.empty() || m_set->questions.front().children.empty()) {
    VEK_LOG(LOG_ERROR, "CCcPracHandler paper data is dirty");
    return false;
  }
  return true;
}

// The position comes from the question's own index, which therefore has to match its place in the
// list. With 3 questions, index 1 leads to 2, and index 2 gives 3, which is refused and leaves the
// question as it was.
bool CCcPracHandler::NextQuestion() {
  if (!m_set || m_set->questions.empty()) return false;
  std::size_t next = 0;
  if (m_question) {
    next = static_cast<std::size_t>(m_question->index) + 1;
    if (next >= m_set->questions.size()) return false;
  }
  // The question stays with the set it came from, whatever the store holds later.
  m_question = std::shared_ptr<const LRQues>(m_set, &m_set->questions[next]);
  // The new question has no score of its own yet.
  m_lastEngineScore = 0;
  return true;
}

int CCcPracHandler::QuestionIndex() const { return m_question ? m_question->index : 0; }
int CCcPracHandler::QuestionCount() const { return m_set ? static_cast<int>(m_set->questions.size()) : 0; }
int CCcPracHandler::QuestionCategory() const { return m_question ? m_question->category : 0; }

// The pointer stays valid as long as m_question keeps the set alive, so it must not be held across
// NextQuestion or LoadSet.
const LRChild* CCcPracHandler::FirstChild() const {
  return m_question && !m_question->children.empty() ? &m_question->children.front() : nullptr;
}

const LRScore* CCcPracHandler::Answer() const {
  const LRChild* child = FirstChild();
  if (child == nullptr) return nullptr;
  const auto it = m_answers.find(child->id);
  return it != m_answers.end() ? &it->second : nullptr;
}

void CCcPracHandler::ShowRecordState(int state, double engineScore) {
  if (auto* record = dynamic_cast<CTabLayoutUI*>(Find("LyRecord"))) {
    // A state without a page of its own falls back to page 0. The text below changes for states 0
    // to 3 only, so state 4 keeps the previous one.
    record->SelectItem(state >= 0 && state < record->GetCount() ? state : 0);
  }
  static const char* const kTexts[] = {"点击录音", "录音中...", "评分中...", ""};
  if (state >= 0 && state <= 3) {
    if (CControlUI* text = Find("RecodTxt")) text->SetText(kTexts[state]);
  }
  if (state != 3) return;
  CControlUI* replay = Find("BtnReplay");
  if (replay == nullptr) return;
  // Scales the engine's 0 to 5 to 0 to 100: 4 becomes 80 and counts as correct, 3.5 becomes 70 and
  // does not. The limit sits just under 80 so that floating-point error cannot turn an exact 80
  // into a wrong answer.
  const double shown = engineScore * 20;
  CString text;
  text.Format("%.0lf", shown);
  replay->SetText(text.GetString());
  const bool correct = shown > 79.9999;
  replay->SetBkImage(correct ? "Word\\Icon_Replay_Correct_Big.png" : "Word\\Icon_Replay_Wrong_Big.png");
  replay->SetAttribute("textcolor", correct ? "#FF00CF6B" : "#FFFA4F4F");
}

int CCcPracHandler::StartRecording() {
  const LRChild* child = FirstChild();
  if (child == nullptr) {
    VEK_LOG(LOG_ERROR, "no child in ques [%d]", m_question ? m_question->id : 0);
    return -1;
  }
  // The same task object serves every recording, so the fields of the previous one are overwritten
  // here. The id must be set before scoring starts, because OnReply accepts a reply by it.
  m_task->id = EngineUtil::MakeTaskId("SCORE", -1);
  m_task->setId = m_set->id;
  m_task->entityId.Format("%d", child->question_id);
  m_task->order = child->order;
  // The ids become the recording's file name: only plain tokens do.
  if (!IsPlainToken(m_task->setId)) {
    VEK_LOG(LOG_ERROR, "CCcPracHandler set id is no plain name: %s", m_task->setId.GetString());
    return -1;
  }
  CString baseName;
  // Set "ab12", question 345 and order 1 give "ab12_345_1".
  baseName.Format("%s_%s_%d", m_task->setId.GetString(), m_task->entityId.GetString(), m_task->order);
  CString fileName;
  m_task->wavPath = EngineUtil::MakeRecordPath(baseName, fileName);
  m_task->recordFile = fileName;
  m_task->category = child->mark_type;
  // Remembers whether the recorder really runs, so that StopRecording and the destructor stop it
  // only then.
  m_recording = startRecorder ? startRecorder(m_task->wavPath) : false;
  return EngineUtil::StartStreamScoring(m_window, m_task, m_scores);
}

// The recorder is stopped before scoring is finished, so no more audio is captured once the end is
// announced. Scoring is finished even if the recorder had not started.
void CCcPracHandler::StopRecording() {
  if (m_recording && stopRecorder) stopRecorder();
  m_recording = false;
  EngineUtil::FinishScoring(m_window, m_task, m_scores);
}

bool CCcPracHandler::OnReply(const CString& text, const std::function<void(double)>& callback) {
  EngineReply reply;
  // Parsing comes before the id check, since a reply that cannot be read has no id to compare. It
  // is reported as -1 whichever task it was meant for.
  if (EngineUtil::ParseEngineReply(text, reply, m_scores.hostWatch) != 0) {
    if (callback) callback(-1);
    return true;
  }
  // A reply belongs to the task it names: an answer of another task is not this recording's.
  if (reply.id != m_task->id) {
    VEK_LOG(LOG_ERROR, "CCcPracHandler reply of another task: %s", reply.id.GetString());
    return false;
  }
  // The answer goes to the question that is current now, so the page must not move on between
  // recording and reply. Recording a part again overwrites its earlier answer.
  if (const LRChild* child = FirstChild()) {
    LRScore& answer = m_answers[child->id];
    answer.questionId = m_question->id;
    answer.order = child->order;
    // Brings 0 to 5 down to 0 to 1: an engine score of 4 is stored as 0.8. The unscaled value is
    // kept in m_lastEngineScore for the record area.
    answer.score = reply.resultfs * 20 / 100;
    answer.wavUrl = reply.wav_url;
    answer.xmlUrl = reply.xml_url;
    answer.extra1.Empty();
    answer.localPath = m_task->wavPath;  // the recording the reply scored
  }
  m_lastEngineScore = reply.resultfs;
  if (callback) callback(reply.resultfs);
  return true;
}

void CCcPracHandler::PlayAnswer() {
  const LRScore* answer = Answer();
  if (answer == nullptr) return;
  // Whether the file exists is checked at each replay, so a recording deleted since then is played
  // from its stored address instead.
  const bool local =
      !answer->localPath.IsEmpty() && win::IsRegularFile(win::ResolvePath(answer->localPath.str()));
  PlayAudioUrl(local ? answer->localPath : answer->wavUrl, CString());
}

// For a web address, true means that the fetch was queued, not that playback began; a later
// failure is only logged or dropped.
bool CCcPracHandler::PlayAudioUrl(const CString& path, const CString& mediaPath) {
  if (path.IsEmpty() || !m_player) return false;
  // The lower-case copy serves the scheme tests only; the path itself is used unchanged, since the
  // rest of an address can be case-sensitive.
  CString lower = path;
  lower.MakeLower();
  // An "ftp" address counts as remote here so that it is not opened as a local file; the scheme
  // check below then refuses it with a notice.
  const bool remote = lower.Left(4) == "http" || lower.Left(3) == "ftp";
  if (!remote) {
    if (m_player->Open(path) == 0) return false;
    m_player->Play(2);
    m_player->SetMediaPath(mediaPath);
    return true;
  }
  if (lower.Left(7) != "http://" && lower.Left(8) != "https://") {
    // Only web addresses are fetched.
    VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", path.GetString());
    m_openers.ShowWarning(m_window, 0, "录音文件不存在", 3000, -1, 100);
    return false;
  }
  HWND window = m_window;
  std::weak_ptr<bool> alive = m_alive;
  // The job keeps its own copy of the transfer inputs: it may run after this handler is gone.
  win::JobExecutor::Program().Run([this, window, alive, path, mediaPath, transfer = m_scores.requests.Transfer()] {
    // Exceptions are caught here so that a failed transfer ends as a log entry and does not leave
    // the job.
    try {
      if (!CDownLoadFile::EnsureLocalCopy(path, CString(), transfer)) {
        VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", path.GetString());
        return;
      }
    } catch (...) {
      VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", path.GetString());
      return;
    }
    // Playback goes back to the window's thread, where the handler is also destroyed, so the flag
    // cannot change between the check and the use of the player. The worker itself only passes
    // this along without using it.
    CMessageWindow::Post(window, [this, alive, path, mediaPath, dataFolder = transfer.dataFolder] {
      if (auto a = alive.lock(); !a || !*a) return;
      if (m_player->Open(CDownLoadFile::GetLocalPath(path, dataFolder)) == 0) return;
      m_player->Play(2);
      m_player->SetMediaPath(mediaPath);
    });
  });
  return true;
}
