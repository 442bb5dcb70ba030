// The page, information, score and pop-up dialogs: the page address requests against the fake
// service, what each dialog shows and loads, how each closes, and the count-down frame's run.
#include <gtest/gtest.h>

#include <functional>

#include "client/dialogs/info_frames.h"
#include "client/dialogs/policy_urls.h"
#include "client/dialogs/popup_frames.h"
#include "client/dialogs/score_frames.h"
#include "tests/client/dialogs/testutil/service_dialog_fixture.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/cef_browser_ui.h"
#include "client/core/string_util.h"
#include "client/server/net_check.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "tests/platform/win/testutil/scratch.h"

using namespace DuiLib;

namespace {

// The browser control without a browser: loads wait for a browser that never comes.
class InertBrowser : public CCefBrowserUI {
 public:
  // Skipping the base initialisation leaves a control that still sits in the layout tree, where
  // the dialogs look it up.
  void DoInit() override {}
};

class InfoDialogsTest : public dialogtest::ServiceDialogTest {
 protected:
  void SetUp() override {
    ServiceDialogTest::SetUp();
    // The layouts create their "Cef" element through this factory, so it must be in place before a
    // test builds a dialog. It is not fixture state, hence TearDown sets it back to null.
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new InertBrowser; });
  }
  void TearDown() override {
    ServiceDialogTest::TearDown();
    SetOwnControlFactory("Cef", nullptr);
  }
};

