// The active account, the translation switch table and the one-time translation guide.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "client/server/account_switches.h"
#include "platform/win/window.h"

namespace {

// Fixture for the account switch tests: the account entries go into the database through AddEntry,
// the account in use is set on resourceRows_, and the translation file is read back from disk, so
// what a test sees is what AccountSwitches stored or returned.
class SwitchesTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    // SetTranslateSwitch is handed dir_ + "/data" and its file is read back from "common" below
    // that, so this folder has to be there before the first call.
    win::CreateDirectories(dir_ + "/data/common");
  }
  static void AddEntry(const char* id, const char* parent, int status) {
    ResourceRow row;
    row.ID = id;
    row.ParentID = parent;
    row.Status = status;
    CResourceListTable::insertRow(row);
  }
  std::string TranslateFile() const {
    std::string bytes;
    win::ReadFileBytes(dir_ + "/data/common/config", &bytes);
    return bytes;
  }

  // The account's resource rows the switches read, over the test's session.
  SignedInSessionRecord session_;
  // Holds a pointer to session_, which is declared before it and so is built first and destroyed
  // last; keep this order.
  ResourceRows resourceRows_{&session_};
};

TEST_F(SwitchesTest, ActiveAccountFollowsTheCurrentEntry) {
  CString id;
  EXPECT_FALSE(AccountSwitches::CheckActiveUserChanged(resourceRows_, id));  // no entries at all
  EXPECT_EQ(id, "");

  // S0 goes in first, so simply taking the first row would give S0; the expected S1 shows that the
  // row with status 2 is passed over.
  AddEntry("S0", "P0", 2);  // given up: never the default
  AddEntry("S1", "P1", 0);
  AddEntry("S2", "P2", 0);
  EXPECT_TRUE(AccountSwitches::CheckActiveUserChanged(resourceRows_, id));
  EXPECT_EQ(id, "S1");

  // With an id: nothing active, the same account, another account.
  id = "S1";
  EXPECT_FALSE(AccountSwitches::CheckActiveUserChanged(resourceRows_, id));
  ResourceRow active;
  active.ID = "S2";
  active.ParentID = "P2";
  resourceRows_.SetCurrentUserInfo(active);
  id = "S2";
  EXPECT_FALSE(AccountSwitches::CheckActiveUserChanged(resourceRows_, id));
  EXPECT_EQ(id, "S2");
  // The id is both input and output: S1 goes in while S2 is active, so the call reports a change
  // and overwrites the id with S2.
  id = "S1";
  EXPECT_TRUE(AccountSwitches::CheckActiveUserChanged(resourceRows_, id));
  EXPECT_EQ(id, "S2");
}

TEST_F(SwitchesTest, TranslationSwitchTable) {
  const std::string on = "trans = {\"translate\":\"1\"}";
  const std::string off = "trans = {\"translate\":\"0\"}";
  // The switch is on only when "1" is stored and the homework lets it through: an empty id or "0"
  // counts as no homework, while "hw-9" also needs allow. Any other stored text, such as "yes",
  // reads as off.
  struct Case {
    const char* stored;  // nullptr: no Config row
    const char* homeworkId;
    bool allow;
    bool expected;
  } cases[] = {
      {"1", "", false, true},     {"1", "0", false, true},    {"1", "hw-9", false, false},
      {"1", "hw-9", true, true},  {"0", "", true, false},     {"0", "hw-9", true, false},
      {nullptr, "", true, false}, {"yes", "", true, false},
  };
  for (const Case& c : cases) {
    // Removes the row of the case before, otherwise the nullptr cases would still find a stored
    // value.
    Exec("delete from Config where Section='Translate'");
    if (c.stored) CConfigTable::SetValueNow("Translate", "Switch", c.stored);
    AccountSwitches::SetTranslateSwitch((dir_ + "/data").c_str(), c.homeworkId, c.allow);
    // The whole file is compared, so a call that appended to the text of the previous case would
    // fail here.
    EXPECT_EQ(TranslateFile(), c.expected ? on : off)
        << (c.stored ? c.stored : "none") << " " << c.homeworkId << " " << c.allow;
  }
}

// Pumps the UI thread's messages for the given time.
void PumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG msg;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    // Pauses between rounds so that the wait does not keep a core busy; the loop may run past its
    // end by about one pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(SwitchesTest, GuideIsShownOnceThoughSeveralWindowsAsk) {
  RecordingOpeners frames;
  const WindowOpeners openers(&frames);
  for (int i = 0; i < 3; ++i) AccountSwitches::ShowTranslateGuideLater(nullptr, openers);
  EXPECT_TRUE(frames.calls.empty());  // never at once
  // The guide comes through this thread's message queue, so without pumping it would not appear
  // however long the test waited.
  PumpFor(1500);
  ASSERT_EQ(frames.calls.size(), 1u);
  EXPECT_EQ(frames.calls[0].name, "ShowTranslationGuide");
  EXPECT_TRUE(CConfigTable::IsGuideShown("Translate"));

  // The guide is now marked as shown in the configuration, so a further request must add no second
  // call.
  AccountSwitches::ShowTranslateGuideLater(nullptr, openers);
  PumpFor(1000);
  EXPECT_EQ(frames.calls.size(), 1u);
}

}  // namespace
