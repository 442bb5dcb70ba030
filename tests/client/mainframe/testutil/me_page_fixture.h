#pragma once
// Fixture of the Me and class pages: the main window with the shipped layouts, the fake service
// on loopback, a logged-in student with a current resource item, and a window factory whose
// loading window waits, like the real one, until a job closes it (or 10 s pass: -1).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "client/core/message_window.h"
#include "client/core/job_services.h"
#include "client/core/reference_lists.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/srv_interface.h"
#include "client/server/user_account.h"
#include "tools/fakeservice/signed_service.h"

namespace mainframetest {

class LoadingFrames : public RecordingFrames {
 public:
  int ShowLoading(HWND, int, int) override {
    std::unique_lock<std::mutex> lock(lock_);
    ++loadingShown;
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return closed_.has_value(); });
    const int code = closed_.value_or(-1);
    closed_.reset();
    return code;
  }
  int CloseLoading(int code) override {
    std::lock_guard<std::mutex> lock(lock_);
    closed_ = code;
    closeCodes.push_back(code);
    cv_.notify_all();
    return 0;
  }
  // A loading window that runs out at once (the job's close comes too late).
  void ExpireNext() {
    std::lock_guard<std::mutex> lock(lock_);
    closed_ = -1;
  }
  // Forgets a close that came after its window had run out.
  void DropLateClose() {
    std::lock_guard<std::mutex> lock(lock_);
    closed_.reset();
  }
  int Shown() {
    std::lock_guard<std::mutex> lock(lock_);
    return loadingShown;
  }
  std::vector<int> CloseCodes() {
    std::lock_guard<std::mutex> lock(lock_);
    return closeCodes;
  }
  bool Has(const std::string& line) const {
    for (const std::string& c : calls) {
      if (c == line) return true;
    }
    return false;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::optional<int> closed_;
  int loadingShown = 0;
  std::vector<int> closeCodes;
};

class MePageFixture : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    CMessageWindow::Instance();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    // The main window's services, which its Me page sends the profile changes with.
    services_.accounts.changeUserInfo = [this](const UserRow& change) {
      return CUserUtil::ChangeInfo(services_.requests, change);
    };
    // The signed request to the fake service, carrying the session the main window reads.
    services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
    services_.requests.session = mainSession_;
    user_.Account = "13800000021";
    user_.Name = "李明";
    user_.Token = "tok-1";
    user_.can_change_name = 2;
    user_.can_change_phone = 1;
    session_.SetAccount(user_);
    CUserTable::saveUser(user_);
    resource_.ID = "7001";
    resource_.Account = "7001";
    resource_.ClassID = "C12";
    resource_.ClassName = "三年二班";
    resource_.TeacherFirstName = "王";
    resource_.TeacherGivenName = "芳";
    resource_.SchoolName = "实验中学";
    resource_.SchoolLevel = 1;
    resourceRows_.SetCurrentUserInfo(resource_);
    services_.accounts.referenceLists = &lists_;  // the periods and grades the Me page offers
    mainOpeners_ = &loading_;
    frame_ = OpenMain();
    loading_.calls.clear();  // the window's initialisation
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->Pages().SetController(nullptr);
    ui_.PumpUntilIdle();
    server_.Stop();
    service_.reset();
    resourceRows_.ClearCurrentUserInfo();
    mainSession_->ClearPartnerBinding();
    session_.SetAccount(UserRow{});
    MainFrameFixture::TearDown();
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) {
    const LRESULT result = ::SendMessage(main_, msg, w, l);
    ui_.PumpUntilIdle();
    return result;
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ui_.PumpUntilIdle();
    return true;
  }
  // A notification from the named control through the main window's routing.
  void Fire(const char* name, const char* type = "click") {
    DuiLib::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = Find(frame_, name);
    ASSERT_NE(msg.pSender, nullptr) << name;
    frame_->Notify(msg);
    ui_.PumpUntilIdle();
  }
  void Type(const char* name, const char* text) {
    DuiLib::CControlUI* c = Find(frame_, name);
    ASSERT_NE(c, nullptr) << name;
    c->SetText(text);
  }
  std::string Text(const char* name) { return TextOf(frame_, name); }
  int Page(const char* tabName) {
    DuiLib::CControlUI* c = Find(frame_, tabName);
    auto* tab = c != nullptr ? static_cast<DuiLib::CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr;
    return tab != nullptr ? tab->GetCurSel() : -99;
  }
  bool Warned(const std::string& text) const {
    for (const std::string& c : loading_.calls) {
      if (c.rfind("ShowWarning " + text + " ", 0) == 0) return true;
    }
    return false;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  LoadingFrames loading_;
  ReferenceLists lists_;
  UserRow user_;
  ResourceRow resource_;
  CMainFrameWnd* frame_ = nullptr;
};

}  // namespace mainframetest