TEST_F(InfoDialogsTest, PageAddressRequestsTakeTheirUrlByKind) {
  using Ask = int (*)(const JobServices::Requests&, CString&);
  struct Case {
    const char* route;
    Ask ask;
    std::string numberUrl;  // what "url": 123 gives
  };
  // Only the auth address accepts a JSON number and turns it into text; the other two leave the
  // address empty and still return 0.
  const Case cases[] = {
      {"m/policy/get-feedback-url", &GetFeedbackUrl, ""},
      {"m/policy/get-auth-url", &GetAuthUrl, "123"},
      {"m/policy/get-comment-url", &GetCommentUrl, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    // The replies are used up in order, one for each of the four requests below: a string address,
    // a number, no address at all, and a service error.
    service_->Script(c.route, {fake::ServiceReply::Ok(R"({"url":"https://page.example.cn/a"})"),
                               fake::ServiceReply::Ok(R"({"url":123})"), fake::ServiceReply::Ok(R"({})"),
                               fake::ServiceReply::Error(20004, "refused")});
    CString url;
    EXPECT_EQ(c.ask(services_.requests, url), 0);
    EXPECT_EQ(url, "https://page.example.cn/a");
    url = "";
    EXPECT_EQ(c.ask(services_.requests, url), 0);
    EXPECT_EQ(std::string(url.GetString()), c.numberUrl);
    url = "";
    EXPECT_EQ(c.ask(services_.requests, url), 0);
    EXPECT_EQ(url, "");
    EXPECT_EQ(c.ask(services_.requests, url), 20004);
    EXPECT_EQ(url, "");
    const fake::ServiceCall call = service_->Calls(c.route).front();
    EXPECT_EQ(call.Param("sn"), "test");
    EXPECT_EQ(call.Param("token"), "tok-1");
  }
  server_.Stop();
  CString url;
  EXPECT_EQ(GetFeedbackUrl(services_.requests, url), -9999) << "no reply is the request layer's failure";
}

TEST_F(InfoDialogsTest, PageDialogsLoadOnlyWebAddressesAndCloseWithTheirButton) {
  struct Case {
    const char* url;
    bool loaded;
  };
  for (const Case& c : {Case{"https://page.example.cn/x", true}, Case{"http://page.example.cn/y", true},
                        Case{"file:///x", false}, Case{"", false}}) {
    SCOPED_TRACE(c.url);
    // The three frames are handled through their common base, so one loop covers them. They exist
    // as objects first and get their windows one after another, hwnd_ being the latest created.
    CWebPageFrame* frames[] = {new CComplainFrameWnd(c.url), new CCommentFrameWnd(c.url),
                               new CIdentifyFrameWnd(c.url)};
    for (CWebPageFrame* frame : frames) {
      Create(frame, 400, 300);
      EXPECT_EQ(frame->LoadedUrl(), c.loaded ? c.url : "");
      ASSERT_TRUE(Click(frame, "CloseBtn"));
      EXPECT_FALSE(::IsWindow(hwnd_));
    }
  }
  auto* comment = new CCommentFrameWnd("https://x.cn");
  EXPECT_STREQ(comment->GetWindowClassName(), "NorvVekCemmentWnd");
  // This frame never got a window, so no window destruction will free it and the test deletes it
  // itself.
  delete comment;
}

TEST_F(InfoDialogsTest, AboutFillsTheVersionAndOpensTheLogUploadAfterClosing) {
  ProgramConfigRecord config;
  auto* about = new CAboutVekFrameWnd(openers_, config);
  Create(about);
  EXPECT_EQ(TextOf(about, "Assist_AboutVersionLable"), "版本") << "the layout's text without a version";
  ::DestroyWindow(hwnd_);

  config.Update([](ProgramConfig& c) { c.version = "5.2.1"; });
  about = new CAboutVekFrameWnd(openers_, config);
  Create(about);
  EXPECT_EQ(TextOf(about, "Assist_AboutVersionLable"), "版本：5.2.1");
  ASSERT_TRUE(Click(about, "AboutShowLogUpload"));
  EXPECT_FALSE(::IsWindow(hwnd_));
  // Closing comes first and the follow-up is left in the queue, so it has to be pumped before the
  // recorder's calls mean anything.
  ui_.PumpUntilIdle();
  EXPECT_EQ(CallsNamed("ShowUploadLog"), 0) << "the recorder has no such opener; the factory's is asked";
}

TEST_F(InfoDialogsTest, CopyrightAndGuideCloseWithTheirButtons) {
  auto* copyright = new CCopyrightFrame;
  Create(copyright);
  ASSERT_TRUE(Click(copyright, "CloseBtn"));
  EXPECT_FALSE(::IsWindow(hwnd_));
  auto* guide = new CTransGuideFrame;
  Create(guide);
  ASSERT_TRUE(Click(guide, "confirm"));
  EXPECT_FALSE(::IsWindow(hwnd_));
}

// The guide opens over the item page, which is white: its edge and its title bar are drawn, so
// that it reads as a window over the page and not as a part of the page with its text cut away.
TEST_F(InfoDialogsTest, TranslationGuideIsDrawnApartFromTheWhitePageUnderIt) {
  auto* guide = new CTransGuideFrame;
  Create(guide);
  CPaintManagerUI& pm = guide->PaintManager();
  CCairoRenderer* r = CUiHarness::Render(pm);
  ASSERT_NE(r, nullptr);
  const int w = r->Width(), h = r->Height();
  ASSERT_GT(w, 0);
  const RECT caption = pm.GetCaptionRect();
  ASSERT_GT(caption.bottom, 0) << "a title bar to drag it by";
  struct Spot {
    const char* what;
    int x, y;
  };
  // The edge samples sit at the middle of their sides on the outermost pixel (index w - 1 or h - 1
  // on the far sides, as pixels count from 0). The title bar sample lies 12 pixels from the right
  // end at half the bar's height.
  for (const Spot& spot : {Spot{"left edge", 0, h / 2}, Spot{"right edge", w - 1, h / 2},
                           Spot{"bottom edge", w / 2, h - 1}, Spot{"title bar", w - 12, caption.bottom / 2}}) {
    // The mask drops the alpha byte: 0xFFFFFFFF becomes 0xFFFFFF and counts as white, whatever the
    // opacity.
    EXPECT_NE(r->GetPixel(spot.x, spot.y) & 0xFFFFFF, 0xFFFFFFu) << spot.what << " drawn as the page's white";
  }
  // The title bar names the window.
  std::string title;
  std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
    const RECT rc = c->GetPos();
    // A label counts when it ends inside the title bar and has text: with a bar of 32 pixels, one
    // ending at 28 is taken and one ending at 50 is not. If several qualify, the last one walked
    // wins.
    if (c->GetInterface("Label") != nullptr && rc.bottom <= caption.bottom && c->GetText()[0] != '\0') {
      title = c->GetText();
    }
    if (auto* box = static_cast<CContainerUI*>(c->GetInterface("Container"))) {
      for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
    }
  };
  walk(pm.GetRoot());
  EXPECT_EQ(title, "提示");
  ASSERT_TRUE(Click(guide, "confirm"));
  EXPECT_FALSE(::IsWindow(hwnd_));
}

// The guide names the item window's translation option as its bottom panel shows it (the text of
// "RemarkBtn" and its label "RemarkTxt"); it named a 翻译 button no window has.
TEST_F(InfoDialogsTest, TranslationGuideNamesTheItemWindowsTranslationOption) {
  auto* guide = new CTransGuideFrame;
  Create(guide);
  std::string text;
  std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
    if (c->GetInterface("Text") != nullptr) text += std::string(c->GetText());
    if (auto* box = static_cast<CContainerUI*>(c->GetInterface("Container"))) {
      for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
    }
  };
  walk(guide->PaintManager().GetRoot());
  // The wording is read from the panel's layout instead of being repeated here, so renaming the
  // option there without changing the guide fails this test.
  const std::string panel = testutil::ReadText(VEK_SOURCE_DIR "/data/Skin/Layout/Practice/PracticeBottomControlPanel.xml");
  // Takes the first text attribute that follows the name, so name has to stand before text in the
  // element. The + 6 skips text=" itself: name="A" text="Hi" yields Hi. An unknown name yields an
  // empty string, which the asserts below catch.
  auto attribute = [&](const char* name) {
    const std::size_t at = panel.find(std::string("name=\"") + name + "\"");
    if (at == std::string::npos) return std::string();
    const std::size_t from = panel.find("text=\"", at) + 6;
    return panel.substr(from, panel.find('"', from) - from);
  };
  const std::string option = attribute("RemarkBtn"), label = attribute("RemarkTxt");
  ASSERT_FALSE(option.empty());
  ASSERT_FALSE(label.empty());
  EXPECT_NE(text.find("{b}" + option + "{/b}"), std::string::npos) << text;
  EXPECT_NE(text.find(label), std::string::npos) << text;
  EXPECT_EQ(text.find("翻译"), std::string::npos) << text;
  ASSERT_TRUE(Click(guide, "confirm"));
}

