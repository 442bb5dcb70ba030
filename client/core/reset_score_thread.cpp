#include "client/core/reset_score_thread.h"

#include "client/core/frame_util.h"

int CResetScoreThread::Execute() {
  try {
    int code = resetScore_ ? resetScore_(setId_, homeworkId_) : -1;
    FrameUtil::CloseLoading(code);
  } catch (int code) {
    FrameUtil::CloseLoading(code);
  }
  delete this;
  return 0;
}
