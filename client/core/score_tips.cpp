// ScoreTips: the score tips page of the main window.
#include "client/core/score_tips.h"

#include "client/core/app_paths.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

void ScoreTips::RefreshScoreTips(const JobServices::Accounts& accounts, HWND main) {
  CString resId = accounts.activeResourceId ? accounts.activeResourceId() : CString();
  // Without an active resource the flag keeps its old value and no message is posted.
  if (resId.IsEmpty()) return;
  CString page;
  page.Format("%s\\load\\Grading.html", AppPaths::GetAppDirectory());
  const bool shown = LocalFiles::FileExists(page);
  // Stored before the message is posted, so the new value is in place when the window handles it.
  // Posting returns without waiting for the window.
  if (accounts.scoreTipsPage != nullptr) accounts.scoreTipsPage->store(shown);
  if (main && IsWindow(main)) PostMessage(main, WM_EXAMINE_BUTTON, 0, 0);
}
