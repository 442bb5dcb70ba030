#pragma once
// The scoring tests' surroundings: a private runtime folder (so no other program's "RidiruVI"
// window is seen), a scratch program folder, default switches and wait times, no account.
#include <gtest/gtest.h>

#include <string>

#include "client/core/app_paths.h"
#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_rows.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"

namespace scoring_test {

// Made once per test program, before the first window.
inline const std::string& PrivateRuntime() {
  static testutil::ScratchDir dir("/tmp/vek_scoring_runXXXXXX");
  static testutil::ScopedEnv env("XDG_RUNTIME_DIR", dir.path());
  return dir.path();
}

class ScoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateRuntime();
    AppPaths::SetAppDirectoryForTest(CString(app_.path().c_str()));
    scoreRoute_.SetStreamEngineOn(false);
    scoreRoute_.SetEngineRoute(0);
    CMessageWindow::Instance();
  }
  void TearDown() override {
    wintest::Pump();
    AppPaths::SetAppDirectoryForTest(CString());
    scoreRoute_.SetEngineRoute(0);
  }
  // Pumps the UI thread's messages until pred holds (bounded).
  template <class Pred>
  bool PumpUntil(Pred pred, int rounds = 2000) {
    for (int i = 0; i < rounds; ++i) {
      wintest::Pump();
      if (pred()) return true;
      usleep(1000);
    }
    return pred();
  }
  testutil::ScratchDir app_{"/tmp/vek_scoring_appXXXXXX"};
  // The run's forced engine route, the test's session and its resource rows (no account, no
  // rows), and the score services that hand them to the routes (the rows through their requests).
  ScoreRouteRecord scoreRoute_;
  SignedInSessionRecord session_;
  ResourceRows rows_{&session_};
  JobServices::Scores scores_ = RouteScores(scoreRoute_, rows_);

 private:
  static JobServices::Scores RouteScores(ScoreRouteRecord& route, ResourceRows& rows) {
    JobServices::Scores scores;
    scores.route = &route;
    scores.requests.rows = &rows;
    return scores;
  }
};

}  // namespace scoring_test
