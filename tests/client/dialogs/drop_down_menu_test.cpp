// The drop-down menu over its shipped layout: entry visibility and height, hiding on
// deactivation, the page entries against the fake service, the help entry and the clean-up of
// a staged program folder.
#include "client/dialogs/drop_down_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/client/dialogs/testutil/log_store_fixture.h"
#include "client/core/time_util.h"
#include "client/core/program_config.h"
#include "client/dialogs/app_config_frame.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

// A window the factory stand-in opens for a page or the customer-service frame; a page closes
// itself once its modal loop runs and notes whether the main window was visible then.
class StandIn : public CWindowWnd {
 public:
  // Given a main window, it acts as a page and records that window's visibility on closing;
  // without one it records nothing.
  explicit StandIn(HWND main = nullptr) : main_(main) {}
  LPCTSTR GetWindowClassName() const override { return "MenuTestStandIn"; }
  // The object frees itself with its window, so it must be created with new and not be touched
  // after the window is destroyed.
  void OnFinalMessage(HWND) override { delete this; }
  static std::atomic<int> mainVisibleAtClose;

 protected:
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CLOSE && main_ != nullptr) mainVisibleAtClose = ::IsWindowVisible(main_) ? 1 : 0;
    return CWindowWnd::HandleMessage(m, w, l);
  }

 private:
  HWND main_;
};
std::atomic<int> StandIn::mainVisibleAtClose{-1};

// The window factory as the menu sees it: the loading window, and stand-ins for the page and
// customer-service windows.
class MenuFrames : public dialogtest::LoadingFrames {
 public:
  using LoadingFrames::LoadingFrames;
  // Notes each call with its first text, then creates a window for the four names listed and
  // answers 0. Other names get -1 and leave the output arguments untouched, so for them a test can
  // check the call but gets no window.
  int ShowSimple(const std::string& name, HWND owner, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, CWindowWnd** frame, HWND* window) override {
    calls.push_back({name, texts.empty() ? "" : texts[0]});
    if (name == "ShowCustomerService" || name == "ShowComplain" || name == "ShowIdentify" || name == "ShowComment") {
      // A page is created hidden and told to close; the customer-service window is visible and
      // stays until somebody destroys it.
      const bool page = name != "ShowCustomerService";
      auto* w = new StandIn(page ? owner : nullptr);
      HWND h = w->Create(nullptr, "", WS_POPUP | (page ? 0 : WS_VISIBLE), 0, 0, 0, 100, 100);
      // Posted, so that the close is handled by the modal loop the menu runs afterwards. Sent
      // directly, it would destroy the window before the menu received it.
      if (page) ::PostMessage(h, WM_CLOSE, 1, 0);
      if (frame != nullptr) *frame = w;
      if (window != nullptr) *window = h;
      return 0;
    }
    return -1;
  }
};

// Opens the menu over a visible owner that plays the main window, with the window factory replaced
// by MenuFrames. A test prepares config_, updateWindow_ and the scripted replies, clicks entries
// by name, and then reads the recorded calls, the folder under dir_ or the fake services.
class DropDownMenuTest : public dialogtest::LogStoreDialogTest {
 protected:
  // The owner has to be visible from the start, or the page test could not tell that it was hidden
  // and shown again.
  void SetUp() override {
    LogStoreDialogTest::SetUp();
    ::ShowWindow(owner_, SW_SHOW);
  }
  void TearDown() override {
    // Background uploads use the services of the base fixture, so they must end before those are
    // torn down.
    WaitFor([] { return CDropDownMenu::RunningTasks() == 0; });
    if (::IsWindow(menuWindow_)) ::DestroyWindow(menuWindow_);
    ui_.PumpUntilIdle();
    // Removes a customer-service window left open by a test; pages close by themselves.
    if (HWND stand = ::FindWindow("MenuTestStandIn", nullptr)) ::DestroyWindow(stand);
    LogStoreDialogTest::TearDown();
  }
  CDropDownMenu* Open() {
    menu_ = new CDropDownMenu(config_, facts_, WindowOpeners(&menuFrames_, &mainWindow_), services_.requests, makers_,
                              updateWindow_);
    menuWindow_ = menu_->Create(owner_, "", WS_POPUP, 0, 0, 0, 0, 0);
    EXPECT_NE(menuWindow_, nullptr);
    // Shown without taking the focus. The pump that follows lets the layout settle, so visibility
    // and height can be read right after Open.
    menu_->ShowWindow(true, false);
    ui_.PumpUntilIdle();
    return menu_;
  }
  int Height() const {
    RECT rc{};
    ::GetWindowRect(menuWindow_, &rc);
    return rc.bottom - rc.top;
  }
  int Calls(const std::string& name) const {
    int n = 0;
    // The comparison yields 0 or 1, so the sum is the number of calls with that name since the
    // list was last cleared.
    for (const auto& c : menuFrames_.calls) n += c.name == name;
    return n;
  }
  std::string LastText(const std::string& name) const {
    for (auto it = menuFrames_.calls.rbegin(); it != menuFrames_.calls.rend(); ++it) {
      if (it->name == name) return it->text;
    }
    return "<none>";
  }
  // Creates a one-byte file under the test folder along with its missing parent folders; the
  // clean-up tests care about names and places, not contents.
  void Touch(const std::string& relative) {
    fs::create_directories(fs::path(dir_ + "/" + relative).parent_path());
    std::ofstream(dir_ + "/" + relative) << "x";
  }

