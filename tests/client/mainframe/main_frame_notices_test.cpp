// The start-up notices: the privacy version check with its window, and the real-name notice with
// its background task under the loading window.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "client/core/client_config.h"
#include "client/core/client_settings.h"
#include "client/core/job_services.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/srv_interface.h"
#include "tools/fakeservice/signed_service.h"

using namespace DuiLib;

namespace {

constexpr UINT kAnswerNow = WM_APP + 77;

// A stand-in privacy window that ends its modal loop with the answer it is given.
class AnsweringWindow : public CWindowWnd {
 public:
  explicit AnsweringWindow(int answer) : answer_(answer) {}
  LPCTSTR GetWindowClassName() const override { return "AnsweringPrivacy"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == kAnswerNow) {
      Close(static_cast<UINT>(answer_));
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }

 private:
  int answer_;
};

// A busy window that runs until it is closed and answers the code it was closed with.
class BusyWindow : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return "NoticeBusy"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CLOSE) *code_ = static_cast<int>(wParam);
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
  std::shared_ptr<int> code_ = std::make_shared<int>(-99);
};

class NoticeFrames : public mainframetest::RecordingFrames {
 public:
  explicit NoticeFrames(CUiHarness& ui) : ui_(ui) {}
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                 const std::vector<int>& numbers, const std::shared_ptr<void>& object, CWindowWnd** frame,
                 HWND* window) override {
    RecordingFrames::ShowSimple(opener, owner, texts, numbers, object, frame, window);
    if (opener != "ShowPrivacy") return 0;
    calls.back() += " " + std::to_string(numbers.empty() ? -1 : numbers[0]);
    auto* privacy = new AnsweringWindow(privacyAnswer);
    HWND hwnd = privacy->Create(nullptr, "privacy", WS_POPUP, 0, 0, 0, 40, 40);
    ::PostMessage(hwnd, kAnswerNow, 0, 0);
    *frame = privacy;
    return 0;
  }
  int ShowLoadingFor(HWND, const std::function<void(HWND)>& created) override {
    ++loadings;
    auto* busy = new BusyWindow;
    std::shared_ptr<int> code = busy->code_;
    HWND hwnd = busy->Create(nullptr, "busy", WS_POPUP, 0, 0, 0, 30, 30);
    created(hwnd);
    for (int round = 0; round < 2000 && ::IsWindow(hwnd); ++round) {
      ui_.PumpUntilIdle();
      if (::IsWindow(hwnd)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    return *code;
  }
  int privacyAnswer = 0;
  int loadings = 0;

 private:
  CUiHarness& ui_;
};

class NoticesTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    MainFrameFixture::SetUp();
    mainOpeners_ = &notices_;
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    UserRow user;
    user.Account = "stu-notice";
    ASSERT_GE(CUserTable::saveUser(user), 0);
    session_.SetAccount(user);
    account_ = user.Account;
  }
  void TearDown() override {
    session_.SetAccount(UserRow{});
    MainFrameFixture::TearDown();
    server_.Stop();
    service_.reset();
    feeds_.policyAuthUrl = nullptr;
  }
  void ServiceVersion(const char* version) {
    config_.clientSettings.Update([&](ClientSettingValues& v) { v.pc_privacy_version = version; });
  }
  // The service's settings as the start-up fetches them.
  void Settings(const std::string& json) {
    config_.systemSettings.Set("");
    JobServices services = services_;
    services.requests.sendRequest = [json](const CString&, std::vector<CString>, CString& out, int& code, CString&) {
      out = json.c_str();
      code = 0;
      return true;
    };
    ClientConfig::GetSystemConfig(services);
  }
  NoticeFrames notices_{ui_};
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  CString account_;
};

TEST_F(NoticesTest, PrivacyVersionDecidesWhetherTheWindowOpensAndWhatIsStored) {
  struct Case {
    const char* stored;  // null: no value stored
    const char* service;
    int answer;
    bool opened;
    bool result;
    const char* storedAfter;
  } cases[] = {
      {"3", "3", 1, false, true, "3"},
      {"2.5", "3", 0, true, false, "2.5"},
      {"2.5", "3", 2, true, false, "2.5"},
      {"2.5", "3", 1, true, true, "3"},
      {"3", " 4 ", 1, true, true, "4"},
      {nullptr, "1", 1, true, true, ""},  // no row: asked, nothing to store in
      {"", "", 1, false, true, ""},
      {"2", "abc", 1, false, true, "2"},
  };
  CMainFrameWnd* frame = OpenMain();
  notices_.calls.clear();  // the window's initialisation opened the district window
  ASSERT_FALSE(account_.IsEmpty());
  for (const Case& c : cases) {
    if (c.stored == nullptr) {
      CUserTable::deleteUser(account_);
    } else {
      UserRow user;
      user.Account = account_;
      CUserTable::saveUser(user);
      CUserTable::setPrivacyVersion(account_, c.stored);
    }
    ServiceVersion(c.service);
    notices_.privacyAnswer = c.answer;
    notices_.calls.clear();
    EXPECT_EQ(frame->CheckPrivacyVersion(), c.result) << c.stored << " / " << c.service;
    EXPECT_EQ(notices_.calls.size(), c.opened ? 1u : 0u) << c.stored << " / " << c.service;
    if (c.opened && !notices_.calls.empty()) EXPECT_EQ(notices_.calls[0], "ShowPrivacy PrivacyInfoWnd.xml 1");
    EXPECT_EQ(CUserTable::getPrivacyVersion(account_), c.storedAfter) << c.stored << " / " << c.service;
  }
}

