/*
 * Runs a dubbing sentence from recording to stored score, and fetches dub list pages on pool jobs.
 * StartSentence fills the shared task, opens a scoring route and starts the recorder; StopSentence
 * ends both and arms the score timer; TakeScoreReply later matches the reply to the task by id and
 * writes the result into the sentence's score record. Two counters discard outdated work: the
 * request number for list pages and the liveness generation for a sentence's timed callbacks. The
 * task is overwritten by each new sentence, so the file scoring job works on its own copy.
 */
#include "client/practice/dub/dub_handler.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/mic_recorder.h"
#include "client/core/score_adjust.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/paper/paper_util.h"
#include "client/paper/score_result.h"
#include "client/practice/dub/dub_util.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/stream_listener.h"
#include "livegrade/livegrade.h"
#include "platform/dui/label.h"
#include "platform/win/file.h"

namespace {

// Takes the lock for the comparison alone, so the caller runs its callback without holding it.
bool IsLatest(CDubHandler::Requests& requests, std::uint64_t number) {
  vek::MutexLock lock(requests.lock);
  return requests.latest == number;
}

// One fetch of a list page, run on a pool thread. The job holds the handler weakly and the
// numbering strongly, so it can finish after the handler is gone and still tell whether its answer
// is the latest.
class CDubListRequest : public ThreadRequest {
 public:
  CDubListRequest(std::weak_ptr<CDubHandler> handler, std::shared_ptr<CDubHandler::Requests> requests,
                  std::uint64_t number, HWND window, int pageIndex, int perCount, CDubHandler::Callback callback,
                  DubData& dubs, const JobServices::Requests& service)
      : m_dubs(dubs),
        m_service(service),
        m_handler(std::move(handler)),
        m_requests(std::move(requests)),
        m_number(number),
        m_window(window),
        m_pageIndex(pageIndex),
        m_perCount(perCount),
        m_callback(std::move(callback)) {}

  // Fetches outside the lock, then stores under it. A failed fetch stores nothing, yet the latest
  // request still posts its callback so that the page hears of the failure.
  int Execute() override {
    const CString parent = ResourceRows::Of(m_service).GetCurrentUserInfo().ParentID;
    std::shared_ptr<const DubGroup> page;
    const int code = DubUtil::FetchDubList(parent, DubUtil::kExamModule, 0, m_perCount, m_pageIndex, page, m_service);
    if (code != 0) VEK_LOG(LOG_ERROR, "dub list request failed, code=%d", code);
    bool latest = false;
    {
      // Checked and stored in one step: a later request's answer is never overwritten by this one.
      vek::MutexLock lock(m_requests->lock);
      latest = m_requests->latest == m_number;
      if (latest && code == 0) DubUtil::StoreDubList(m_dubs, DubUtil::kExamModule, page);
    }
    if (!latest) {
      VEK_LOG(LOG_INFO, "dub list page %d answered after a later request: dropped", m_pageIndex);
    } else {
      std::weak_ptr<CDubHandler> handler = m_handler;
      CDubHandler::Callback callback = std::move(m_callback);
      // The closure takes copies of the members it needs because the job is deleted before the UI
      // thread runs it.
      CMessageWindow::Post(m_window, [handler, requests = m_requests, number = m_number, window = m_window, callback,
                                      page] {
        // A page asked for after this one was posted makes it stale as well.
        if (::IsWindow(window) && !handler.expired() && callback && IsLatest(*requests, number)) callback(page);
      });
    }
    // A queued job owns itself. From here on only the local code may be used, no member.
    delete this;
    return code;
  }

 private:
  DubData& m_dubs;  // the run's, which outlives the job
  const JobServices::Requests m_service;  // the handler's request services, copied
  std::weak_ptr<CDubHandler> m_handler;
  std::shared_ptr<CDubHandler::Requests> m_requests;
  std::uint64_t m_number;
  HWND m_window;
  int m_pageIndex;
  int m_perCount;
  CDubHandler::Callback m_callback;
};

}  // namespace


