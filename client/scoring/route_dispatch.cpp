// The route dispatch of one recording: engine host, stream engine (with its online-file
// fallback) or cloud engine, chosen by the process-wide switches.
#include <ctime>
#include <memory>

#undef SCORING_LOG_SOURCE  // one unity batch may hold several of these files
#define SCORING_LOG_SOURCE "Core\\Utils\\EngineUtil"
#include "client/core/time_util.h"
#include "client/db/tbl_opr.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/scoring_log.h"
#include "client/scoring/stream_listener.h"
#include "livegrade/livegrade.h"

namespace {

enum class Route { EngineHost, Stream, Cloud };

Route CurrentRoute(const JobServices::Scores& scores) {
  if (!scores.StreamScoreOn()) return Route::EngineHost;
  return scores.StreamEngineOn() ? Route::Stream : Route::Cloud;
}

// The cloud route's facade of the caller's score services; without one the task is not sent.
bool CloudOf(const JobServices::Scores& scores, const CString& taskId) {
  if (scores.cloud != nullptr) return true;
  SCORING_LOG(LOG_ERROR, "cloud route without its facade: task %s not sent", taskId.GetString());
  return false;
}

CString WindowTitleOf(HWND hwnd) {
  char title[512] = {};
  if (hwnd) GetWindowText(hwnd, title, static_cast<int>(sizeof(title)));
  return CString(title);
}

}  // namespace

int EngineUtil::StartStreamScoring(HWND asking, const TaskResourcePtr& task, const JobServices::Scores& scores) {
  if (!task) return 0;
  switch (CurrentRoute(scores)) {
    case Route::EngineHost:
      return 0;
    case Route::Stream: {
      auto listener = std::make_shared<CEngineStreamListenerImpl>(asking, task->setId, *task, scores);
      lgr::StartStreamScore(task->category.GetString(), task->pprPath.GetString(), task->region.GetString(),
                            task->setId.GetString(), task->entityId.GetString(), std::to_string(task->order),
                            listener);
      return 0;
    }
    case Route::Cloud: {
      CString markType;
      if (task->materialId.IsEmpty()) {
        task->resourceId =
            CTblOpr::getPprResIdByEntity(task->setId, task->entityId, task->order, scores.Version());
        markType = CTblOpr::getPprMarkTypeByEntity(task->setId, task->entityId, task->order);
      } else {
        task->resourceId = CTblOpr::getPprResIdByMaterial(task->materialId, scores.Version());
        markType = CTblOpr::getPprMarkTypeByMaterial(task->materialId);
      }
      if (!markType.IsEmpty()) task->category = markType;
      if (CloudOf(scores, task->id)) {
        scores.cloud->FileTaskContext(task->id, task->context);
        scores.cloud->StartStreamTask(asking, task->resourceId, task->category, task->id, task->wavPath,
                                      task->region);
      }
      return 0;
    }
  }
  return 0;
}

void EngineUtil::StartItemStream(HWND asking, const CString& paperNo, const CString& publishId,
                                 const CString& homeworkId, TaskResource& task, const CString& region,
                                 const JobServices::Scores& scores) {
  switch (CurrentRoute(scores)) {
    case Route::EngineHost:
      return;
    case Route::Stream: {
      // One stream at a time: the one still running for an earlier recording ends unscored (its
      // listener falls back to the file route), or this one would never start.
      if (lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
      const CString pattern = scores.requests.ScorePattern(CString());
      auto listener = std::make_shared<CEngineStreamListenerImpl>(asking, paperNo, task, scores);
      lgr::StartStreamScore(task.category.GetString(), task.pprPath.GetString(), region.GetString(),
                            paperNo.GetString(), publishId.GetString(), pattern.GetString(), listener);
      return;
    }
    case Route::Cloud:
      task.homeworkId = homeworkId;
      task.resourceId = CTblOpr::getPprResId(paperNo, publishId, scores.Version());
      if (CloudOf(scores, task.id)) {
        scores.cloud->FileTaskContext(task.id, homeworkId);
        scores.cloud->StartStreamTask(asking, task.resourceId, task.category, task.id, task.wavPath, region);
      }
      return;
  }
}

void EngineUtil::AppendStreamAudio(const char* bytes, int count, const JobServices::Scores& scores) {
  if (!scores.StreamScoreOn()) return;
  // The block goes to the stream that runs, the stream engine's while it is busy, else the stream
  // task of the services' cloud facade (a run scores on one of them).
  if (lgr::IsStreamScoreBusy()) {
    // The library copies the block; its parameter is not const.
    lgr::AppendStreamScore(false, reinterpret_cast<unsigned char*>(const_cast<char*>(bytes)), count);
    return;
  }
  if (scores.cloud != nullptr) scores.cloud->AppendToStream(reinterpret_cast<const unsigned char*>(bytes), count);
}

std::function<void(const char*, int)> EngineUtil::StreamAudioCallback(const JobServices::Scores& scores) {
  return [scores](const char* bytes, int count) { AppendStreamAudio(bytes, count, scores); };
}

int EngineUtil::FinishScoring(HWND asking, const TaskResourcePtr& task, const JobServices::Scores& scores) {
  if (!task) return 1;
  CString engineType = task->engineType == "study" ? "RidiruVI" : "EnginePEXA";
  const int route = scores.EngineRoute();
  if (route == 1) engineType = "RidiruVI";
  if (route == 2) engineType = "EnginePEXA";
  switch (CurrentRoute(scores)) {
    case Route::Stream: {
      if (lgr::IsStreamScoreBusy()) {
        lgr::StopStreamScore();
        return 1;
      }
      // Scored as practice only on the study engine, as every other online-file fallback.
      const int practice = engineType == "RidiruVI" ? 1 : 0;
      TaskResource copy = *task;
      RunScoringJob("StreamFinishFallback", [copy, asking, practice, scores] {
        FileScoreEngine::ScoreFile(practice, copy, asking, scores);
      });
      return 1;
    }
    case Route::Cloud:
      if (!CloudOf(scores, task->id)) return 1;
      if (task->fileMode) {
        scores.cloud->StartFileTask(asking, task->resourceId, task->category, task->id, task->wavPath, task->region,
                                    CString());
      } else {
        scores.cloud->FinishStreamTask();
      }
      return 1;
    case Route::EngineHost: {
      HWND engine = FindEngineWindow();
      if (!engine) {
        // A host that runs but does not answer (stopped) gets the task's answer.
        if (!task->id.IsEmpty() && scores.hostWatch != nullptr) {
          scores.hostWatch->NotSent(task->id, WindowTitleOf(asking), task->category);
        }
        return 1;
      }
      if (task->region.IsEmpty() || task->engineType.IsEmpty()) task->region = GetEngineRegion(engineType, scores);
      CString region;
      if (route == 2) {
        region = task->region;
      } else if (route != 1 && task->engineType == "EnginePEXA") {
        region = task->region;
      }
      const CString text =
          BuildDomarkText(task->id, WindowTitleOf(asking), task->wavPath, task->pprPath, task->category, region);
      SendTaskText(engine, text, scores.hostWatch);
      scores.NoteTaskSent(static_cast<std::int64_t>(::time(nullptr)));  // seconds since the epoch
      SCORING_LOG(LOG_DEBUG, "Send task to engine[%s],  wavefile:%s, pprfile:%s, id:%s ", engineType.GetString(),
              task->wavPath.GetString(), task->pprPath.GetString(), task->id.GetString());
      return 1;
    }
  }
  return 1;
}
