// The paper fetches over the installed window factory, for the callers not handed the run's
// window openers yet: each is its handed form over FrameUtil::Openers().
#include "client/core/frame_util.h"
#include "client/paper/controller_mgr.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"

int CPaperDownloadMgr::Acquire(HWND owner, const CString& paperId, int mode, const CString& homeworkId,
                               const CString& extraId, const std::vector<CString>& extra,
                               const JobServices& services) {
  return Acquire(owner, paperId, mode, homeworkId, extraId, extra, services, FrameUtil::Openers());
}

bool CPaperUtil::AskRetryOnFailure(HWND owner, const CString& paperPubNo, bool syncScores,
                                   const JobServices& services) {
  return AskRetryOnFailure(owner, paperPubNo, syncScores, services, FrameUtil::Openers());
}

bool CPaperUtil::PrepareHomeworkPaper(HWND owner, const CString& homeworkId, const JobServices& services) {
  return PrepareHomeworkPaper(owner, homeworkId, services, FrameUtil::Openers());
}

bool OnPptUnzipDone(HWND window, const CString& id) { return OnPptUnzipDone(window, id, FrameUtil::Openers()); }