  MenuFrames menuFrames_{ui_};
  FrameMakers makers_;  // the run's registry of frame makers the menu is handed: none registered
  // The run's configuration the menu is made with (the copyright entry's switch and the client
  // settings of the complaint, real-name and comment entries).
  ProgramConfigRecord config_;
  // The update entry's opener the menu is handed (none unless a test sets one before Open).
  UpdateWindowOpener updateWindow_;
  CDropDownMenu* menu_ = nullptr;
  HWND menuWindow_ = nullptr;
};

TEST_F(DropDownMenuTest, SwitchesDecideEntriesAndTheHeightFollows) {
  CDropDownMenu* menu = Open();
  EXPECT_FALSE(Visible(menu, "CopyrightBtn")) << "no ShowMenu_Copyright";
  EXPECT_FALSE(Visible(menu, "SettingBtn"));
  EXPECT_TRUE(Visible(menu, "ComplainBtn"));
  EXPECT_TRUE(Visible(menu, "CommentBtn"));
  EXPECT_FALSE(Visible(menu, "IdentifyBtn"));
  const int shorter = Height();
  // 8 + 8 + 10 * 40 = 416, so each visible entry adds 40 and a hidden one takes no room.
  EXPECT_EQ(shorter, 8 + 8 + 10 * 40) << "insets and the ten visible entries";

  ProgramConfig config = config_.Get();
  config.ShowMenuCopyright = true;
  config_.Set(config);
  // The client settings are changed through their own Update, separately from the program
  // configuration set above. Neither change is checked until Refresh has been called on the open
  // menu.
  config_.clientSettings.Update([](ClientSettingValues& v) {
    v.pc_official_user_complain = false;
    v.pc_edu_real_name_validate = true;
  });
  menu->Refresh();
  ui_.PumpUntilIdle();
  EXPECT_TRUE(Visible(menu, "CopyrightBtn"));
  EXPECT_FALSE(Visible(menu, "ComplainBtn"));
  EXPECT_TRUE(Visible(menu, "IdentifyBtn"));
  EXPECT_EQ(Height(), shorter + 40);
}

TEST_F(DropDownMenuTest, LosingActivationHidesWithoutDestroying) {
  Open();
  ASSERT_TRUE(::IsWindowVisible(menuWindow_));
  ::SendMessage(menuWindow_, WM_ACTIVATE, 0, 0);
  // Hidden but still a window, so the same menu can be shown again without being rebuilt.
  EXPECT_FALSE(::IsWindowVisible(menuWindow_));
  EXPECT_TRUE(::IsWindow(menuWindow_));
}

TEST_F(DropDownMenuTest, AChosenEntryHidesTheMenuBeforeItsWindowOpens) {
  // The engine choice opens its dialog while the menu still holds the activation (nothing
  // deactivates it): the menu is hidden all the same.
  CDropDownMenu* menu = Open();
  for (const char* entry : {"EngineBtn", "AppConfigBtn"}) {
    SCOPED_TRACE(entry);
    // Shown again on each turn because the previous entry has hidden it.
    menu->ShowWindow(true, false);
    ASSERT_TRUE(::IsWindowVisible(menuWindow_));
    ASSERT_TRUE(Click(menu, entry));
    EXPECT_FALSE(::IsWindowVisible(menuWindow_));
    EXPECT_TRUE(::IsWindow(menuWindow_));
  }
}

