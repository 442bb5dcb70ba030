#pragma once
// The common dialogs' tests that talk to the service: the dialogs' fixture with the fake vendor
// service on loopback as the service address, the log read back, and the engine and scoring
// settings put back afterwards.
#include <chrono>
#include <memory>
#include <thread>

#include "client/account/dialogs/testutil/dialog_fixture.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/scoring/score_switches.h"
#include "client/server/srv_interface.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"

namespace dialogtest {

class ServiceDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");  // plain http to the fake is allowed
    CSrvInterface::SetCachedServerName(service_->BaseUrl().c_str());
    CSrvInterface::SetPostToServerFlag("1");
    CSrvInterface::uiStarted = false;
    VekGlobal::SetToken("tok-1");
    VekGlobal::mainWindow = owner_;
    ScoreWaits::ResetForTest();
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    server_.Stop();
    service_.reset();
    CSrvInterface::SetCachedServerName("");
    VekGlobal::SetToken("");
    VekGlobal::mainWindow = nullptr;
    VekGlobal::useOnlineEngine = false;
    ScoreWaits::ResetForTest();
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
};

}  // namespace dialogtest
