// The homework module's requests and rules installed into the slots of the openers, the pages
// and the use-time keeper (called from InstallHomeworkServices).
#include "client/app/homework_prepare.h"
#include "client/app/homework_windows.h"
#include "client/db/homework_practice_state.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/dub/dub_util.h"
#include "client/server/homework_info.h"
#include "client/server/homework_struct.h"
#include "client/server/homework_use_time.h"

void InstallHomeworkRequests() {
  HomeworkUseTime::Install();
  HomeworkSteps steps = CHomeworkSteps::Current();
  steps.isBelowAvgPoint = [](const CString& homeworkId) { return HomeworkList::IsBelowAvgPoint(homeworkId); };
  // The fail notice stays away when the homework's chosen attempt passed.
  steps.practiceStateFlag = [] { return GetHomeworkPracticeState().IsPassed(); };
  steps.requestStruct = [](const CString& homeworkId) { return HomeworkStruct::RequestStruct(homeworkId, false); };
  steps.reloadHomeworkInfo = [](const CString& homeworkId, tag_HomeworkItem& record) {
    int used = record.UseTime;
    const int result = HomeworkList::ReloadHomeworkInfo(homeworkId, used, false);
    record.UseTime = used;
    return result;
  };
  CHomeworkSteps::Install(steps);
  // A word homework's structure reply fills the word set the word windows read.
  WordUtil::InstallHomeworkFeed();
  // A dubbing homework's structure becomes the current dub.
  DubUtil::InstallHomeworkFeed();
  HomeworkList::SetHomeworkInfoSource(
      [](const CString& homeworkId, std::vector<ScoreDetailEntry>& entries, bool preferLast) {
        HomeworkEntityMap entities;
        int used = 0;
        return HomeworkList::GetScoreDetails(homeworkId, entries, entities, used, preferLast);
      });
}