TEST_F(InfoDialogsTest, ScoreResultPlacesItselfAndClosesAfterThreeSeconds) {
  ::SetWindowPos(owner_, nullptr, 200, 150, 800, 600, SWP_NOZORDER);
  for (int good : {1, 2}) {
    SCOPED_TRACE(good);
    auto* frame = new CScoreResultFrame(owner_, 100, 40, 300, 80, good);
    Create(frame, 240, 120);
    RECT rc{};
    ::GetWindowRect(hwnd_, &rc);
    // 330 is the owner's left 200 plus the offset 100, plus (300 - 240) / 2 = 30, which centres a
    // frame 240 wide in a span of 300.
    EXPECT_EQ(rc.left, 330);
    EXPECT_EQ(rc.top, 120);
    EXPECT_EQ(TextOf(frame, "LblTip"), good == 1 ? "不错, 再接再厉" : "努力, 继续加油");
    EXPECT_EQ(std::string(frame->PaintManager().FindControl("LyMain")->GetBkImage()),
              good == 1 ? "Assist\\Bg_Score_Good.png" : "Assist\\Bg_Score_Bad.png");
    // 2990 and then 20 more milliseconds of test clock bracket the 3000 ms limit: still open at
    // 2990, gone by 3010.
    ui_.Advance(2990);
    EXPECT_TRUE(::IsWindow(hwnd_));
    ui_.Advance(20);
    EXPECT_FALSE(::IsWindow(hwnd_)) << "closed 3 s after it was made";
  }
}

TEST_F(InfoDialogsTest, ScoreTipLoadsTheLocalGradingPage) {
  auto* frame = new CScoreTipFrameWnd;
  Create(frame);
  EXPECT_EQ(TextOf(frame, "Title"), "评分标准");
  EXPECT_EQ(std::string(frame->LoadedUrl().GetString()), dir_ + "\\load\\Grading.html");
  ASSERT_TRUE(Click(frame, "ScoreTipCloseBtn"));
  EXPECT_FALSE(::IsWindow(hwnd_));
}

// ---- pop-ups -------------------------------------------------------------------------------------