TEST_F(NoticesTest, RealNameNoticeOffAsksNothing) {
  CMainFrameWnd* frame = OpenMain();
  notices_.calls.clear();  // the window's initialisation opened the district window
  feeds_.policyAuthUrl = [](CString& url) {
    url = "https://auth";
    return 0;
  };
  EXPECT_FALSE(frame->ShowRealNameNotice());
  EXPECT_EQ(notices_.loadings, 0);
  EXPECT_EQ(service_->CallCount("user/get-record"), 0);
}

TEST_F(NoticesTest, RealNameNoticeShowsOnceAndStoresTheAcknowledgement) {
  Settings(R"({"pc_real_name_validation_remind":"1","edu_real_name_remind_text":"请完成实名认证"})");
  ASSERT_TRUE(config_.clientSettings.Get().pc_real_name_validation_remind);
  CMainFrameWnd* frame = OpenMain();
  notices_.calls.clear();  // the window's initialisation opened the district window
  int authAsked = 0;
  feeds_.policyAuthUrl = [&](CString& url) {
    ++authAsked;
    url = "https://auth.example/real-name";
    return 0;
  };
  service_->Script("user/get-record", {fake::ServiceReply::Ok(R"({"record":{}})")});
  service_->Script("user/set-record", {fake::ServiceReply::Ok("{}")});
  const long long before = static_cast<long long>(std::time(nullptr));
  EXPECT_TRUE(frame->ShowRealNameNotice());
  EXPECT_EQ(notices_.loadings, 1);
  EXPECT_EQ(authAsked, 1);
  ASSERT_EQ(notices_.calls.size(), 1u);
  EXPECT_EQ(notices_.calls[0], "ShowInfo <q 1><l 5><f 2>请完成实名认证</f></l></q> 我知道了 modal");
  std::vector<fake::ServiceCall> asked = service_->Calls("user/get-record");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Param("resource_id"), "0");
  std::vector<fake::ServiceCall> stored = service_->Calls("user/set-record");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Param("type"), "policy_view_text");
  EXPECT_EQ(stored[0].Param("resource_id"), "0");
  const std::string content = stored[0].Param("content");
  ASSERT_EQ(content.rfind("{\"time\":", 0), 0u) << content;
  const long long seconds = std::stoll(content.substr(8));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, before + 60);

  // The next start finds the record and shows nothing.
  service_->Script("user/get-record",
                   {fake::ServiceReply::Ok("{\"record\":{\"policy_view_text\":{\"content\":" +
                                           std::string("\"") + "{\\\"time\\\":" + std::to_string(seconds) +
                                           "}\",\"time\":\"1\"}}}")});
  notices_.calls.clear();
  EXPECT_FALSE(frame->ShowRealNameNotice());
  EXPECT_TRUE(notices_.calls.empty());
  EXPECT_EQ(service_->CallCount("user/set-record"), 1);
}

TEST_F(NoticesTest, RealNameNoticeWithoutAddressOrWithAFailingStepShowsOnlyTheLoadingWindow) {
  Settings(R"({"pc_real_name_validation_remind":"1","edu_real_name_remind_text":"请实名"})");
  CMainFrameWnd* frame = OpenMain();
  notices_.calls.clear();  // the window's initialisation opened the district window
  service_->Script("user/get-record", {fake::ServiceReply::Ok(R"({"record":{}})")});
  struct Case {
    std::function<int(CString&)> auth;
    const char* label;
  } cases[] = {
      {[](CString& url) {
         url = "";
         return 0;
       },
       "empty address"},
      {[](CString& url) {
         url = "https://auth";
         return 5;
       },
       "address request failed"},
      {nullptr, "no address request"},
  };
  for (const Case& c : cases) {
    feeds_.policyAuthUrl = c.auth;
    notices_.calls.clear();
    const int loadings = notices_.loadings;
    EXPECT_FALSE(frame->ShowRealNameNotice()) << c.label;
    EXPECT_EQ(notices_.loadings, loadings + 1) << c.label;
    EXPECT_TRUE(notices_.calls.empty()) << c.label;
  }
  // A failing record request suppresses the notice too, though the address is there.
  feeds_.policyAuthUrl = [](CString& url) {
    url = "https://auth";
    return 0;
  };
  service_->Script("user/get-record", {fake::ServiceReply::Error(500, "down")});
  EXPECT_FALSE(frame->ShowRealNameNotice());
  EXPECT_TRUE(notices_.calls.empty());
  EXPECT_EQ(service_->CallCount("user/set-record"), 0);
}

}  // namespace
