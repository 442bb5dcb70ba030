// End to end: a page shown in a real item window's browser control (the headless engine) calls
// PlayWord, PlayAnswerVideo and ReturnChoose; the page bridge hands each text to the window found
// by the item window kind, and the window reads and frees it (under the sanitizer a payload of
// another type than the one the bridge packed is a heap error).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/core/log.h"
#include "tests/client/core/testutil/tone_wav.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/ui/main_message_loop.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/win/file.h"

using itemtest::ItemWindowFixture;
using itemtest::TestItemWnd;

namespace {

class PageCallTest : public ItemWindowFixture {
 protected:
  void SetUp() override {
    ItemWindowFixture::SetUp();
    std::filesystem::create_directories(commonDir());
    auto engine = std::make_unique<cef::HeadlessEngine>();
    engine_ = engine.get();
    ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
    cef::SetPageSideApp(new browsertest::PageApp);
    cef::SetBridgeOrigins({commonDir(), {}});
    cef::SetLogSink([](cef_log_severity_t, const std::string&) {});
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    SetOwnControlFactory("Cef", [this](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* {
      return new CCefBrowserUI(&run_.itemWindowKind);  // the page calls route by the run's item window
    });
    loop_ = std::make_unique<CMainMessageLoopWin>();
    ResetLogForTest();
    SetLogFolder(dir_ + "/log");
  }
  void TearDown() override {
    if (wnd_ != nullptr && ::IsWindow(wnd_->GetHWND())) ::DestroyWindow(wnd_->GetHWND());
    wnd_ = nullptr;
    harness_->PumpUntilIdle();
    CefShutdown();
    loop_.reset();
    cef::SetBridgeOrigins({});
    cef::SetLogSink(nullptr);
    SetOwnControlFactory("Cef", nullptr);
    ResetLogForTest();
    ItemWindowFixture::TearDown();
  }

  std::string commonDir() const { return dir_ + "/common"; }

  // Runs body inside the UI loop (the browser's replies arrive as the loop's tasks); the item
  // window is closed before the loop ends.
  void OnUi(const std::function<void()>& body) {
    loop_->PostClosure([&] {
      body();
      if (wnd_ != nullptr && ::IsWindow(wnd_->GetHWND())) ::DestroyWindow(wnd_->GetHWND());
      wnd_ = nullptr;
      harness_->PumpUntilIdle();
      ::PostQuitMessage(0);
    });
    loop_->Run();
  }

  // The practice window under its title, its browser showing a local page; the browser's id.
  int OpenPracticeWithPage() {
    wnd_ = new TestItemWnd(homeworkTime_, run_, openers_);
    ItemWindowOpening open = wnd_->Opening();
    open.pubNo = "P100";
    open.paperName = "Unit 1";
    wnd_->SetOpening(open);
    run_.itemWindowKind.SetKind("Practice");
    const std::string title = ProductTexts::PageTitle("-同步练习").GetString();
    if (wnd_->Create(nullptr, title.c_str(), WS_POPUP | WS_VISIBLE, 0, 100, 50, 1000, 700) == nullptr) {
      wnd_ = nullptr;
      return 0;
    }
    auto* web = dynamic_cast<CCefBrowserUI*>(Control("CefContent"));
    EXPECT_NE(web, nullptr) << "the item window's page is a browser control";
    if (web == nullptr || !PumpUntil([web] { return web->GetBrowser() != nullptr; })) return 0;
    testutil::WriteText(commonDir() + "/item.html", "<html><body>item</body></html>");
    bool loaded = false;
    web->LoadUrl(("file://" + commonDir() + "/item.html").c_str(), [&loaded] { loaded = true; });
    EXPECT_TRUE(PumpUntil([&loaded] { return loaded; }));
    return web->GetBrowser()->GetIdentifier();
  }

  // The page calls name(text); what it leads to arrives while the test pumps.
  void PageCalls(int id, const char* name, const std::string& text) {
    EXPECT_EQ(engine_->CallFunction(id, 0, name, {CefV8Value::CreateString(text)}).outcome, cef::PageCall::kRan)
        << name;
    harness_->PumpUntilIdle();
  }

  std::string LogText() {
    std::string text;
    win::ReadFileBytes(CurrentLogFilePath(), &text);
    return text;
  }

  cef::HeadlessEngine* engine_ = nullptr;
  std::unique_ptr<CMainMessageLoopWin> loop_;
};

TEST_F(PageCallTest, PlayWordAnswerVideoAndReturnChooseReachTheItemWindowAsTextCopies) {
  const std::string media = dir_ + "/userdata/WordDict/media";
  ASSERT_TRUE(win::CreateDirectories(media));
  ASSERT_TRUE(win::WriteFileBytes(media + "/apple_1.mp3", testutil::MakeToneWav(0.3)));

  OnUi([&] {
  const int id = OpenPracticeWithPage();
  ASSERT_NE(id, 0);
  TestItemWnd* w = wnd_;

  // PlayWord: the word's sound plays from the dictionary.
  PageCalls(id, "PlayWord", " apple _1");
  EXPECT_TRUE(PumpUntil([w] { return w->IsWordAudioPlaying(); }));
  EXPECT_NE(std::string(w->MediaPlayer()->GetMediaPath().GetString()).find("apple_1.mp3"), std::string::npos);
  // StopWord: stops it; the text is freed all the same.
  PageCalls(id, "StopWord", "apple_1");

  // PlayAnswerVideo: a missing video warns; an existing one opens in the player.
  PageCalls(id, "PlayAnswerVideo", "clip-mp4");
  EXPECT_TRUE(PumpUntil([this] { return factory_.Count("ShowWarning") == 1; }));
  const std::string folder = w->PaperRoot().GetString() + std::string("\\P100\\material");
  ASSERT_TRUE(win::CreateDirectories(win::NormalizePath(folder)));
  ASSERT_TRUE(win::WriteFileBytes(win::NormalizePath(folder + "\\clip.mp4"), "x"));
  PageCalls(id, "PlayAnswerVideo", "clip-mp4");
  ASSERT_TRUE(PumpUntil([this] { return factory_.Count("ShowPlayer") == 1; }));
  EXPECT_EQ(factory_.calls.back().text, w->GetMaterialPath("clip.mp4").GetString());

  // ReturnChoose: the answers reach the choice scorer whole, a long text and UTF-8 included.
  const std::string answers = "{\"1\":\"A\",\"2\":\"选项B\",\"pad\":\"" + std::string(3000, 'x') + "\"}";
  PageCalls(id, "ReturnChoose", answers);
  EXPECT_TRUE(PumpUntil([&] { return LogText().find("OnGetChooseDetail choose=" + answers) != std::string::npos; }));
  PageCalls(id, "ck_ReturnChoose", "");
  EXPECT_TRUE(PumpUntil([&] { return LogText().find("OnGetChooseDetail choose=\r\n") != std::string::npos; }));
  });
}

}  // namespace