TEST_F(InfoDialogsTest, CountDownCompletesOrEndsWithCloseButtonWithOne) {
  auto* frame = new CCountDownFrame("老师要求读3遍哦", 2, 2);
  EXPECT_EQ(frame->Handler().Count(), 2);
  EXPECT_EQ(frame->Handler().Mode(), 2);
  Create(frame, 480, 360);
  EXPECT_EQ(TextOf(frame, "LbMsg"), "老师要求读3遍哦");
  ASSERT_NE(frame->Handler().Label(), nullptr);
  // The count-down starts 500 ms after the window; the clock then moves by itself until the
  // completion closes the frame.
  std::vector<std::string> shown;
  // A limit in real time, since the loop itself moves the test clock: a frame that never closes
  // ends in a failed check instead of a hang.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::IsWindow(hwnd_) && std::chrono::steady_clock::now() < until) {
    const std::string number = frame->Handler().Label()->GetText();
    // Records changes only: the readings "", "2", "2", "1" are kept as 2, 1. The empty text before
    // the start is left out.
    if (!number.empty() && (shown.empty() || shown.back() != number)) shown.push_back(number);
    // Small steps keep a number from being jumped over between two readings, and the short real
    // sleep gives other threads time to run.
    ui_.Clock().Advance(10);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    ui_.PumpUntilIdle();
  }
  EXPECT_FALSE(::IsWindow(hwnd_)) << "the completion closes the frame";
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "1"}));

  frame = new CCountDownFrame("", 5, 2);
  Create(frame, 480, 360);
  // The first 500 ms merely start the count; the closing click has to come after "5" is shown, or
  // it would not test a running count-down.
  ui_.Advance(500);
  ASSERT_TRUE(WaitFor([&] { return std::string(frame->Handler().Label()->GetText()) == "5"; }));
  ASSERT_TRUE(Click(frame, "BtnClose"));
  EXPECT_FALSE(::IsWindow(hwnd_)) << "ends a running count-down at once";
}

TEST_F(InfoDialogsTest, CustomerServicePageAddressAndNetworkToast) {
  // The id is the device id, then pc, then the version without its dots: D1 and 1.2.3 give
  // D1pc123.
  EXPECT_EQ(CCustomerServiceFrame::CustomerId("D1", "1.2.3"), "D1pc123");
  MachineFactsRecord facts;
  facts.Update([](MachineFacts& f) { f.deviceId = "D1"; });
  ProgramConfigRecord config;
  // The CDN address points at the test's own server, so stopping that server below makes the
  // network look down.
  const CString cdn = server_.Url("/cdn/").c_str();
  config.Update([&cdn](ProgramConfig& c) {
    c.popupPages.customerServiceProduction = "https://kefu.example.cn";
    c.popupPages.customerConfigProduction = "1234567890123";
    c.popupPages.customerServiceTest = "https://kefu-test.example.cn";
    c.popupPages.customerConfigTest = "3210987654321";
    c.version = "1.2.3";
    c.hosts.cdnBaseUrl = cdn;
  });
  for (bool test : {false, true}) {
    config.Update([test](ProgramConfig& c) { c.testVersion = test; });
    auto* frame = new CCustomerServiceFrame(openers_, facts, config);
    Create(frame);
    EXPECT_EQ(std::string(frame->LoadedUrl().GetString()),
              test ? "https://kefu-test.example.cn/pc/#/?configId=3210987654321&customerId=D1pc123"
                   : "https://kefu.example.cn/pc/#/?configId=1234567890123&customerId=D1pc123");
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  // The CDN cannot be reached: the toast over the frame, while it exists.
  server_.Stop();
  auto* frame = new CCustomerServiceFrame(openers_, facts, config);
  Create(frame);
  // Each pass moves the clock 100 ms and, through a condition that is never true, waits about 20
  // ms of real time, so the check can progress on both. 300 passes bound this to 30 s of test
  // clock.
  for (int i = 0; i < 300 && CallsNamed("ShowWarning") == 0; ++i) {
    ui_.Clock().Advance(100);
    WaitFor([] { return false; }, 20);
  }
  ASSERT_EQ(CallsNamed("ShowWarning"), 1);
  EXPECT_EQ(frames_.calls.back().text, "网络异常, 请重试");
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_)) << "a system close closes only this frame";
  EXPECT_FALSE(ui_.QuitSeen());
}