// Each call takes the next number, which at once makes every earlier request stale. With requests
// 1 and 2 pending, an answer to 1 finds latest at 2 and is dropped, whichever arrives first.
bool CDubHandler::RequestDubList(HWND window, int pageIndex, int perCount, Callback callback) {
  CMessageWindow::Instance();  // the UI thread's task window exists before the job needs it
  std::uint64_t number = 0;
  {
    vek::MutexLock lock(m_requests->lock);
    number = ++m_requests->latest;
  }
  // weak_from_this is empty unless a shared_ptr owns the handler; for a handler held by value the
  // job would see an expired pointer and not run the callback.
  auto* job = new CDubListRequest(weak_from_this(), m_requests, number, window, pageIndex, perCount,
                                  std::move(callback), m_dubs, m_service);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "dub list request not queued");
    // A refused job never reaches Execute, which would otherwise delete it.
    delete job;
    return false;
  }
  return true;
}

// ---- the handler ------------------------------------------------------------------------------

namespace {

// Letters, digits, "-" and "_" stay; every other character becomes "_".
CString DubSafeName(const CString& text) {
  CString out = text;
  for (int i = 0; i < out.GetLength(); ++i) {
    // isalnum is undefined for negative values, which a plain char above 127 can be, hence the
    // unsigned cast.
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (!std::isalnum(c) && c != '-' && c != '_') out.SetAt(i, '_');
  }
  return out;
}

// A recording's file name that can stand in a path: no separators, no "..", not empty.
bool IsPlainFileName(const CString& name) {
  const std::string text = name.GetString();
  return !text.empty() && text.find_first_of("/\\:") == std::string::npos && text.find("..") == std::string::npos;
}

}  // namespace

// The temp folder is made here, ahead of any composition; a failure is only logged and the handler
// stays usable for recording. The liveness generation starts at 0, so the first sentence gets 1.
CDubHandler::CDubHandler(const JobServices& services, DubData& dubs)
    : m_scores(services.scores),
      m_service(services.requests),
      m_dubs(dubs),
      m_requests(std::make_shared<Requests>()),
      m_task(std::make_shared<TaskResource>()),
      m_dub(dubs.GetCurrentDub()),
      m_alive(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  const std::string temp = std::string(AppPaths::GetAppDirectory().GetString()) + "\\ffmpeg\\temp";
  if (!win::CreateDirectories(temp)) VEK_LOG(LOG_ERROR, "[dub] cannot make %s", temp.c_str());
}

// Defined here because the header only declares CMicRecorder, and unique_ptr needs the complete
// type to delete it.
CDubHandler::~CDubHandler() = default;

void CDubHandler::SetListItem(int module) {
  m_module = module;
  m_listItem = m_dubs.FindListItem(module, std::atoi(m_dub.id.GetString()));
}

// For dub "12" and material "a/3" at second 1700000000 the name is "dub_12_a_3_1700000000.wav".
// Reducing the ids keeps separators and dots out of the name, so it also passes IsPlainFileName
// when the result document is saved.
CString CDubHandler::MakeRecordPath(const CString& materialId, CString& fileName) const {
  fileName.Format("dub_%s_%s_%d.wav", DubSafeName(m_dub.id).GetString(), DubSafeName(materialId).GetString(),
                  static_cast<int>(std::time(nullptr)));
  CString path;
  path.Format("%s\\userdata\\record\\%s", AppPaths::GetAppDirectory().GetString(), fileName.GetString());
  return path;
}

void CDubHandler::CancelStreamScore() {
  if (lgr::IsStreamScoreBusy() == 1) lgr::SuspendStreamScore();
}

// Called for each recorded block. The route is looked up per block, so the data follows whichever
// stream is running at that moment; false means that no route took the block.
bool CDubHandler::OnRecordData(const char* data, int count, const JobServices::Scores& scores) {
  // The block goes to the stream that runs (the stream engine's while it scores, else the stream
  // task of the services' cloud facade).
  if (lgr::IsStreamScoreBusy() == 1) {
    // The library copies the block; its parameter is not const.
    return lgr::AppendStreamScore(false, reinterpret_cast<unsigned char*>(const_cast<char*>(data)), count) == 0;
  }
  return scores.cloud != nullptr && scores.cloud->AppendToStream(reinterpret_cast<const unsigned char*>(data), count);
}

