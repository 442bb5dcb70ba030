#pragma once
// The operations of the homework module that the homework openers and the homework page's
// preparations call: the run's table (AppContext::homeworkSteps), filled by that module at
// start-up (InstallHomeworkServices, InstallHomeworkRequests) and handed to the window factory,
// which hands it to the openers that call it; an empty slot answers as noted.
#include <functional>

#include "client/db/homework_list.h"
#include "platform/mfc/cstring.h"

struct HomeworkSteps {
  // The service's structure of a homework: 0 on success (empty: 0).
  std::function<int(const CString& homeworkId)> requestStruct;
  // Reloads the homework's information into the record: 0 on success (empty: 0).
  std::function<int(const CString& homeworkId, tag_HomeworkItem& record)> reloadHomeworkInfo;
  // The essay from the service; its answer is not used (empty: nothing asked).
  std::function<void(const CString& essayId)> getEssayInfo;
  // The homework's last score is below its average (empty: Point < AvgPoint of the record).
  std::function<bool(const CString& homeworkId)> isBelowAvgPoint;
  // Ends the homework's use timing (empty: nothing).
  std::function<void(const CString& homeworkId, int a, int b, int c)> setEnd;
  // The current homework practice reports its flag set (empty: false).
  std::function<bool()> practiceStateFlag;
};
