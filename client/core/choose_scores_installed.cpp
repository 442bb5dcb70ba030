// ChooseScores::SyncScore over the installed window factory, for the callers not handed the run's
// window openers yet.
#include "client/core/choose_scores.h"
#include "client/core/frame_util.h"

int ChooseScores::SyncScore(HWND parent, const CString& paperPubNo, const CString& homeworkId,
                            const JobServices& services) {
  return SyncScore(parent, paperPubNo, homeworkId, services, FrameUtil::Openers());
}
