// The homework module's requests and rules installed into the slots of the openers, the pages
// and the use-time keeper, and the classroom's progress record into the lesson opener and the
// synchronised-learning card (called from InstallHomeworkServices).
#include "client/app/homework_prepare.h"
#include "client/app/homework_windows.h"
#include "client/app/page_windows.h"
#include "client/db/homework_practice_state.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/dub/dub_util.h"
#include "client/server/homework_info.h"
#include "client/server/homework_struct.h"
#include "client/server/homework_use_time.h"

void InstallListenClassServices(const JobServices::Requests& requests, ListenClassState& classroom,
                                ListenClassSteps& steps) {
  steps = ListenClassSteps{};
  steps.setCurrentLesson = [requests, &classroom](const CString& lessonId) {
    ListenClassUtil::SetLastUsedClass(classroom, requests, lessonId);
  };
  steps.getCompleteRate = [requests, &classroom] { ListenClassUtil::ReloadCompleteRate(classroom, requests); };
  steps.startLessonJob = [requests](const CString& lessonId) {
    ListenClassUtil::PrefetchPprRes(lessonId, requests);
  };
  steps.isPageComplete = [&classroom](const CString& pageId, const CString& lessonId) {
    return ListenClassUtil::IsPageComplete(classroom, lessonId, pageId);
  };
}

void InstallHomeworkRequests(CHomeworkTime& keeper, DubData& dubs, WordStores& words,
                             const JobServices::Requests& requests, HomeworkSteps& steps,
                             ListenClassSteps& classroom, HomeworkStructFeeds& structFeeds,
                             ListenClassState& classroomRecord) {
  HomeworkUseTime::Install(requests, keeper);
  // Over the run's practice state the request services point at (a new record when none).
  steps.isBelowAvgPoint = [&requests](const CString& homeworkId) {
    if (requests.homeworkPractice == nullptr) return HomeworkList::IsBelowAvgPoint(HomeworkPracticeState(), homeworkId);
    return HomeworkList::IsBelowAvgPoint(*requests.homeworkPractice, homeworkId);
  };
  // The fail notice stays away when the homework's chosen attempt passed.
  steps.practiceStateFlag = [&requests] {
    return requests.homeworkPractice != nullptr && requests.homeworkPractice->IsPassed();
  };
  steps.requestStruct = [&requests, &structFeeds](const CString& homeworkId) {
    return HomeworkStruct::RequestStruct(requests, homeworkId, false, structFeeds);
  };
  steps.reloadHomeworkInfo = [&requests](const CString& homeworkId, tag_HomeworkItem& record) {
    int used = record.UseTime;
    const int result = HomeworkList::ReloadHomeworkInfo(requests, homeworkId, used, false);
    record.UseTime = used;
    return result;
  };
  // A word homework's structure reply fills the word set the word windows read; the set follows
  // the homework progress the score synchronisation writes.
  WordUtil::InstallHomeworkFeed(words.structure, words.progress, structFeeds);
  // A dubbing homework's structure becomes the current dub.
  DubUtil::InstallHomeworkFeed(dubs, structFeeds);
  InstallListenClassServices(requests, classroomRecord, classroom);
}