TEST_F(DropDownMenuTest, PageEntriesOpenThePageOverAHiddenMainWindowOrShowTheirFailure) {
  struct Case {
    const char* button;
    const char* route;
    fake::ServiceReply reply;
    const char* opener;  // the page opened, or none
    const char* info;    // the info box, or none
  };
  // An empty reply "{}" means different things by entry: for the complaint page a missing address
  // is a failure, while for the real-name page it says the user is already verified. An error
  // reply gives each entry its own failure text.
  const Case cases[] = {
      {"ComplainBtn", "m/policy/get-feedback-url", fake::ServiceReply::Ok(R"({"url":"https://p.cn/c"})"),
       "ShowComplain", nullptr},
      {"ComplainBtn", "m/policy/get-feedback-url", fake::ServiceReply::Error(20004, "x"), nullptr,
       "获取投诉页面失败"},
      {"ComplainBtn", "m/policy/get-feedback-url", fake::ServiceReply::Ok("{}"), nullptr, "获取投诉页面失败"},
      {"CommentBtn", "m/policy/get-comment-url", fake::ServiceReply::Ok(R"({"url":"https://p.cn/m"})"),
       "ShowComment", nullptr},
      {"CommentBtn", "m/policy/get-comment-url", fake::ServiceReply::Error(20004, "x"), nullptr, "获取评价页面失败"},
      {"IdentifyBtn", "m/policy/get-auth-url", fake::ServiceReply::Ok(R"({"url":"https://p.cn/i"})"),
       "ShowIdentify", nullptr},
      {"IdentifyBtn", "m/policy/get-auth-url", fake::ServiceReply::Ok("{}"), nullptr, "您已经实名认证"},
      {"IdentifyBtn", "m/policy/get-auth-url", fake::ServiceReply::Error(20004, "x"), nullptr,
       "获取实名认证页面失败"},
  };
  // Set before Open, since the real-name entry is hidden by default and could not be clicked.
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_edu_real_name_validate = true; });
  CDropDownMenu* menu = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + (c.opener ? c.opener : c.info));
    // The recorded calls and the visibility note are reset for each case; a 0 left from an earlier
    // page would otherwise pass for this one.
    menuFrames_.calls.clear();
    StandIn::mainVisibleAtClose = -1;
    service_->Script(c.route, {c.reply});
    menu->ShowWindow(true, false);
    ASSERT_TRUE(Click(menu, c.button));
    if (c.opener != nullptr) {
      EXPECT_EQ(Calls(c.opener), 1);
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // page was given the address from the reply.
      EXPECT_EQ(LastText(c.opener).rfind("https://p.cn/", 0), 0u);
      EXPECT_EQ(StandIn::mainVisibleAtClose.load(), 0) << "the main window hidden while the page runs";
      EXPECT_TRUE(::IsWindowVisible(owner_)) << "and shown again";
    } else {
      EXPECT_EQ(Calls("ShowInfo"), 1);
      EXPECT_EQ(LastText("ShowInfo"), c.info);
    }
  }
  // With the server stopped there is no reply at all, which must end in the same info box as an
  // error reply.
  server_.Stop();
  menuFrames_.calls.clear();
  ASSERT_TRUE(Click(menu, "ComplainBtn"));
  EXPECT_EQ(LastText("ShowInfo"), "获取投诉页面失败") << "no reply";
}

TEST_F(DropDownMenuTest, HelpOpensOneCustomerServiceWindowAndUploadsEachTime) {
  // Builds the name of today's log file from the date without its dashes: 2026-01-02 gives
  // log_20260102.log. The upload takes today's logs, so the file has to exist under this name.
  CString today = CTimeUtil::Now().Left(10);
  today.Replace("-", "");
  Touch("Log/AppLog/log_" + std::string(today.GetString()) + ".log");
  // Two replies for each service, one pair per upload: the store takes the zip and the feedback
  // route is then told about it.
  store_->Script({fake::Reply::Json(200, "{\"Status\":\"OK\"}"), fake::Reply::Json(200, "{\"Status\":\"OK\"}")});
  service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}"), fake::ServiceReply::Ok("{}")});
  CDropDownMenu* menu = Open();
  ASSERT_TRUE(Click(menu, "HelpBtn"));
  const HWND service = menu->CustomerServiceWindow();
  ASSERT_TRUE(::IsWindow(service));
  // The zip's name has the second in it: the second upload waits for the first here.
  ASSERT_TRUE(WaitFor([] { return CDropDownMenu::RunningTasks() == 0; }));
  menu->ShowWindow(true, false);
  ASSERT_TRUE(Click(menu, "HelpBtn"));
  // The second click reuses the open window yet uploads again, so the window count stays at 1
  // while the upload count reaches 2.
  EXPECT_EQ(menu->CustomerServiceWindow(), service);
  EXPECT_EQ(Calls("ShowCustomerService"), 1) << "the open window is brought to the top";
  ASSERT_TRUE(WaitFor([] { return CDropDownMenu::RunningTasks() == 0; }));
  EXPECT_EQ(Count(Log(), "Log UpLoad Ret:"), 2) << "two uploads of today's logs";
  EXPECT_EQ(store_->UploadCount(), 2);
  ASSERT_EQ(service_->CallCount("m/feedback/submit"), 2);
  // The content joins the store's status with a fixed feedback text and an empty contact, which
  // shows that the feedback is sent after the store has answered.
  EXPECT_EQ(service_->Calls("m/feedback/submit")[0].Param("feedback_content"),
            "{\"Status\":\"OK\",\"feedback\":\"客服系统上传日志\",\"contact\":\"\"}");
  EXPECT_EQ(service_->Calls("m/feedback/submit")[0].Param("system_version"), "Debian 12")
      << "the machine facts the menu was handed";

  ::DestroyWindow(service);
  // The handle the menu kept no longer names a window, so it has to notice that and open a new
  // one. Any upload this click starts is not counted here; TearDown waits for it.
  ASSERT_TRUE(Click(menu, "HelpBtn"));
  EXPECT_EQ(Calls("ShowCustomerService"), 2) << "a closed window is made again";
}

