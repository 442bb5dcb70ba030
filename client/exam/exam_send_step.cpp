// The scoring steps the item windows share around one recording.
#include "client/exam/exam_send_step.h"

#include <cstdlib>
#include <ctime>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/task_resource.h"
#include "livegrade/livegrade.h"

// A null record stored under the item counts as missing and is replaced. A later recording of the
// same item gets the same object back, so fields not set again keep their earlier values.
std::shared_ptr<TaskResource> SectionRecordTask(PracticeItemInfo& section, int itemId) {
  auto& tasks = section.Tasks;
  std::shared_ptr<TaskResource> task;
  if (tasks.empty()) {
    VEK_LOG(LOG_INFO, "Task map is empty, create new task. Itemid[%d]", itemId);
  } else if (tasks.find(itemId) == tasks.end() || !tasks[itemId]) {
    VEK_LOG(LOG_INFO, "Fail to find record task, create new task. Itemid[%d]", itemId);
  } else {
    task = tasks[itemId];
  }
  if (!task) {
    task = std::make_shared<TaskResource>();
    tasks[itemId] = task;
  }
  return task;
}

std::shared_ptr<TaskResource> PrepareRecordTask(const SendStepContext& ctx, PracticeItemInfo& section,
                                                int sectionNumber, const ItemCtrlInfo& step) {
  const std::shared_ptr<TaskResource> task = SectionRecordTask(section, step.ItemID);
  const StepPaths paths(ctx.paperRoot, ctx.setId, ctx.userDataDir);
  task->index = sectionNumber;
  task->recordFile = StepPaths::MakeWavName(step.FileName);
  task->wavPath = paths.GetRecordPath(task->recordFile);
  // The task may be one already scored for an earlier recording, so the mark is taken back.
  task->scored = false;
  ItemRow item;
  CItemTable::getItemRowByID(step.ItemID, item);
  // A reader supplies the ppr path, region and engine type together. Without one only the path is
  // set here, and SendScoringTask fills an empty region later.
  if (ctx.reader != nullptr) {
    ctx.reader->GetPprPath(step.Serial, task->pprPath);
    CString route;
    ctx.reader->GetEngineType(step.Serial, task->region, route);
    task->engineType = route;
  } else {
    task->pprPath = AppPaths::GetPprPath(ProgramConfigRecord::DataFolder(ctx.services.requests.config), ctx.setId,
                                         step.ItemID, ctx.services.tables);
  }
  // The paper's own mark type wins over the item's category; trimming first makes a value of
  // blanks count as none.
  CString category = CTblOpr::getSpecMarkType(ctx.setId, step.ItemID);
  category.Trim();
  task->category = category.IsEmpty() ? item.Category : category;
  task->itemId = step.ItemID;
  task->sectionId = section.SecID;
  task->paperId = section.PaperID;
  task->fullScore = step.ItemScoreMax;
  task->setId = ctx.setId;
  // Leaves before the id and the stream: the id of an earlier recording is emptied so that it
  // cannot be taken for this one's.
  if (ctx.hostOnly) {
    task->id.Empty();
    return task;
  }
  task->id = EngineUtil::MakeTaskId("SCORE", sectionNumber);
  task->resourceId = CTblOpr::getPprResId(ctx.setId, step.PublishID, ctx.services.scores.Version());
  task->homeworkId = ctx.homeworkId;
  if (ctx.services.scores.cloud != nullptr) ctx.services.scores.cloud->FileTaskContext(task->id, ctx.homeworkId);
  if (ctx.services.scores.StreamScoreOn()) {
    const int cut = step.PublishID.Find('_');
    // A publish id "123_4" gives entityId "123" and order 4. Without an underscore, or with one in
    // first place, both fields stay as they were.
    if (cut > 0) {
      task->entityId = step.PublishID.Left(cut);
      task->order = std::atoi(step.PublishID.Mid(cut + 1).GetString());
    }
    // The stream is scored under the paper and the step's publish id; it is given a region and
    // keeps it out of the task.
    TaskResource stream = *task;
    CString region;
    if (ctx.categoryEngine) {
      task->engineType = EngineUtil::CategoryEngineType(task->category, ctx.services.scores);
      region = EngineUtil::GetEngineRegion(task->engineType, ctx.services.scores);
    } else {
      // Route 1 empties the region, and an empty region selects "RidiruVI"; one that is left
      // selects "EnginePEXA". So the region must be settled before the engine type.
      region = ctx.reader != nullptr ? task->region : EngineUtil::GetEngineRegion("EnginePEXA", ctx.services.scores);
      if (ctx.services.scores.EngineRoute() == 1) region.Empty();
      task->engineType = region.IsEmpty() ? "RidiruVI" : "EnginePEXA";
      const CString markType = CTblOpr::getPprMarkType(ctx.setId, step.PublishID);
      // Only the copy takes the paper's mark type; the task keeps its own category for the send
      // step.
      if (!markType.IsEmpty()) stream.category = markType;
    }
    stream.engineType = task->engineType;
    VEK_LOG(LOG_DEBUG, "Send task to engine(online stream)[%s], mode=%s", task->engineType.GetString(),
            ctx.services.requests.ScorePattern(CString()).GetString());
    EngineUtil::StartItemStream(ctx.window, ctx.setId, step.PublishID, ctx.homeworkId, stream, region,
                                ctx.services.scores);
  }
  return task;
}

