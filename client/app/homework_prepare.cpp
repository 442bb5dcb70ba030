#include "client/app/homework_prepare.h"

#include "client/app/app_context.h"
#include "client/app/homework_windows.h"
#include "client/core/dub_data.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/db/essay_table.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/module_entries.h"
#include "client/mainframe/module_work.h"
#include "client/mainframe/work_item_opener.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/server/essay_req.h"
#include "client/server/homework_info.h"
#include "client/server/homework_list_load.h"
#include "client/score_sync/score_utils.h"
#include "platform/win/job_executor.h"

namespace {

// A preparation's answer; the code a score request raised (91007) is its answer too, so the
// worker that runs it always closes the loading window.
template <typename Fn>
int Guarded(const char* name, Fn fn) {
  try {
    return fn();
  } catch (int code) {
    VEK_LOG(LOG_WARNING, "homework preparation %s ended with code %d", name, code);
    return code != 0 ? code : -1;
  }
}

// The structure request of the homework module; an empty slot answers 0.
int RequestStruct(const CString& homeworkId, const HomeworkSteps& steps) {
  return steps.requestStruct ? steps.requestStruct(homeworkId) : 0;
}

}  // namespace

namespace HomeworkPrepare {

int ReadWrite(const CString& homeworkId, bool, const HomeworkSteps& steps, WriteSharedData& shared) {
  return Guarded("reading-writing", [&] {
    shared.Current(true);
    if (RequestStruct(homeworkId, steps) != 0) return -1;
    const std::shared_ptr<RWDataStruct::UISharedData> current = shared.Current(false);
    tag_HomeworkItem held = current->homework ? *current->homework : tag_HomeworkItem{};
    const int info = steps.reloadHomeworkInfo ? steps.reloadHomeworkInfo(homeworkId, held) : 0;
    // Published as a new record over the one in place then: a record a reader holds is never
    // written under it, and one published meanwhile keeps its changes.
    const tag_HomeworkItem record = HomeworkList::GetHomework(homeworkId);
    shared.Update([&record](RWDataStruct::UISharedData& data) { data.SetHomework(record); });
    return info;
  });
}

int Scores(const CString& homeworkId, bool flag, const std::function<CString(const CString&, const CString&)>& adjust,
           const JobServices::Requests& requests, const JobServices::Tables& tables) {
  return Guarded("scores", [&] {
    const tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
    return CScoreUtils(requests).SyncPaperScores(h.SetID, homeworkId, flag, true, adjust, tables);
  });
}

int Dubbing(const CString& homeworkId, bool, DubData& dubs, const JobServices::Requests& requests,
            const HomeworkSteps& steps) {
  return Guarded("dubbing", [&] {
    if (RequestStruct(homeworkId, steps) != 0) return -1;
    const tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);
    if (h.Complete > 99.9999) {
      auto score = std::make_shared<DubScoreRecord>();
      auto video = std::make_shared<DubVideoRecord>();
      if (CScoreUtils(requests).ScoreDetail(homeworkId, score, video) != 0) return -1;
      if (score->loaded) dubs.SetDubResult(score->dub_id, 100, score->real_score, score->score);
    }
    return 0;
  });
}

int ScoreDetails(const CString& homeworkId, WordStores& words, const JobServices::Requests& requests,
                 const HomeworkSteps& steps) {
  return Guarded("score details", [&] {
    if (RequestStruct(homeworkId, steps) != 0) return -1;
    std::vector<std::shared_ptr<HomeworkDetailRecord>> attempts;
    const bool got = CScoreUtils(requests).HomeworkScoreDetail(homeworkId, attempts) == 0;
    if (!got) attempts.clear();
    // The word set's two passes follow the structure just taken (empty passes when the detail
    // request failed), so no pass of an earlier homework stays behind.
    words.structure.LoadHomeworkScores(attempts);
    return 0;
  });
}

int ReadWriteUnderLoading(const CString& homeworkId, const WindowOpeners& openers, const HomeworkSteps& steps,
                          WriteSharedData& shared) {
  win::JobExecutor::Program().Run(
      [homeworkId, openers, &steps, &shared] { openers.CloseLoading(ReadWrite(homeworkId, false, steps, shared)); });
  return openers.ShowLoading(openers.MainWindow(), 0, 0);
}

}  // namespace HomeworkPrepare