// Only the exact lower-case ending .zip is matched, so b.ZIP and c.zip.bak stay. Load and load are
// two different folders on a case-sensitive file system: zips go from the first, the paper and
// image folders from the second.
TEST_F(DropDownMenuTest, CleanDeletesExactZipsAndTheUnpackedFolders) {
  Touch("Load/a.zip");
  Touch("Load/b.ZIP");
  Touch("Load/c.zip.bak");
  Touch("load/paper/p1/x.xml");
  Touch("load/image/i.png");
  CDropDownMenu* menu = Open();
  ASSERT_TRUE(Click(menu, "CleanBtn"));
  EXPECT_EQ(Calls("ShowLoading"), 1);
  EXPECT_EQ(LastText("ShowWarning"), "清理完成");
  EXPECT_FALSE(fs::exists(dir_ + "/Load/a.zip"));
  EXPECT_TRUE(fs::exists(dir_ + "/Load/b.ZIP"));
  EXPECT_TRUE(fs::exists(dir_ + "/Load/c.zip.bak"));
  EXPECT_FALSE(fs::exists(dir_ + "/load/paper"));
  EXPECT_FALSE(fs::exists(dir_ + "/load/image"));
}

// The common package deleted is the one the run's configuration names (a "video" start's here),
// in the data folder; another package's zip stays.
TEST_F(DropDownMenuTest, CleanDeletesTheCommonPackageTheConfigurationNames) {
  // The data folder is moved into the test folder so that the clean-up works on files made here.
  config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  Touch("data/pc_set_video_common.zip");
  Touch("data/pc_set_common_4_4_0.zip");
  config_.Update([](ProgramConfig& c) { c.commonPackageName = "pc_set_video_common"; });
  CDropDownMenu* menu = Open();
  ASSERT_TRUE(Click(menu, "CleanBtn"));
  EXPECT_EQ(LastText("ShowWarning"), "清理完成");
  EXPECT_FALSE(fs::exists(dir_ + "/data/pc_set_video_common.zip"));
  EXPECT_TRUE(fs::exists(dir_ + "/data/pc_set_common_4_4_0.zip"));
}

// Finding nothing to delete still counts as success, and the message box must be of the success
// kind.
TEST_F(DropDownMenuTest, CleanOfAnEmptyLoadFolderSucceeds) {
  fs::create_directories(dir_ + "/Load");
  CDropDownMenu* menu = Open();
  ASSERT_TRUE(Click(menu, "CleanBtn"));
  EXPECT_EQ(LastText("ShowWarning"), "清理完成");
  EXPECT_EQ(menuFrames_.calls.back().a, 2) << "the success kind";
}

TEST_F(DropDownMenuTest, SettingsEntriesGoToTheirOpeners) {
  int updates = 0;
  // Set before Open because the menu receives the opener when it is constructed. The parent it
  // passes must be the menu's owner, not the menu, which is hidden by then.
  updateWindow_ = [&](HWND parent) {
    EXPECT_EQ(parent, owner_);
    ++updates;
  };
  CDropDownMenu* menu = Open();
  for (const char* button : {"EngineBtn", "AppConfigBtn", "UpdateBtn"}) {
    menu->ShowWindow(true, false);
    ASSERT_TRUE(Click(menu, button)) << button;
  }
  EXPECT_EQ(Calls("ShowEngineConfig"), 1);
  EXPECT_EQ(Calls("ShowAppConfig"), 1);
  EXPECT_EQ(updates, 1);
}

}  // namespace
