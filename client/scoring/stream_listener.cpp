// The stream-score listener and its online-file fallback.
#include "client/scoring/stream_listener.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#undef SCORING_LOG_SOURCE  // one unity batch may hold several of these files
#define SCORING_LOG_SOURCE "Core\\Engine\\AudioStreamScore"
#include "client/scoring/scoring_log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "platform/win/file.h"

namespace {

// The recorder's wav header, written before any sample.
constexpr std::uint64_t kRecorderWavHeaderBytes = 44;

// The recording holds no sound: it ended before the microphone handed over its first buffer, and
// its file is the header alone. A recording that is not there is left to the routes.
bool RecordingHoldsNoSound(const CString& wavPath) {
  const std::optional<std::uint64_t> size = win::FileSize(win::ResolvePath(wavPath.GetString()));
  return size.has_value() && *size <= kRecorderWavHeaderBytes;
}

}  // namespace

CEngineStreamListenerImpl::CEngineStreamListenerImpl(HWND owner, const CString& setId, const TaskResource& task,
                                                     const JobServices::Scores& scores)
    : owner_(owner), setId_(setId), task_(TaskResource::CopyConstruct(task)), scores_(scores) {}

void CEngineStreamListenerImpl::SplitPaperPath(const CString& pprPath, CString& setId, CString& entityId,
                                               CString& order) {
  setId = entityId = order = CString();
  const std::vector<CString> parts = CStringUtil::SplitByChar(pprPath, '_');
  if (parts.size() != 3) return;
  setId = parts[0];
  entityId = parts[1];
  order = parts[2];
  order.Replace(".ppr", "");
}

void CEngineStreamListenerImpl::OnStreamScoreResult(int code, std::shared_ptr<AudioStreamResult> result) {
  const TaskResource& task = *task_;
  const HWND owner = owner_.load();
  if (RecordingHoldsNoSound(task.wavPath)) {
    // Nothing was recorded: whatever the server made of the stream's bare end mark (a score, or a
    // failure the online file could only score as nothing), the answer is no input, as the engine
    // host reports a silent recording (28673, no score).
    SCORING_LOG(LOG_INFO, "[lgr] the recording holds no sound, taskid:%s: no input (28673)", task.id.GetString());
    EngineUtil::PostNoInput(owner, task.id, task.category);
    return;
  }
  if (code == 0 && result) {
    SCORING_LOG(LOG_INFO, "[lgr] score finish! taskid:%s, score:%.2lf, err_code:%d, extra_code:%d, xml:%s, wav:%s",
            task.id.GetString(), static_cast<double>(result->score), result->error_code, result->extra_code,
            result->xml_url.c_str(), result->wav_url.c_str());
    int error = result->error_code;
    if (error != 28673 && error != 28676 && error != 28678) error = 0;
    CString msgcode, score;
    msgcode.Format("%d", error);
    score.Format("%f", static_cast<double>(result->score));
    EngineUtil::SendResultToWindow(owner, task.id, "resultmark", EngineUtil::kEngineWindowTitle, "",
                                   CString(result->xml.c_str()), msgcode, "", score, task.category,
                                   CString(result->xml_url.c_str()), CString(result->wav_url.c_str()), "", "");
    return;
  }
  if (code == kSuspended) {
    // Suspended by the caller, on its own thread: often a window in its destruction, its handle
    // still valid. Whether the answer is still awaited is decided once that thread is done with
    // what it does: a window still there has the recording scored by the file, as after any
    // failure; a closed one has nothing scored again.
    const CString setId = setId_;
    const std::shared_ptr<TaskResource> held = task_;
    JobServices::Scores scores = scores_;
    CMessageWindow::Post(nullptr, [owner, setId, held, scores] { FallBack(owner, setId, *held, kSuspended, scores); });
    return;
  }
  FallBack(owner, setId_, task, code, scores_);
}

void CEngineStreamListenerImpl::FallBack(HWND owner, const CString& setId, const TaskResource& task, int code,
                                         const JobServices::Scores& scores) {
  if (!IsWindow(owner)) {
    SCORING_LOG(LOG_INFO, "[lgr] score suspend! ");
    return;
  }
  if (code == 13) {
    SCORING_LOG(LOG_INFO, "Reconnect stream engine");
    EngineUtil::ReloginStreamEngine(scores);
  }
  SCORING_LOG(LOG_INFO, "[lgr] score failed[code: %d], turn to online file score", code);
  StreamFallbackJob job;
  job.itemId = task.itemId;
  job.taskId = task.id;
  job.wavPath = task.wavPath;
  job.category = task.category;
  // The item windows name the study engine "study"; no engine type means the study engine too.
  job.engineType = task.engineType.IsEmpty() || task.engineType == "study" ? CString(EngineUtil::kEngineWindowTitle)
                                                                           : task.engineType;
  job.setId = setId;
  job.owner = owner;
  job.materialId = task.materialId;
  job.region = task.region;
  job.engineTypeRaw = task.engineType;
  SplitPaperPath(task.pprPath, job.pprSetId, job.pprEntityId, job.pprOrder);
  job.scores = scores;
  RunScoringJob("StreamFallbackJob", [job] { RunOnlineFileFallback(job); });
}

void CEngineStreamListenerImpl::RunOnlineFileFallback(const StreamFallbackJob& job) {
  const int practice = job.engineType == EngineUtil::kEngineWindowTitle ? 1 : 0;
  TaskResource request;
  request.id = job.taskId;
  request.wavPath = job.wavPath;
  request.category = job.category;
  if (job.itemId > 0) {
    SCORING_LOG(LOG_INFO, "Send task to engine(online file)[%s]", job.engineType.GetString());
    request.itemId = job.itemId;
    request.setId = job.setId;
    request.region = EngineUtil::GetEngineRegion(job.engineType, job.scores);
    FileScoreEngine::ScoreFile(practice, request, job.owner, job.scores);
  } else if (!job.materialId.IsEmpty()) {
    SCORING_LOG(LOG_INFO, "Send task to engine(online file) for dub");
    request.materialId = job.materialId;
    request.region = job.region;
    request.engineType = job.engineTypeRaw;
    FileScoreEngine::ScoreFile(1, request, job.owner, job.scores);
  } else {
    request.region = EngineUtil::GetEngineRegion(job.engineType, job.scores);
    request.setId = job.pprSetId;
    request.entityId = job.pprEntityId;
    request.order = std::atoi(job.pprOrder.GetString());
    FileScoreEngine::ScoreFileByIds(practice, request, job.owner, job.scores);
  }
}
