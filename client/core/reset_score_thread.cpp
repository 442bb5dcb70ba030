/*
 * Runs the score reset and hands its code, or a thrown one, to CloseLoading.
 */
#include "client/core/reset_score_thread.h"

int CResetScoreThread::Execute() {
  try {
    int code = resetScore_ ? resetScore_(setId_, homeworkId_) : -1;
    openers_.CloseLoading(code);
  } catch (int code) {
    openers_.CloseLoading(code);
  }
  // The object must come from new and not be used after Execute.
  delete this;
  return 0;
}