std::shared_ptr<TaskResource> FindSectionTask(PracticeItemInfo& section, int itemId, const CString& setId) {
  auto& tasks = section.Tasks;
  if (tasks.empty()) {
    VEK_LOG(LOG_ERROR, "评分任务为空!");
    return nullptr;
  }
  // find is used because indexing the map would insert an empty record for an item merely asked
  // about.
  auto it = tasks.find(itemId);
  if (it == tasks.end()) {
    VEK_LOG(LOG_ERROR, "fail to find task paperpubno=%s, itemid=%d", setId.GetString(), itemId);
    return nullptr;
  }
  if (!it->second) {
    VEK_LOG(LOG_ERROR, "task is NULL paperpubno=%s, itemid=%d", setId.GetString(), itemId);
    return nullptr;
  }
  return it->second;
}

SendResult SendScoringTask(const SendStepContext& ctx, PracticeItemInfo& section, const std::shared_ptr<TaskResource>& task,
                           int itemId, CString engineType) {
  // An item number below 1 stands for the task's own item.
  if (itemId < 1) itemId = task->itemId;
  task->errorCode = 0;
  if (ctx.categoryEngine) {
    engineType = EngineUtil::CategoryEngineType(task->category, ctx.services.scores);
  } else {
    // Later lines win: the reader's type replaces the caller's, and route 1 or 2 replaces both.
    // With categoryEngine none of these is looked at.
    if (ctx.reader != nullptr) engineType = task->engineType;
    if (ctx.services.scores.EngineRoute() == 1) engineType = "RidiruVI";
    if (ctx.services.scores.EngineRoute() == 2) engineType = "EnginePEXA";
  }

  if (ctx.services.scores.StreamScoreOn() && !ctx.toEngineHost) {
    if (ctx.services.scores.StreamEngineOn()) {
      if (lgr::IsStreamScoreBusy()) {
        lgr::StopStreamScore();
        return SendResult::StreamStopped;
      }
      // The recording scored as a file on a background job, not awaited.
      TaskResource job;
      // The job takes copies, so the background work reads nothing from the task, which the next
      // recording of the item may refill meanwhile.
      job.id = task->id;
      job.wavPath = task->wavPath;
      job.category = task->category;
      job.region = EngineUtil::GetEngineRegion(engineType, ctx.services.scores);
      job.setId = section.SetID.IsEmpty() ? ctx.setId : section.SetID;
      job.itemId = itemId;
      const int practice = engineType == "RidiruVI" ? 1 : 0;
      HWND target = ctx.window;
      const CString type = engineType;
      RunScoringJob("ItemFileScoreJob", [job, practice, target, type, scores = ctx.services.scores] {
        VEK_LOG(LOG_INFO, "Send task to engine(online file)[%s]", type.GetString());
        FileScoreEngine::ScoreFile(practice, job, target, scores);
      });
      return SendResult::FileJob;
    }
    EngineUtil::FinishScoring(ctx.window, task, ctx.services.scores);
    return SendResult::Sent;
  }

  HWND engine = EngineUtil::FindEngineWindow();
  if (engine == nullptr) {
    if (ctx.services.scores.hostWatch != nullptr) ctx.services.scores.hostWatch->NotSent(task->id, ctx.senderTitle, task->category);  // a stopped host's task is answered
    return SendResult::NoHost;
  }
  if (ctx.chapterOnRidiruVI && task->category == "read_chapter") engineType = "RidiruVI";
  CString region;
  if (ctx.categoryEngine) {
    // whatever an earlier recording left in the task
    region = EngineUtil::GetEngineRegion(engineType, ctx.services.scores);
  } else {
    // A region is kept when the task also names an engine; otherwise it is looked up for the
    // engine type settled above.
    if (task->region.IsEmpty() || task->engineType.IsEmpty()) {
      task->region = EngineUtil::GetEngineRegion(engineType, ctx.services.scores);
    }
    // Route 2 sends the task's region whatever its engine. Route 1 sends none. On another route it
    // goes out only for a task of "EnginePEXA": with region "cn", such a task sends "cn" and a
    // "RidiruVI" task sends an empty text.
    if (ctx.services.scores.EngineRoute() == 2) {
      region = task->region;
    } else if (ctx.services.scores.EngineRoute() != 1 && task->engineType == "EnginePEXA") {
      region = task->region;
    }
  }
  // Comes after the region is chosen, since it has to clear it, and after the chapterOnRidiruVI
  // test, which therefore does not match the special category.
  if (task->category == "read_chapter_special") {
    task->category = "read_chapter";
    task->region.Empty();
    region.Empty();
  }
  const CString text =
      EngineUtil::BuildDomarkText(task->id, ctx.senderTitle, task->wavPath, task->pprPath, task->category, region);
  EngineUtil::SendTaskText(engine, text, ctx.services.scores.hostWatch);
  // Noted only once the text has been handed over; the NoHost return above leaves the record
  // untouched.
  ctx.services.scores.NoteTaskSent(static_cast<std::int64_t>(::time(nullptr)));
  VEK_LOG(LOG_DEBUG, "Send task to engine[%s],  wavefile:%s, pprfile:%s, id:%s ", engineType.GetString(),
          task->wavPath.GetString(), task->pprPath.GetString(), task->id.GetString());
  return SendResult::Sent;
}