void CDubHandler::StartSentence(const CString& materialId, SentenceEndCallback onEnd, ProgressCallback onProgress) {
  CMessageWindow::Instance();  // the UI thread's task window exists before anything is queued
  // Must come before the recorder starts: OnRecordData prefers a busy stream, so one left from the
  // previous sentence would receive this sentence's sound.
  CancelStreamScore();
  const DubSentence sentence = DubSentence::FindByMaterialId(m_dub, materialId);
  m_task->region = sentence.engine_area;
  m_task->category = sentence.mark_type;
  const CString params = m_service.ScorePattern(CString(m_service.Token().c_str()));
  CString fileName;
  m_task->wavPath = MakeRecordPath(materialId, fileName);
  m_task->recordFile = fileName;
  m_task->materialId = materialId;
  // A new id for each start lets TakeScoreReply turn away a late reply to the previous sentence.
  m_task->id = EngineUtil::MakeTaskId("SCORE", -1);
  // The sentence is a local copy, but its score pointer is shared, so these writes reach the
  // handler's dub.
  sentence.score->record_file = m_task->recordFile;
  sentence.score->record_path = m_task->wavPath;

  int init = 1;
  if (m_scores.StreamEngineOn()) {
    // The listener is built from the task, so the path, ids and category have to be set by now.
    auto listener = std::make_shared<CEngineStreamListenerImpl>(m_owner, "-1", *m_task, m_scores);
    init = lgr::StartStreamScore(m_task->category.GetString(), "", m_task->region.GetString(), "-1",
                                 (materialId + "_0").GetString(), params.GetString(), listener);
  } else {
    const CString resourceId = CTblOpr::getPprResIdByMaterial(materialId, m_scores.Version());
    m_task->homeworkId = m_homeworkId;
    if (m_scores.cloud != nullptr) {
      m_scores.cloud->FileTaskContext(m_task->id, m_homeworkId);
      m_scores.cloud->StartStreamTask(m_owner, resourceId, m_task->category, m_task->id, m_task->wavPath,
                                      m_task->region);
    }
  }
  // The cloud route does not set init, so the log shows its starting value 1 there.
  VEK_LOG(LOG_DEBUG, "Send task to engine(online stream)[%s], mode=%s, init=%d", params.GetString(),
          m_task->region.IsEmpty() ? "RidiruVI" : "EnginePEXA", init);

  // The recorder starts after the scoring route is open, so that the first blocks already have
  // somewhere to go.
  if (m_recorderHooks.start) {
    m_recorderHooks.start(m_task->wavPath);
  } else {
    if (!m_recorder) m_recorder = std::make_unique<CMicRecorder>();
    // The callback runs on the recorder's thread, so it captures a copy of the services and
    // touches no member of the handler.
    m_recorder->StartRecord(m_task->wavPath,
                            [scores = m_scores](const char* data, int count) { OnRecordData(data, count, scores); });
  }
  PostSentenceTasks(sentence, std::move(onEnd), std::move(onProgress));
}

// Queues all progress steps and the end at once as delayed tasks. None is cancelled later; each
// checks on arrival that its generation is still the current one.
void CDubHandler::PostSentenceTasks(const DubSentence& sentence, SentenceEndCallback onEnd,
                                    ProgressCallback onProgress) {
  // The sentence's tasks run only while it is the latest sentence started and not stopped.
  const std::uint64_t generation = ++*m_alive;
  std::weak_ptr<std::atomic<std::uint64_t>> alive = m_alive;
  // False once the handler is destroyed, as the weak pointer no longer locks, or once a start or
  // stop has raised the counter.
  auto current = [alive, generation] {
    auto token = alive.lock();
    return token && token->load() == generation;
  };
  // A negative duration counts as 0, which makes the end callback due at once.
  const int duration = sentence.duration_ms > 0 ? sentence.duration_ms : 0;
  if (onProgress) {
    int t = 100;
    // For 350 ms the steps are due at 100, 200 and 300 ms with 28, 57 and 85 percent. The loop
    // leaves t at 400, so the closing 100 is due at 300 ms.
    for (; t < duration; t += 100) {
      const int percent = static_cast<int>(static_cast<float>(t) / static_cast<float>(duration) * 100.0f);
      CMessageWindow::PostDelayed(m_owner, static_cast<DWORD>(t), [current, onProgress, percent] {
        if (current()) onProgress(percent);
      });
    }
    // The last 100 comes with the last step, or at once for a sentence of 100 ms or less.
    const DWORD last = static_cast<DWORD>(t > 100 ? t - 100 : 0);
    CMessageWindow::PostDelayed(m_owner, last, [current, onProgress] {
      if (current()) onProgress(100);
    });
  }
  if (onEnd) {
    CMessageWindow::PostDelayed(m_owner, static_cast<DWORD>(duration), [current, onEnd] {
      if (current()) onEnd();
    });
  }
}

