#pragma once
// The common dialogs' tests that talk to the service: the dialogs' fixture with the fake vendor
// service on loopback as the service address, the log read back, and the engine and scoring
// settings put back afterwards.
#include <atomic>
#include <chrono>
#include <string>
#include <memory>
#include <thread>

#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/server/srv_interface.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"

namespace dialogtest {

// The window factory with a loading window that runs (the clock moving) until a worker closes
// it, or until `giveUpMs` of the clock have passed (then -1, as the loading window's own
// time-out), at most 20 s of real time.
class LoadingFrames : public RecordingOpeners {
 public:
  explicit LoadingFrames(DuiLib::CUiHarness& ui) : ui_(ui) {}
  int giveUpMs = 0;  // 0: wait for the worker
  int ShowLoading(HWND, int, int) override {
    calls.push_back({"ShowLoading"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int waited = 0;
    while (!closed_.load() && std::chrono::steady_clock::now() < until && (giveUpMs == 0 || waited < giveUpMs)) {
      ui_.PumpUntilIdle();
      ui_.Clock().Advance(10);
      waited += 10;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return closed_.exchange(false) ? code_.load() : -1;
  }
  int CloseLoading(int code) override {
    code_ = code;
    closed_ = true;
    return 0;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
  std::string LastText(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->name == name) return it->text;
    }
    return "<none>";
  }

 protected:
  DuiLib::CUiHarness& ui_;
  std::atomic<bool> closed_{false};
  std::atomic<int> code_{0};
};

class ServiceDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");  // plain http to the fake is allowed
    serviceConfig_.requestBase.Set(service_->BaseUrl().c_str());
    CSrvInterface::uiStarted = false;
    session_.SetToken("tok-1");
    mainWindow_.Set(owner_);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    server_.Stop();
    service_.reset();
    mainWindow_.Set(nullptr);
    DialogTest::TearDown();
  }
  static std::string Config(const char* section, const char* entry) {
    CString value;
    CConfigTable::GetValue(section, entry, value);
    return value.GetString();
  }
  // Real time bounded: workers call the service while the UI thread pumps.
  template <class Pred>
  bool WaitFor(Pred pred, int ms = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ui_.PumpUntilIdle();
    return true;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  // The test's signed-in session and the request services the dialogs are handed, which send to
  // the fake service with it.
  SignedInSessionRecord session_;
  ProgramConfigRecord serviceConfig_;  // the run's configuration: its base address is the fake service
  JobServices services_ = MadeServices(&session_, &serviceConfig_);

 private:
  static JobServices MadeServices(const SignedInSessionRecord* session, const ProgramConfigRecord* config) {
    JobServices services;
    servertest::FillSignedRequests(services.requests, session, config);
    return services;
  }
};

}  // namespace dialogtest