void InstallHomeworkServices(AppContext& context) {
  // The homework badge (1154) shows the to-do count of the last first page, or a dot for homework
  // still to be resubmitted.
  MainFrameFeeds& feeds = context.feeds;
  context.services.requests.firstPageCounts = [&feeds](int todoCount, int overtimeCount) {
    feeds.homeworkNewCount.store(todoCount);
    feeds.homeworkSecondCount.store(overtimeCount);
  };
  std::atomic<int>& toDo = context.run.homeworkToDo;
  const JobServices::Requests& requests = context.services.requests;
  // The score synchronisation's record of a homework: its score details over the run's requests.
  context.services.requests.homeworkInfo = [&requests](const CString& homeworkId,
                                                       std::vector<ScoreDetailEntry>& entries, bool preferLast) {
    HomeworkEntityMap entities;
    int used = 0;
    return HomeworkList::GetScoreDetails(requests, homeworkId, entries, entities, used, preferLast);
  };

  const WindowOpeners& openers = context.openers;
  HomeworkPageFeeds::postLoad = [&requests, &toDo, &openers](int page, int status, int, int pageSize,
                                                              const CString& cursor) {
    // A load the pool refused closes the loading window the page opens next (not after its
    // minute-long time-out).
    if (HomeworkList::PostLoad(requests, page, status, pageSize, "", cursor, "", "", toDo, openers) != 0) {
      win::JobExecutor::Program().Run([openers] { openers.CloseLoading(-1); });
    }
  };
  const HomeworkSteps& steps = context.homeworkSteps;
  WriteSharedData& writeShared = context.writeShared;
  HomeworkPageFeeds::prepareReadWrite = [&steps, &writeShared](const CString& homeworkId, bool flag) {
    return HomeworkPrepare::ReadWrite(homeworkId, flag, steps, writeShared);
  };
  HomeworkPageFeeds::prepareScores = [&context](const CString& homeworkId, bool flag) {
    return HomeworkPrepare::Scores(homeworkId, flag, context.services.scores.adjustWordScores, context.services.requests,
                                   context.services.tables);
  };
  HomeworkPageFeeds::prepareDubbing = [&dubs = context.feeds.dubs, &requests = context.services.requests, &steps](
                                         const CString& homeworkId, bool flag) {
    return HomeworkPrepare::Dubbing(homeworkId, flag, dubs, requests, steps);
  };
  HomeworkPageFeeds::prepareScoreDetails = [&words = context.words, &requests = context.services.requests,
                                          &steps](const CString& homeworkId) {
    return HomeworkPrepare::ScoreDetails(homeworkId, words, requests, steps);
  };
  HomeworkPageFeeds::getEssayInfo = [&requests](const CString& essayId, int flag) {
    return EssayReq::GetEssayInfo(requests, essayId, flag != 0);
  };

  WorkItemFeeds::refreshHomework = [&requests](const CString& ids, HomeworkContext& out) {
    return HomeworkList::RefreshHomework(requests, out, ids);
  };
  WorkItemFeeds::syncReadingWork = [&openers, &steps, &writeShared](const CString& homeworkId) {
    return HomeworkPrepare::ReadWriteUnderLoading(homeworkId, openers, steps, writeShared);
  };
  WorkItemFeeds::getEssayInfo = HomeworkPageFeeds::getEssayInfo;

  ModuleEntryFeeds::essayColumns = [] { return EssayTbl::GetColumns(); };
  CHomeworkTime& keeper = context.homeworkTime;
  ModuleWorkFeeds::startHomeworkTime = [&keeper](const CString& homeworkId, int kill, int fromLast) {
    keeper.SetBegin(homeworkId, kill != 0, fromLast != 0);
  };

  // The openers' end of a homework's use timing (a homework page opened by id): the keeper's.
  HomeworkSteps& filled = context.homeworkSteps;
  filled.setEnd = [&keeper](const CString& homeworkId, int reset, int updateLastUse, int final) {
    keeper.SetEnd(homeworkId, reset != 0, updateLastUse != 0, final != 0);
  };
  // The essay window's opener reads the essay's task and topics from the service first (the
  // essay list carries neither); the listed name stays.
  filled.getEssayInfo = [&requests](const CString& essayId) { EssayReq::GetEssayInfo(requests, essayId, false); };
  InstallHomeworkRequests(keeper, context.feeds.dubs, context.words, context.services.requests, filled,
                          context.listenClassSteps, context.homeworkStructFeeds, context.listenClass);
  context.services.classroomRates = [&classroom = context.listenClass] {
    std::vector<double> rates;
    for (const auto& [id, lesson] : ListenClassUtil::GetCompleteRate(classroom)) rates.push_back(lesson.complete);
    return rates;
  };
}