// Recording stops before scoring is finished, because the file route scores the wav that the
// recorder writes. The timer set at the end covers a reply that does not come; TakeScoreReply
// kills it.
void CDubHandler::StopSentence(const CString& /*materialId*/) {
  ++*m_alive;  // the stopped sentence's end and progress are not delivered any more
  if (m_recorderHooks.stop) {
    m_recorderHooks.stop();
  } else if (m_recorder) {
    m_recorder->StopRecord();
  }
  FinishSentenceScoring();
  if (m_owner != nullptr) ::SetTimer(m_owner, kScoreTimer, kScoreTimeoutMs, nullptr);
}

// Picks the route by the same switch as StartSentence. With the stream engine on, a running stream
// is simply stopped; if none is running, the recorded file is scored instead.
void CDubHandler::FinishSentenceScoring() {
  if (!m_scores.StreamEngineOn()) {
    if (m_scores.cloud != nullptr) m_scores.cloud->FinishStreamTask();
    return;
  }
  if (lgr::IsStreamScoreBusy() == 1) {
    lgr::StopStreamScore();
    return;
  }
  // The job gets its own task, since the next StartSentence overwrites the shared one. The id is
  // carried over so that the reply still matches, while the scored flag and points keep their
  // initial values.
  TaskResource fresh;
  fresh.id = m_task->id;
  fresh.wavPath = m_task->wavPath;
  fresh.recordFile = m_task->recordFile;
  fresh.category = m_task->category;
  fresh.region = m_task->region;
  fresh.materialId = m_task->materialId;
  fresh.engineType = m_task->engineType;
  HWND owner = m_owner;
  RunScoringJob("DubFileScore", [fresh, owner, scores = m_scores] {
    VEK_LOG(LOG_INFO, "Send task to engine(online file) for dub");
    FileScoreEngine::ScoreFile(1, fresh, owner, scores);
  });
}

// An empty id matches no reply, because TakeScoreReply tests for it before comparing.
void CDubHandler::ClearTaskId() { m_task->id.Empty(); }

void CDubHandler::SetSentenceResult(const CString& materialId, double score, const CString& wordScores,
                                    const CString& wavUrl, const CString& xmlUrl, const CString& wavFileId,
                                    const CString& xmlFileId) {
  // The lookup returns a copy, but the score record behind it is shared, so the result is seen
  // through the handler's dub and through the dub it was copied from.
  DubSentence sentence = DubSentence::FindByMaterialId(m_dub, materialId);
  if (sentence.material_id.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "[dub] result for unknown material %s dropped", materialId.GetString());
    return;
  }
  DubScore& result = *sentence.score;
  result.score = score;
  result.word_scores = wordScores;
  result.scored = true;
  result.xml_url = xmlUrl;
  result.wav_url = wavUrl;
  result.xml_file_id = xmlFileId;
  result.wav_file_id = wavFileId;
}

