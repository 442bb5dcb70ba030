// The start of the homework use-time keeper: it reads the homework's stored use times.
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/time_util.h"
#include "client/db/homework_list.h"
#include "client/db/resource_util.h"

void CHomeworkTime::SetBegin(const CString& homeworkId, bool kill, bool fromLast) {
  VEK_LOG(LOG_INFO, "homeworktime, setbegin, id=%s, kill=%d", homeworkId.GetString(), kill ? 1 : 0);
  // Another homework still timed is stopped first, so its time is stored and reported.
  const CString timed = TimedHomework();
  if (!timed.IsEmpty() && timed != "0" && timed != homeworkId) SetEnd(timed, false, false, true);
  const tag_HomeworkItem h = HomeworkList::GetHomework(homeworkId);  // no row: every time 0
  std::int64_t base = h.UseTime;
  if (h.PerSentence && h.LastUseTime > h.UseTime) base = h.LastUseTime;
  if (kill) base = 0;
  if (fromLast && h.LastUseTime != 0) base = h.LastUseTime;
  SetStartTime(static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)));
  BeginTiming(homeworkId, CResourceUtil::GetResourceValue(homeworkId, false), Now() - base);
}