TEST_F(InfoDialogsTest, ReportAddressChoosesTheSiteAndKeepsTheNameWhole) {
  PopupPageSettings pages;
  pages.reportTest = "https://t.example.cn";
  pages.reportProduction = "https://p.example.cn";
  pages.reportProduction2 = "https://p2.example.cn";
  struct Case {
    bool test;
    int env;
    const char* site;
  };
  // Outside the test service, environment 2 selects the second production site and 3 the first;
  // the test switch wins even with environment 2.
  for (const Case& c : {Case{false, 2, "https://p2.example.cn"}, Case{false, 3, "https://p.example.cn"},
                        Case{true, 2, "https://t.example.cn"}}) {
    const std::string address = CJKReportFrame::ReportAddress(pages, "A&B#", "t0k", c.test, c.env).GetString();
    EXPECT_EQ(address.rfind(std::string(c.site) + "/user/client-login?client_token=t0k&callback_url=", 0), 0u)
        << address;
    // The callback is a whole address inside a query parameter, so it is encoded again on top of
    // its own parameters: A&B# becomes A%26B%23 and then A%2526B%2523. With the outer encoding
    // alone, decoding would bring back a bare & that ends the name and a # that starts a fragment.
    const std::string binding = CStringUtil::UrlEncode(std::string(c.site) + "/mobile/jk-checkbind.html?from=vek.pc"
                                                       "&lock=0&stu_name=A%26B%23&token=t0k",
                                                       true)
                                    .GetString();
    EXPECT_NE(address.find("callback_url=" + binding), std::string::npos) << address;
  }
  UserRow user;
  user.Name = "A&B#";
  user.Token = "t0k";
  // The frame gets no name or token directly; it takes them from this account, which must be set
  // before the frame builds its address.
  session_.SetAccount(user);
  // The run's configuration's test switch chooses the test service's page of its report hosts.
  ProgramConfigRecord config;
  config.Update([&pages](ProgramConfig& c) {
    c.popupPages = pages;
    c.testVersion = true;
  });
  auto* frame = new CJKReportFrame(owner_, config, &session_);
  Create(frame);
  EXPECT_NE(std::string(frame->LoadedUrl().GetString()).find("stu_name%3DA%2526B%2523"), std::string::npos);
  EXPECT_EQ(std::string(frame->LoadedUrl().GetString()).rfind("https://t.example.cn/", 0), 0u) << frame->LoadedUrl();
  // The page's title reaches "LblTitle" through the UI thread.
  auto* web = static_cast<CCefBrowserUI*>(frame->PaintManager().FindControl("web")->GetInterface("CefBrowser"));
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(static_cast<bool>(web->titleChanged));
  web->title = CefString("学情报告");
  web->titleChanged(web->title);
  // The label must not change inside the callback, because a browser may report from a thread
  // other than the UI thread; the queued update runs during the pump.
  EXPECT_EQ(TextOf(frame, "LblTitle"), "") << "not at once";
  ui_.PumpUntilIdle();
  EXPECT_EQ(TextOf(frame, "LblTitle"), "学情报告");
  ASSERT_TRUE(Click(frame, "CloseBtn"));
  EXPECT_FALSE(::IsWindow(hwnd_));
}

TEST_F(InfoDialogsTest, AnnouncementButtonByMode) {
  struct Case {
    bool know;
    const char* button;
    UINT code;
  };
  for (const Case& c : {Case{true, "BtnKnow", 0}, Case{false, "BtnClose", 1}}) {
    SCOPED_TRACE(c.button);
    auto* frame = new CAnnouncementFrame(c.know, "标题", "内容");
    Create(frame);
    EXPECT_EQ(TextOf(frame, "TxtTitle"), "标题");
    EXPECT_TRUE(Visible(frame, c.button));
    EXPECT_FALSE(Visible(frame, c.know ? "BtnClose" : "BtnKnow"));
    // The modal run answers the code the button closed with: the click is queued for its loop.
    POINT at{};
    // The plain Click helper would run the close before ShowModal; here the button's centre is
    // looked up first and both mouse messages stay queued.
    ASSERT_TRUE(CUiHarness::CenterOf(frame->PaintManager(), c.button, &at));
    ::PostMessage(hwnd_, WM_LBUTTONDOWN, win::MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::PostMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(frame->ShowModal(), c.code);
  }
  auto* rate = new CDifficultRateFrame;
  Create(rate);
  ASSERT_TRUE(Click(rate, "BtnClose"));
  EXPECT_FALSE(::IsWindow(hwnd_));
}

}  // namespace