// True means the reply belonged to the current task and is dealt with, even if it brought no
// score. On false the score timer keeps running, so an unreadable or foreign reply does not end
// the wait.
bool CDubHandler::TakeScoreReply(const CString& replyText) {
  EngineReply reply;
  if (EngineUtil::ParseEngineReply(replyText, reply, m_scores.hostWatch) != 0) return false;
  if (m_task->id.IsEmpty() || reply.id != m_task->id) {
    VEK_LOG(LOG_ERROR, "Fail to find task, taskid:%s", reply.id.GetString());
    return false;
  }
  if (m_owner != nullptr) ::KillTimer(m_owner, kScoreTimer);
  // Both codes end the wait without touching the sentence's stored result.
  if (reply.msgcode == 28682 || reply.msgcode == 28684) return true;
  if (IsUnjudgedCode(reply.msgcode)) {
    // The engine could not judge it (its host ended or was stopped with it, busy, no model): no
    // score, not even 0; the recording is kept and the page says why.
    if (m_owner != nullptr) m_openers.ShowWarning(m_owner, 0, ScoreErrorText(reply.msgcode).str(), 3000, 0, 100);
    return true;
  }
  // The word scores of the result document, for the coloured sentence.
  ScoreResultDetail detail;
  // The trimmed copy only decides whether there is a document to parse; the parser gets the
  // untouched text. Without a document the word scores stay as the detail was constructed.
  CString xml = reply.resultxml;
  xml.Trim();
  if (!xml.IsEmpty()) CPaperUtil::ParseResult(CString(), reply.resultxml, m_task->category, detail, CString(), u"",
                                                   m_scores.adjustWordScores);
  // The engine's 0..5 score, adjusted by the configured rules of the dubbing module (key "110").
  double engineScore = m_scores.AdjustedScore("", "110", m_task->category, reply.resultfs);
  // Rounding happens before and after scaling: an adjusted 4.256 becomes 4.26 and then 85.2,
  // whereas scaling first would give 85.12.
  engineScore = ScoreAdjustRound2(engineScore);
  const double score = ScoreAdjustRound2(engineScore * 20.0);
  m_task->scored = true;
  m_task->point = score;
  const CString file = m_task->recordFile;
  // More than four characters are required because the last four, ".wav", are cut off to form the
  // document's name.
  if (file.GetLength() > 4 && IsPlainFileName(file)) {
    CString path;
    path.Format("%s\\userdata\\xml\\%s.xml", AppPaths::GetAppDirectory().GetString(),
                file.Left(file.GetLength() - 4).GetString());
    CFileUtil::SaveResultXml(path, reply.resultxml);
  }
  SetSentenceResult(m_task->materialId, score, detail.wordScores, reply.wav_url, reply.xml_url, reply.wav_file_id,
                    reply.xml_file_id);
  return true;
}

// Lowers only the flag: the old points, links and recording path stay in the shared records.
// GetDubScore then counts such a sentence as 0.
void CDubHandler::ClearSentenceScores() {
  for (const DubSentence& sentence : m_dub.sentences) sentence.score->scored = false;
}

CString CDubHandler::GetSentenceWavPath(const CString& materialId) const {
  return DubSentence::FindByMaterialId(m_dub, materialId).score->record_path;
}

CString CDubHandler::GetFirstMaterialId() const {
  return m_dub.sentences.empty() ? CString() : m_dub.sentences.front().material_id;
}

int CDubHandler::GetDubScore(bool overall) const {
  if (overall) {
    // A homework reads the dub's own score detail, other practice the list work's average; either
    // gives 0 while its record is absent.
    if (IsNonZeroText(m_homeworkId)) return m_dub.score_detail->present ? m_dub.score_detail->score : 0;
    return m_listItem && m_listItem->score ? m_listItem->score->avg_point : 0;
  }
  if (m_dub.sentences.empty()) return 0;
  double sum = 0;
  for (const DubSentence& sentence : m_dub.sentences) {
    // The running sum is cut to whole points after each addition: 80.6 and 90.7 give 80, then 170.
    if (sentence.score->scored) sum = std::trunc(sum + sentence.score->score);
  }
  // Divides by all sentences, scored or not: a sum of 170 over three sentences, one of them
  // unscored, gives 56.67 and so 57.
  return static_cast<int>(std::lround(sum / static_cast<double>(m_dub.sentences.size())));
}

DuiLib::CLabelUI* CDubHandler::CreateTagLabel(const CString& text) {
  auto* label = new DuiLib::CLabelUI;
  label->SetAttribute("height", "24");
  label->SetAttribute("autocalcwidth", "true");
  label->SetAttribute("bkcolor", "#FFDFF8FE");
  label->SetAttribute("textcolor", "#FF71C6DD");
  // The width follows the text, so the blanks serve as side margins within the coloured
  // background.
  label->SetAttribute("text", ("  " + text + "  ").GetString());
  return label;
}
