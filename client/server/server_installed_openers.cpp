// The service helpers over the installed window factory, for the callers not handed the run's
// window openers yet: each is its handed form over FrameUtil::Openers().
#include "client/core/frame_util.h"
#include "client/server/homework_list_load.h"
#include "client/server/net_check.h"

bool CNetCheck::CheckNetworkWithTip() { return CheckNetworkWithTip(FrameUtil::Openers()); }

int HomeworkList::PostLoad(int offset, int status, int limit, const CString& maxEndTime, const CString& minEndTime,
                           const CString& maxHomeworkId, const CString& minHomeworkId,
                           std::atomic<int>& homeworkToDo) {
  return PostLoad(offset, status, limit, maxEndTime, minEndTime, maxHomeworkId, minHomeworkId, homeworkToDo,
                  FrameUtil::Openers());
}
