#pragma once
// The stop of the homework use-time keeper: the time spent is stored in the homework's row and,
// when asked, reported to the service ("m/homework/set-use-time") on a background task.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

class CHomeworkTime;

namespace HomeworkUseTime {
// Installs the stop as the keeper's end sink, and the homework table's reader of the stored use
// times that its start counts from (InstallHomeworkTimeReader, over the request services' rows).
// The keeper is the run's, which outlives the sink; the reports go through the request services
// handed (a copy).
void Install(const JobServices::Requests& requests, CHomeworkTime& keeper);
// The stop itself of the keeper's homework (what CHomeworkTime::SetEnd runs once installed);
// always 0.
int SetEnd(const JobServices::Requests& requests, CHomeworkTime& keeper, const CString& homeworkId, bool reset, bool updateLastUse, bool send);
// The report: at most 3 attempts while no reply arrives, none more after any service code.
// The number of attempts made.
int SendUseTime(const JobServices::Requests& requests, const CString& homeworkId, const CString& resourceId, int seconds, bool reset);
}  // namespace HomeworkUseTime
