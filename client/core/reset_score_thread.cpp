#include "client/core/reset_score_thread.h"

#include "client/core/frame_util.h"
#include "client/core/job_services.h"

int CResetScoreThread::Execute() {
  JobServices services = CJobServices::Current();
  try {
    int code = services.resetScore ? services.resetScore(setId_, homeworkId_) : -1;
    FrameUtil::CloseLoading(code);
  } catch (int code) {
    FrameUtil::CloseLoading(code);
  }
  delete this;
  return 0;
}
