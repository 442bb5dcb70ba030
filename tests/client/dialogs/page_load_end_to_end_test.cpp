// The customer-service and complaint pages in the headless browser engine: the address each
// dialog asks for is the one its browser loads; a local page from the service is not loaded.
#include <gtest/gtest.h>

#include "client/dialogs/info_frames.h"
#include "client/dialogs/popup_frames.h"
#include "client/core/vek_global.h"
#include "tests/client/ui/testutil/browser_fixture.h"

using namespace DuiLib;

namespace {

class PageLoadEndToEndTest : public browsertest::BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  }
  void TearDown() override {
    for (HWND h : windows_) {
      if (::IsWindow(h)) ::DestroyWindow(h);
    }
    Settle();
    BrowserFixture::TearDown();
  }
  // The URL the frame's browser control named `name` has loaded (empty until it has one).
  std::string LoadedIn(FrameSkeleton* frame, const char* name) {
    CCefBrowserUI* control = FindBrowser(frame->PaintManager(), name);
    if (control == nullptr || control->GetBrowser() == nullptr) return "";
    return engine_->State(control->GetBrowser()->GetIdentifier()).url;
  }
  HWND Make(FrameSkeleton* frame) {
    HWND h = frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 600, 400);
    windows_.push_back(h);
    return h;
  }
  std::vector<HWND> windows_;
};

TEST_F(PageLoadEndToEndTest, CustomerServiceAndComplaintPagesLoadTheirAddresses) {
  MachineFactsRecord facts;
  facts.Update([](MachineFacts& f) { f.deviceId = "D1"; });
  ProgramConfigRecord config;
  config.Update([](ProgramConfig& c) {
    c.popupPages.customerServiceProduction = "https://svc.example.com";
    c.popupPages.customerConfigProduction = "1234567890123";
    c.version = "1.2.3";
    c.hosts.cdnBaseUrl = "http://127.0.0.1:9/";  // nothing answers there
  });
  OnUi([&] {
    auto* service = new CCustomerServiceFrame(WindowOpeners(), facts, config);
    Make(service);
    auto* complain = new CComplainFrameWnd("https://svc.example.com/complain?x=1");
    Make(complain);
    auto* local = new CComplainFrameWnd("file:///etc/passwd");
    Make(local);
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      return LoadedIn(service, "web").rfind("https://svc.example.com/pc/", 0) == 0 &&
             LoadedIn(complain, "CefPage") == "https://svc.example.com/complain?x=1";
    })) << LoadedIn(service, "web") << " | " << LoadedIn(complain, "CefPage");
    EXPECT_EQ(LoadedIn(service, "web"), "https://svc.example.com/pc/#/?configId=1234567890123&customerId=D1pc123");
    Settle();
    EXPECT_EQ(LoadedIn(local, "CefPage").find("file:"), std::string::npos) << "a local page is not loaded";
  });
}

}  // namespace
