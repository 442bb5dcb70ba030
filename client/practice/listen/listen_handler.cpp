/*
 * Brings a paper onto the disk, then posts the request that opens it; a failure in between is
 * logged and returns false before the main window is asked for anything. The package structure
 * decides the path: the download manager alone, or the download window followed by the score
 * synchronisation.
 */
#include "client/practice/listen/listen_handler.h"

#include <memory>

#include "client/core/choose_scores.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/paper/paper_download_mgr.h"

bool CListenHandler::OpenPaper(HWND parent, const CString& publishNo, const CString& homeworkId, bool) {
  const CString resId = ResourceRows::Of(services_).GetCurrentUserInfo().ResID;
  if (CResourceDetailTable::isNewStructPaper(resId, publishNo)) {
    // 0: not ready now (the acquisition told the student why, or the student stopped it).
    if (GetPaperDownloadMgr().Acquire(parent, publishNo, 1, "", "", {}, services_, openers_) == 0) {
      VEK_LOG(LOG_INFO, "listening paper %s not opened: not ready", publishNo.GetString());
      return false;
    }
  } else {
    // The download window until the paper is in place, offered again after a failure.
    if (!openers_.AskRetryDownload(nullptr, publishNo.str())) {
      VEK_LOG(LOG_INFO, "listening paper %s not opened: not downloaded", publishNo.GetString());
      return false;
    }
    // The order matters: scores are synchronised only for a paper already in place.
    if (ChooseScores::SyncScore(parent, publishNo, "0", services_, openers_) != 0) {
      VEK_LOG(LOG_INFO, "listening paper %s not opened: its scores were not synchronised", publishNo.GetString());
      return false;
    }
  }
  RECT rect{};
  if (parent != nullptr && ::GetWindowRect(parent, &rect)) openers_.NotePageRect(rect);
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = publishNo;
  // The homework id travels in the name field, and the moved pointer hands the request over to the
  // post.
  request->name = homeworkId;
  return PostPageRequest(openers_.MainWindow(), WM_OPEN_LISTEN_ITEM, std::move(request));
}
