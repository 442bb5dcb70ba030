// The practice-mode, colour and application configuration dialogs over the shipped layouts and a
// copy of the shipped database, with the version check against the fake service.
#include <gtest/gtest.h>

#include "client/dialogs/app_config_frame.h"
#include "client/dialogs/settings_frames.h"
#include "tests/client/dialogs/testutil/service_dialog_fixture.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"

using namespace DuiLib;

namespace {

class SettingsDialogsTest : public dialogtest::ServiceDialogTest {
 protected:
  // The run's engine choice the dialogs are handed.
  EngineChoiceRecord engineChoice_;
  ScoreRouteRecord scoreRoute_;  // the run's route record, whose score-while-recording switch follows the choice
  bool Selected(FrameSkeleton* frame, const char* name) {
    CControlUI* c = frame->PaintManager().FindControl(name);
    auto* option = c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
    return option != nullptr && option->IsSelected();
  }
  // Scoring wait times that differ from the server's, so that a re-application shows.
  void SkewActiveWaits() {
    ScoreWaitTimes server;
    server.read_word = 11000;
    scoreRoute_.SetServerWaits(server);
    ScoreWaitTimes other;
    other.read_word = 99000;
    scoreRoute_.SetActiveWaits(other);
  }
  int Resets() const { return Count(Log(), "Engine reset"); }
};

TEST_F(SettingsDialogsTest, PracticeModeStoresOnlyAChangeAndRestartsTheHostOnlyForLocal) {
  struct Case {
    bool online;         // the flag when the dialog opens
    const char* choose;  // the option clicked before OK (none: unchanged)
    const char* stored;  // Config row afterwards ("X" untouched)
    bool flag;
    int resets;
  };
  const Case cases[] = {
      {true, nullptr, "X", true, 0},
      {false, nullptr, "X", false, 0},
      {false, "online_engine", "1", true, 0},
      {true, "local_engine", "0", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.online ? "online" : "local") + " -> " + (c.choose ? c.choose : "unchanged"));
    CConfigTable::SetValueNow("Engine", "Online", "X");
    engineChoice_.SetOnline(c.online);
    SkewActiveWaits();
    const int resetsBefore = Resets();
    auto* frame = new CEngineConfigFrame(engineChoice_, &scoreRoute_);
    Create(frame);
    EXPECT_TRUE(Selected(frame, c.online ? "online_engine" : "local_engine"));
    if (c.choose != nullptr) ASSERT_TRUE(Click(frame, c.choose));
    ASSERT_TRUE(Click(frame, "OK"));
    EXPECT_FALSE(::IsWindow(hwnd_)) << "OK closes";
    EXPECT_EQ(Config("Engine", "Online"), c.stored);
    EXPECT_EQ(engineChoice_.Online(), c.flag);
    EXPECT_EQ(Resets() - resetsBefore, c.resets);
    if (c.choose != nullptr) {
      // The choice is the route: online scores while recording (with the stream routes' wait),
      // local on the engine host (with the service's wait).
      EXPECT_EQ(scoreRoute_.StreamScoreOn(), c.flag);
      EXPECT_EQ(scoreRoute_.ActiveWaits().read_word, c.flag ? 20000 : 11000) << "wait times re-applied";
    } else {
      EXPECT_EQ(scoreRoute_.ActiveWaits().read_word, 99000) << "nothing re-applied";
    }
  }
}

TEST_F(SettingsDialogsTest, PracticeModeCloseStoresNothing) {
  CConfigTable::SetValueNow("Engine", "Online", "X");
  engineChoice_.SetOnline(true);
  auto* frame = new CEngineConfigFrame(engineChoice_, &scoreRoute_);
  Create(frame);
  ASSERT_TRUE(Click(frame, "local_engine"));
  ASSERT_TRUE(Click(frame, "CloseBtn"));
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(Config("Engine", "Online"), "X");
  EXPECT_TRUE(engineChoice_.Online());
}

TEST_F(SettingsDialogsTest, ColourDialogWithoutRowChoosesNothingAndOkStoresZero) {
  auto* frame = new CSettingFrameWnd;
  Create(frame);
  EXPECT_EQ(frame->PendingScheme(), 0);
  EXPECT_EQ(TextOf(frame, "Color_Good"), "") << "nothing shown as chosen";
  ASSERT_TRUE(Click(frame, "OK"));
  EXPECT_EQ(Config("User", "ColorSample"), "0");
}

