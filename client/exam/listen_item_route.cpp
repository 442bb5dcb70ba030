// The listening item window's end of a recording: the scoring route of the recording (stream
// stop or online-file job, cloud finish, or "domark" to the engine host), and stopping what the
// current step plays.
#include <ctime>
#include <memory>

#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/exam/listen_item_frame.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/task_resource.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

// The engineType passed in is replaced before use: the task's category picks the engine, and a
// route of 1 or 2 overrides that. A return of -1 means there was no task for the item. A return of
// 1 does not prove that anything was sent, as a missing engine window also gives 1.
int CListenItemFrameWnd::StopRecordAndScore(CString engineType, int itemId) {
  if (m_sel.current == nullptr || m_sel.current->Tasks.empty()) {
    VEK_LOG(LOG_ERROR, "评分任务为空!");
    return -1;
  }
  auto found = m_sel.current->Tasks.find(itemId);
  if (found == m_sel.current->Tasks.end() || !found->second) return -1;
  // Holds its own share of the task, so it stays valid here even if the item's task table is
  // cleared.
  const std::shared_ptr<TaskResource> task = found->second;
  engineType = CResourceUtil::GetEngineType(task->category, ResourceRows::Of(m_services));
  if (m_services.scores.EngineRoute() == 1) engineType = "RidiruVI";
  if (m_services.scores.EngineRoute() == 2) engineType = "EnginePEXA";

  if (m_services.scores.StreamScoreOn()) {
    if (m_services.scores.StreamEngineOn()) {
      // A stream that is still running only needs to be stopped. Without one, the finished
      // recording is sent as a file from a background job.
      if (lgr::IsStreamScoreBusy()) {
        lgr::StopStreamScore();
      } else {
        // The online-file job owns its copy of the task and reaches the window by its handle only.
        TaskResource job;
        job.id = task->id;
        job.wavPath = task->wavPath;
        job.category = task->category;
        job.region = EngineUtil::GetEngineRegion(engineType, m_services.scores);
        // The index counts from 1 and the vector from 0: index 3 reads m_extras[2] and needs at
        // least three entries. An index out of range, or an empty paper number, falls back to the
        // opened paper.
        job.setId = m_extras.size() >= static_cast<size_t>(m_sel.index) && m_sel.index >= 1
                        ? m_extras[static_cast<size_t>(m_sel.index - 1)].paperNumber
                        : m_open.pubNo;
        if (job.setId.IsEmpty()) job.setId = m_open.pubNo;
        job.itemId = itemId;
        const int practice = engineType == "RidiruVI" ? 1 : 0;
        HWND target = m_hWnd;
        const CString type = engineType;
        // The lambda captures copies and the window handle but not this, so it does not depend on
        // the window object's life.
        RunScoringJob("ListenFileScoreJob", [job, practice, target, type, scores = m_services.scores] {
          VEK_LOG(LOG_INFO, "Send task to engine(online file)[%s]", type.GetString());
          FileScoreEngine::ScoreFile(practice, job, target, scores);
        });
      }
    } else {
      if (m_services.scores.cloud != nullptr) m_services.scores.cloud->FinishStreamTask();
    }
    return 1;
  }

  HWND engine = EngineUtil::FindEngineWindow();
  if (engine == nullptr) {
    // The result wait answers the missing reply; a stopped host's task is answered sooner.
    if (m_services.scores.hostWatch != nullptr) m_services.scores.hostWatch->NotSent(m_taskId, WindowTitle(), task->category);
    return 1;
  }
  const CString region = EngineUtil::GetEngineRegion(engineType, m_services.scores);
  const CString text =
      EngineUtil::BuildDomarkText(m_taskId, WindowTitle(), task->wavPath, task->pprPath, task->category, region);
  EngineUtil::SendTaskText(engine, text, m_services.scores.hostWatch);
  m_services.scores.NoteTaskSent(static_cast<std::int64_t>(::time(nullptr)));
  // Kept for the reply: OnCopyData puts both values into the state it hands to HandleScoreReply.
  // They are set only on this route, after the text has gone to the engine host.
  m_taskPubId = m_sel.current->ItemPubID;
  m_taskItemType = m_sel.current->SectionName;
  VEK_LOG(LOG_DEBUG, "Send task to engine[%s],  wavefile:%s, pprfile:%s, id:%s ", engineType.GetString(),
          task->wavPath.GetString(), task->pprPath.GetString(), m_taskId.GetString());
  return 1;
}

// Works on the step the cursor stands on, so it must run before the cursor moves. The recorder is
// stopped only on a recording step, while a player that is paused or has ended is released just
// like a playing one.
void CListenItemFrameWnd::StopPlayback() {
  const ItemCtrlInfo step = CurrentStep();
  LeaveStepVideo(step);
  if (step.PlayType == "action.record") m_media.recorder.StopRecord();
  if (m_media.player && (m_media.player->IsPlaying() || m_media.player->IsPaused() || m_media.player->IsEnded())) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  m_countDown.counting = false;
  SetMediaMode(0);
}
