// ScoreTips: the score tips page of the main window.
#include "client/core/score_tips.h"

#include "client/core/app_paths.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

namespace {

std::atomic<bool> g_scoreTipsPage{false};

}  // namespace

void ScoreTips::RefreshScoreTips(const JobServices::Accounts& accounts, HWND main) {
  CString resId = accounts.activeResourceId ? accounts.activeResourceId() : CString();
  if (resId.IsEmpty()) return;
  CString page;
  page.Format("%s\\load\\Grading.html", AppPaths::GetAppDirectory());
  g_scoreTipsPage.store(LocalFiles::FileExists(page));
  if (main && IsWindow(main)) PostMessage(main, WM_EXAMINE_BUTTON, 0, 0);
}

bool ScoreTips::IsScoreTipsPageShown() { return g_scoreTipsPage.load(); }
