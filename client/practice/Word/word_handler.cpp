/*
 * Runs the recording, scoring and sound playback behind the word windows, plus the pool jobs they
 * need. A scoring attempt fills the shared task, opens either the stream engine or the cloud
 * stream, then feeds it recorded blocks until the attempt is stopped and a timer bounds the wait
 * for a result. If the stream engine is on but not running at the end, the finished wav file is
 * scored by a pool job instead. Work that comes back to the UI thread checks the handler's alive
 * token first, and the owner window has to be set before scoring or web playback begins.
 */
#include "client/practice/Word/word_handler.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <utility>

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/practice_helpers.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/stream_listener.h"
#include "client/server/download_file.h"
#include "client/ui/dialog_builder_callback.h"
#include "livegrade/livegrade.h"
#include "platform/dui/builder.h"

namespace {

constexpr int kNormalSpeed = 2;

// Lower-cased first n characters of the text.
std::string LowerPrefix(const CString& text, int n) {
  // The length is capped at the text's own, so a text shorter than n is taken whole.
  std::string out(text.GetString(), static_cast<std::size_t>(std::min(n, text.GetLength())));
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The finished recording scored online (the stream client ran nothing): a task of its own with
// the six texts the route needs.
void ScoreOnlineFile(TaskResource task, HWND owner, const JobServices::Scores& scores) {
  VEK_LOG(LOG_INFO, "Send task to engine(online file) for dub");
  FileScoreEngine::ScoreFile(1, std::move(task), owner, scores);
}

// One run of a function on the client's pool.
class WordJob : public ThreadRequest {
 public:
  explicit WordJob(std::function<int()> fn) : m_fn(std::move(fn)) {}
  int Execute() override {
    const int rc = m_fn();
    // The result is held in a local because the function object is gone after this line; nothing
    // may touch a member from here on.
    delete this;
    return rc;
  }

 private:
  std::function<int()> m_fn;
};

}  // namespace

// True means the pool has taken the request, which deletes itself after running, so it must not be
// used here again. False means the job will not run; the request is deleted here and the caller
// has to handle the failure.
bool WordJobs::Run(const char* what, std::function<int()> job) {
  auto* request = new WordJob(std::move(job));
  if (!VekGlobal::GetThreadPool().PostRequest(request)) {
    VEK_LOG(LOG_ERROR, "word job %s not queued", what);
    delete request;
    return false;
  }
  return true;
}

// Polls the whole client pool every 2 ms, so jobs queued elsewhere also keep it waiting. Idleness
// is tested before the deadline, so an idle pool gives true even with a timeout of 0.
bool WordJobs::WaitIdle(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!VekGlobal::GetThreadPool().Idle()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

CWordBaseHandler::CWordBaseHandler()
    : m_player(std::make_unique<CMediaPlayer>()),
      m_task(std::make_shared<TaskResource>()),
      m_alive(std::make_shared<int>(0)) {
  m_player->SetEndCallback(&OnMediaPlayerEnded);
}

CWordBaseHandler::~CWordBaseHandler() {
  // The token goes first, so tasks already posted to the UI thread find it expired and leave the
  // handler alone.
  m_alive.reset();
  StopAudio();
}

void CWordBaseHandler::SetOwnerWindow(HWND owner) {
  m_owner = owner;
  m_player->SetHwnd(owner);
}

void CWordBaseHandler::SetTaskId(const CString& taskId) {
  m_taskId = taskId;
  m_homework = IsNonZeroText(taskId);
}

void CWordBaseHandler::StartScore(int materialId, const WordExData& word, std::function<void()> onStarted) {
  CString idText;
  idText.Format("%d", materialId);
  const bool stream = m_scores.StreamEngineOn();
  // A stream left from an earlier attempt is suspended before this one starts; otherwise the new
  // blocks would meet the old stream.
  if (stream && lgr::IsStreamScoreBusy() != 0) lgr::SuspendStreamScore();

  TaskResource& task = *m_task;
  task.region = word.engine_area;
  task.engineType = word.engine_type;
  task.category = word.mark_type;
  const CString pattern = m_requests.ScorePattern(CResourceUtil::GetResourceValue("", m_requests));
  // Also fills task.recordFile with the bare file name.
  task.wavPath = MakeRecordPath(idText, task.recordFile);
  task.materialId = idText;
  task.id = EngineUtil::MakeTaskId("SCORE", -1);

  // Only the stream engine's start changes this value, and it is only logged: a refused start does
  // not stop the recording, and FinishScore picks the other route later.
  int init = 1;
  if (stream) {
    // Words carry no paper: the stream client refuses to start (258) and StopScore scores the
    // recording online instead.
    auto listener = std::make_shared<CEngineStreamListenerImpl>(m_owner, "-1", task, m_scores);
    init = lgr::StartStreamScore(task.category.GetString(), "", task.region.GetString(), "-1",
                                 (idText + "_0").GetString(), pattern.GetString(), listener);
  } else {
    const CString pprResId = CTblOpr::getPprResIdByMaterial(idText, m_scores.Version());
    task.context = m_taskId;
    if (m_scores.cloud != nullptr) {
      m_scores.cloud->FileTaskContext(task.id, m_taskId);
      m_scores.cloud->StartStreamTask(m_owner, pprResId, task.category, task.id, task.wavPath, task.region);
    }
  }
  VEK_LOG(LOG_DEBUG, "Send task to engine(online stream)[%s], mode=%s, init=%d",
          task.region.IsEmpty() ? "RidiruVI" : "EnginePEXA", pattern.GetString(), init);
  VEK_LOG(LOG_DEBUG, "[lgr] param %s, %s, %s, %s, %s", task.wavPath.GetString(), task.materialId.GetString(),
          task.region.GetString(), task.engineType.GetString(), task.category.GetString());

  // Recording starts after the stream is opened, so the first blocks have somewhere to go. The
  // callback holds its own copy of the services and not the handler.
  m_recorder.StartRecord(task.wavPath,
                         [scores = m_scores](const char* data, int length) { OnRecordData(data, length, scores); });

  if (onStarted) {
    std::weak_ptr<int> alive = m_alive;
    CMessageWindow::Post(m_owner, [alive, onStarted = std::move(onStarted)] {
      if (!alive.expired()) onStarted();
    });
  }
}

void CWordBaseHandler::OnRecordData(const char* data, int length, const JobServices::Scores& scores) {
  if (data == nullptr || length <= 0) return;
  // The block goes to the stream that runs (the stream engine's while it is busy, else the stream
  // task of the services' cloud facade).
  if (lgr::IsStreamScoreBusy() != 0) {
    // The library copies the block; its parameter is not const.
    lgr::AppendStreamScore(false, reinterpret_cast<unsigned char*>(const_cast<char*>(data)), length);
  } else if (scores.cloud != nullptr) {
    scores.cloud->AppendToStream(reinterpret_cast<const unsigned char*>(data), length);
  }
}

// Scores whatever StartScore put into the task; the id passed in is ignored. The timer is set on
// every route, so the wait ends even when no result arrives.
void CWordBaseHandler::StopScore(int /*materialId*/) {
  m_recorder.StopRecord();
  FinishScore();
  ::SetTimer(m_owner, kResultTimer, kResultWaitMs, nullptr);
}

void CWordBaseHandler::FinishScore() {
  if (!m_scores.StreamEngineOn()) {
    if (m_scores.cloud != nullptr) m_scores.cloud->FinishStreamTask();
    return;
  }
  if (lgr::IsStreamScoreBusy() != 0) {
    lgr::StopStreamScore();
    return;
  }
  VEK_LOG(LOG_INFO, "No task found in [lgr], change to online file");
  // The job gets its own copy, because m_task can be refilled by the next attempt or lose its id
  // through ClearTaskId while the job still waits in the pool.
  TaskResource copy;
  copy.id = m_task->id;
  copy.wavPath = m_task->wavPath;
  copy.category = m_task->category;
  copy.region = m_task->region;
  copy.materialId = m_task->materialId;
  copy.engineType = m_task->engineType;
  const HWND owner = m_owner;
  RunScoringJob("WordOnlineFile", [copy, owner, scores = m_scores] { ScoreOnlineFile(copy, owner, scores); });
}

void CWordBaseHandler::ClearTaskId() { m_task->id.Empty(); }

void CWordBaseHandler::PlayAudioUrl(const CString& pathOrUrl, const CString& tag) {
  if (pathOrUrl.GetLength() < 4) return;
  const std::string scheme = LowerPrefix(pathOrUrl, 8);
  const bool web = scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0;
  // Only the two web schemes are fetched.
  if (scheme.rfind("ftp", 0) == 0) {
    VEK_LOG(LOG_WARNING, "word audio address refused (only http and https are fetched): %s", pathOrUrl.GetString());
    return;
  }
  if (!web) {
    PlayLocalAudio(pathOrUrl, tag);
    return;
  }
  // The job carries this but does not use it on the pool thread; only the posted task does, after
  // checking the token on the UI thread, where the audio is then played.
  std::weak_ptr<int> alive = m_alive;
  const HWND owner = m_owner;
  const CString url = pathOrUrl;
  CMessageWindow::Instance();  // the UI thread's task window exists before the job posts to it
  // The job keeps its own copy of the transfer inputs: it may run after this handler is gone.
  const bool queued = WordJobs::Run("DownloadAndPlay", [this, alive, owner, url, tag,
                                                        transfer = m_requests.Transfer()] {
    if (!CDownLoadFile::EnsureLocalCopy(url, CString(), transfer)) {
      VEK_LOG(LOG_WARNING, "word audio not downloaded: %s", url.GetString());
      return -1;
    }
    const CString local = CDownLoadFile::GetLocalPath(url, transfer.dataFolder);
    CMessageWindow::Post(owner, [this, alive, local, tag] {
      if (!alive.expired()) PlayLocalAudio(local, tag);
    });
    return 0;
  });
  if (!queued) VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", pathOrUrl.GetString());
}

void CWordBaseHandler::PlayLocalAudio(const CString& path, const CString& tag) {
  // Open returns 0 on failure; the tag is then not set and nothing is played.
  if (m_player->Open(path) == 0) {
    VEK_LOG(LOG_ERROR, "Fail in PlayAudioUrl %s", path.GetString());
    return;
  }
  m_player->SetMediaPath(tag);
  m_player->Play(kNormalSpeed);
}

void CWordBaseHandler::PlayResultSound(bool correct) {
  CString path;
  path.Format("%s\\load\\%s", AppPaths::GetAppDirectory().GetString(), correct ? "correct.wav" : "error.wav");
  PlayLocalAudio(path, CString());
}

void CWordBaseHandler::StopAudio() {
  if (!m_player) return;
  m_player->Stop();
  m_player->Release();
}

// Returns the full path and hands the bare name back in fileName. Material 57 gives a name like
// "word_57_1700000000000_1.wav". The counter is shared by all handlers and keeps two names made in
// the same millisecond apart; it restarts with the program, when the time tells the names apart.
CString CWordBaseHandler::MakeRecordPath(const CString& materialIdText, CString& fileName) {
  static std::atomic<unsigned> counter{0};
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  fileName.Format("word_%s_%lld_%u.wav", materialIdText.GetString(), ms, ++counter);
  CString path;
  path.Format("%s\\userdata\\record\\%s", AppPaths::GetAppDirectory().GetString(), fileName.GetString());
  return path;
}

DuiLib::CControlUI* CWordBaseHandler::CreateControl(const CString& xml) {
  DuiLib::CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  // Neither a paint manager nor a parent is passed, so the new control belongs to no window until
  // the caller adds it to a container.
  return builder.Create(xml.GetString(), nullptr, &callback, nullptr, nullptr);
}

// Plain ASCII ranges, independent of the locale: digits, hyphens, apostrophes and the bytes of
// accented or Chinese characters give false.
bool CWordBaseHandler::IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
