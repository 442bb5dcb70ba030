// The score tips refresh reads the active resource entry from the services it is handed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/job_services.h"
#include "client/core/score_tips.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/core/testutil/jobs.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

TEST(ScoreTipsTest, RefreshFollowsTheHandedServicesAndTheGradingPage) {
  jobs_test::Scratch app;
  AppPaths::SetAppDirectoryForTest(app.path().c_str());
  std::vector<UINT> posted;
  wintest::Handler record = [&posted](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_EXAMINE_BUTTON) posted.push_back(m);
    return DefWindowProc(h, m, w, l);
  };
  HWND main = wintest::MakeWindow(&record);
  ASSERT_NE(main, nullptr);
  const struct {
    const char* name;
    const char* resourceId;  // null: the slot is not filled
    bool page;
    bool posted;
    bool shown;
  } cases[] = {
      {"no slot", nullptr, true, false, false},
      {"no active entry", "", true, false, false},
      {"an entry without the grading page", "R1", false, true, false},
      {"an entry with the grading page", "R1", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.page) {
      testutil::WriteText(app / "load/Grading.html", "<html></html>");
    } else {
      std::remove((app / "load/Grading.html").c_str());
    }
    JobServices services;
    std::atomic<bool> shown{false};  // the run's flag of the page
    services.accounts.scoreTipsPage = &shown;
    if (c.resourceId != nullptr) services.accounts.activeResourceId = [id = CString(c.resourceId)] { return id; };
    posted.clear();
    ScoreTips::RefreshScoreTips(services.accounts, main);
    wintest::Pump();
    EXPECT_EQ(posted.size(), c.posted ? 1u : 0u);
    EXPECT_EQ(shown.load(), c.shown);
  }
  ::DestroyWindow(main);
  AppPaths::SetAppDirectoryForTest("");
}

}  // namespace
