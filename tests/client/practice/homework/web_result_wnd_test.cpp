// The classroom's result window in the headless browser engine: the common result page loaded,
// the scripts run there once each in order (none given: the page still shows), the page's
// "closeResult" closing the window, and the system menu's close ending the message loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/practice/homework/web_result_wnd.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/paperfixture/common_pages.h"

namespace {

class WebResultTest : public browsertest::BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    testutil::WriteText(commonDir() + "/pc-class-result-index.html", paperfix::kClassResultPage);
  }
};

TEST_F(WebResultTest, RunsItsScriptsOnceInOrderAndThePageClosesIt) {
  OnUi([&] {
    const std::vector<std::vector<std::string>> lists = {
        {R"(setData("{\"score\":\"88\"}"))", R"(setAnswerPart("I get up at six."))",
         R"(setResultRecord("I get up at six.","a.wav"))", R"(showEssay_2(""))"},
        {},
    };
    for (const std::vector<std::string>& scripts : lists) {
      SCOPED_TRACE(scripts.size());
      auto* wnd = new CWebResultWnd(scripts, dir_.path().c_str());
      HWND window = wnd->Create(nullptr, CWebResultWnd::Title().c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 760, 520);
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(PumpUntil([&] { return BrowserOf(wnd->PaintManager(), "CefPage") != 0; }));
      const int id = BrowserOf(wnd->PaintManager(), "CefPage");
      Settle();
      const cef::HeadlessEngine::BrowserState state = engine_->State(id);
      // After the browser's first blank page, the result page, once.
      EXPECT_EQ(state.loads, (std::vector<std::string>{"about:blank", PageUrl("pc-class-result-index.html")}));
      std::vector<std::string> ran;
      for (const auto& s : state.scripts) ran.push_back(s.code);
      EXPECT_EQ(ran, scripts);

      // The page's close button.
      EXPECT_EQ(engine_->CallFunction(id, 0, "closeResult", {}).outcome, cef::PageCall::kRan);
      EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window); }));
    }
  });
}

}  // namespace