TEST_F(SettingsDialogsTest, ColourSchemesShowTheirColoursAndOnlyOkStores) {
  CConfigTable::SetValueNow("User", "ColorSample", "1");
  auto* frame = new CSettingFrameWnd;
  Create(frame);
  EXPECT_EQ(TextOf(frame, "Color_Bad"), "红色");
  auto* sample1 = static_cast<CButtonUI*>(frame->PaintManager().FindControl("Sample1Btn"));
  EXPECT_EQ(std::string(sample1->GetNormalImage()), "file='Assist/Icon_Sample1_Selected.png'");
  ASSERT_TRUE(Click(frame, "Sample2Btn"));
  EXPECT_EQ(TextOf(frame, "Color_Good"), "蓝色");
  EXPECT_EQ(TextOf(frame, "Color_Bad"), "玫红色");
  EXPECT_EQ(frame->PaintManager().FindControl("Color_Bad")->GetFixedWidth(), 100);
  EXPECT_EQ(static_cast<CLabelUI*>(frame->PaintManager().FindControl("SampleText_Good"))->GetTextColor(), 0xFF4E9FF2u);
  EXPECT_EQ(std::string(sample1->GetNormalImage()), "file='Assist/Icon_Sample1_Normal.png'");
  ASSERT_TRUE(Click(frame, "Cancel"));
  EXPECT_EQ(Config("User", "ColorSample"), "1") << "Cancel stores nothing";

  frame = new CSettingFrameWnd;
  Create(frame);
  ASSERT_TRUE(Click(frame, "Sample2Btn"));
  ASSERT_TRUE(Click(frame, "SettingCloseBtn"));
  EXPECT_EQ(Config("User", "ColorSample"), "1") << "the close button stores nothing";

  frame = new CSettingFrameWnd;
  Create(frame);
  ASSERT_TRUE(Click(frame, "Sample2Btn"));
  ASSERT_TRUE(Click(frame, "OK"));
  EXPECT_EQ(Config("User", "ColorSample"), "2");
}

// What a person sees: the chosen option carries the green mark and the other the empty ring; the
// colour dialog shows both scheme cards even before a scheme is chosen.
TEST_F(SettingsDialogsTest, ChosenOptionsAndSchemeCardsAreDrawn) {
  engineChoice_.SetOnline(true);
  auto* frame = new CEngineConfigFrame(engineChoice_, &scoreRoute_);
  Create(frame);
  CCairoRenderer* r = CUiHarness::Render(frame->PaintManager());
  ASSERT_NE(r, nullptr);
  auto markCentre = [frame, r](const char* name) {
    const RECT rc = frame->PaintManager().FindControl(name)->GetPos();
    return r->GetPixel(rc.left + 8, rc.top + 14);  // the mark is 16 x 16 at the option's left, centred
  };
  const DWORD chosen = markCentre("online_engine");
  const DWORD other = markCentre("local_engine");
  EXPECT_GT((chosen >> 8) & 0xFF, 0xA0u) << "green dot";
  EXPECT_LT((chosen >> 16) & 0xFF, 0x40u) << "green dot";
  EXPECT_EQ(other & 0xFFFFFF, 0xFFFFFFu) << "empty ring";
  ASSERT_TRUE(Click(frame, "CloseBtn"));

  auto* colours = new CSettingFrameWnd;
  Create(colours);
  r = CUiHarness::Render(colours->PaintManager());
  ASSERT_NE(r, nullptr);
  for (const char* card : {"Sample1Btn", "Sample2Btn"}) {
    const RECT rc = colours->PaintManager().FindControl(card)->GetPos();
    EXPECT_NE(r->GetPixel(rc.left + 122, rc.top + 32) & 0xFFFFFF, 0xFFFFFFu) << card << ": its first colour mark";
    EXPECT_NE(r->GetPixel(rc.left + 1, rc.top + 60) & 0xFFFFFF, 0xFFFFFFu) << card << ": its edge";
  }
  ASSERT_TRUE(Click(colours, "Cancel"));
}

// ---- application configuration ---------------------------------------------------------------

class AppConfigTest : public SettingsDialogsTest {
 protected:
  CAppConfigFrame* Open() {
    auto* frame = new CAppConfigFrame(engineChoice_, &scoreRoute_, openers_, services_.requests, updateWindow_);
    Create(frame);
    return frame;
  }
  void WaitForChecks(int calls) {
    ASSERT_TRUE(WaitFor([&] { return service_->CallCount("client/mobile-update") >= calls && RunningUpdateChecks() == 0; }));
  }
  // The update button's opener the dialog is handed (none unless a test sets one before Open).
  UpdateWindowOpener updateWindow_;
};

TEST_F(AppConfigTest, VersionCheckShowsNewerLatestOrFailure) {
  struct Case {
    const char* name;
    std::vector<fake::ServiceReply> replies;
    const char* tips;
    bool updateButton;
  };
  const std::vector<Case> cases = {
      {"newer", {fake::ServiceReply::Ok(R"({"client_version":121,"text":"t","link":"l","force":0})")}, "检测到新版本", true},
      {"same", {fake::ServiceReply::Ok(R"({"client_version":120})")}, "已经是最新版本", false},
      {"older", {fake::ServiceReply::Ok(R"({"client_version":119})")}, "已经是最新版本", false},
      {"no version", {fake::ServiceReply::Ok(R"({"text":"x"})")}, "网络异常, 请重试", false},
      {"refused", {fake::ServiceReply::Error(20004, "no")}, "网络异常, 请重试", false},
  };
  CConfigTable::SetValueNow("System", "Update_Version", "120");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = service_->CallCount("client/mobile-update");
    service_->Script("client/mobile-update", c.replies);
    CAppConfigFrame* frame = Open();
    WaitForChecks(before + 1);
    EXPECT_EQ(TextOf(frame, "TxtUpdateTips"), c.tips);
    EXPECT_EQ(Visible(frame, "BtnUpdate"), c.updateButton);
    EXPECT_EQ(Visible(frame, "BtnCheckUpdate"), !c.updateButton);
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  const fake::ServiceCall call = service_->Calls("client/mobile-update").back();
  std::vector<std::string> names = call.ParamNames();
  names.resize(4);  // the client core adds its common parameters after them
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "token", "client_version", "os_type"}));
  EXPECT_EQ(call.Param("client_version"), "120");
  EXPECT_EQ(call.Param("os_type"), "4");
  EXPECT_EQ(call.Param("token"), "tok-1");
}

TEST_F(AppConfigTest, NoNetworkShowsTheFailureWithTheCheckButton) {
  server_.Stop();
  CAppConfigFrame* frame = Open();
  ASSERT_TRUE(WaitFor([&] { return RunningUpdateChecks() == 0 && TextOf(frame, "TxtUpdateTips") != "正在检测..."; }));
  EXPECT_EQ(TextOf(frame, "TxtUpdateTips"), "网络异常, 请重试");
  EXPECT_TRUE(Visible(frame, "BtnCheckUpdate"));
  EXPECT_FALSE(Visible(frame, "BtnUpdate"));
}

TEST_F(AppConfigTest, OptionsAreStoredAtOnce) {
  CConfigTable::SetValueNow("Translate", "Switch", "1");
  CConfigTable::SetValueNow("UpdatePop", "Skip", "1");
  engineChoice_.SetOnline(true);
  service_->Script("client/mobile-update", {fake::ServiceReply::Ok(R"({"client_version":1})")});
  CAppConfigFrame* frame = Open();
  EXPECT_TRUE(Selected(frame, "TranslateOn"));
  EXPECT_TRUE(Selected(frame, "OpUpdateClose"));
  EXPECT_TRUE(Selected(frame, "online_engine"));
  ASSERT_TRUE(Click(frame, "TranslateOff"));
  EXPECT_EQ(Config("Translate", "Switch"), "0");
  ASSERT_TRUE(Click(frame, "OpUpdateOpen"));
  EXPECT_EQ(Config("UpdatePop", "Skip"), "0");
  ASSERT_TRUE(Click(frame, "OpUpdateClose"));
  EXPECT_EQ(Config("UpdatePop", "Skip"), "1");
  const int resets = Resets();
  ASSERT_TRUE(Click(frame, "local_engine"));
  EXPECT_EQ(Config("Engine", "Online"), "0");
  EXPECT_FALSE(engineChoice_.Online());
  EXPECT_EQ(Resets(), resets + 1) << "the local engine host restarts at once";
  ASSERT_TRUE(Click(frame, "online_engine"));
  EXPECT_EQ(Config("Engine", "Online"), "1");
  EXPECT_EQ(Resets(), resets + 1);
  WaitForChecks(1);
  ASSERT_TRUE(Click(frame, "CloseBtn"));
  EXPECT_EQ(Config("Translate", "Switch"), "0") << "closing undoes nothing";
}

TEST_F(AppConfigTest, LayoutWithoutTheChoiceRunsTheEngineHandlingAtOpen) {
  // The shipped layout preselects no engine option.
  CConfigTable::SetValueNow("Engine", "Online", "X");
  engineChoice_.SetOnline(false);
  const int resets = Resets();
  Open();
  EXPECT_EQ(Config("Engine", "Online"), "0");
  EXPECT_EQ(Resets(), resets + 1);
  WaitForChecks(1);
}

TEST_F(AppConfigTest, LateResultIsDroppedAndUpdateButtonOpensTheUpdaterAfterClosing) {
  // The shipped database holds the build's update id; the reply's must be newer.
  CConfigTable::SetValueNow("System", "Update_Version", "120");
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"client_version":999})");
  slow.delayMs = 300;
  service_->Script("client/mobile-update", {slow, fake::ServiceReply::Ok(R"({"client_version":999})")});
  int shown = 0;
  updateWindow_ = [&](HWND parent) {
    EXPECT_EQ(parent, owner_);
    EXPECT_FALSE(::IsWindow(hwnd_)) << "the dialog closed first";
    ++shown;
  };
  Open();
  ::DestroyWindow(hwnd_);
  WaitForChecks(1);
  EXPECT_EQ(RunningUpdateChecks(), 0);

  CAppConfigFrame* frame = Open();
  WaitForChecks(2);
  ASSERT_TRUE(Visible(frame, "BtnUpdate"));
  ASSERT_TRUE(Click(frame, "BtnUpdate"));
  ui_.PumpUntilIdle();
  EXPECT_EQ(shown, 1);
}

}  // namespace
