// listen_item_bench: the time from message 1173 to the first step of a listening paper playing.
// A second-format paper of 60 read items (tools/paperfixture, the listening fixture without a
// steps file, MP3 material) is imported into a copy of the shipped database as a download leaves
// it; then, per run, 1173 goes to a window that opens it through the main window's page-frame
// table and the program's window factory, as the main window does, and the clock stops when the
// window's first item plays its material (the page step has run, the MP3 plays on libVLC's dummy
// output). The window is closed between runs. The page control has no browser here: page loads
// and scripts cost nothing.
//
//   listen_item_bench [runs]     (default 5; prints each run and the median)
//
// Run it from a build without sanitizers (docs/performance.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/core/message_window.h"
#include "client/app/install_services.h"
#include "client/core/program_config.h"
#include "client/core/media_player.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/exam/listen_item_frame.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/paper/testutil/v2_import.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/tree_navi_ui.h"
#include "platform/dui/harness.h"
#include "platform/dui/paint_manager.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/paperfixture/listen_papers.h"

namespace {

int g_runs = 5;

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

// The listening window's first step is playing: its item's material plays in its player.
class BenchListenWnd : public CListenItemFrameWnd {
 public:
  using CListenItemFrameWnd::CListenItemFrameWnd;
  bool Playing() const { return MediaPlayer() != nullptr && MediaPlayer()->IsPlaying() && CurrentStep().PlayType == "file.audio"; }
};

class ListenItemBench : public DbFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  void SetUp() override {
    DbFixture::SetUp();
    std::filesystem::create_directory_symlink(VEK_SOURCE_DIR "/data/Skin", dir_ + "/Skin");
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    harness_ = std::make_unique<DuiLib::CUiHarness>();
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    context_.config.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    // The item tree's control as the start-up registers it; the page stays without a browser.
    SetOwnControlFactory("TreeNavi", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
      return new DuiLib::CTreeNaviUI(pm);
    });
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    frameFactory_.UseMainWindow(&context_.mainWindow);
    context_.openers = WindowOpeners(&frameFactory_, &context_.mainWindow);
    // The benchmark's window measures its own first step.
    context_.frameMakers.Register("CListenItemFrameWnd", [this](const FrameArgs& args) {
      auto* wnd = new BenchListenWnd(JobServices(), context_.config, context_.homeworkTime, context_.run, context_.openers);
      wnd->SetOpenRequest(CListenItemFrameWnd::RequestOf(args));
      return MadeFrame{wnd, &wnd->PaintManager()};
    });
    // The main window's part: 1173 to the opener of its page-frame table.
    mainFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_OPEN_LISTEN_ITEM) {
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
        if (PageFrameOpener open = PageFrameOpeners::Find(m, context_.openers)) open(*request, nullptr, l);
        return 0;
      }
      return ::DefWindowProc(h, m, w, l);
    };
    main_ = wintest::MakeWindow(&mainFn_, "Vek", nullptr, WS_VISIBLE);
    context_.mainWindow.Set(main_);
  }
  void TearDown() override {
    ::DestroyWindow(main_);
    Pump();
    GetPaperDownloadMgr().ClearAcquiredPapers();
    harness_.reset();
    DbFixture::TearDown();
  }

  std::unique_ptr<DuiLib::CUiHarness> harness_;
  wintest::Handler mainFn_;
  HWND main_ = nullptr;
};

TEST_F(ListenItemBench, FirstStepOfASixtyItemPaper) {
  paperfix::ListenMedia media;
  media.mp3 = espeak_fixture::read_bytes(espeak_fixture::list_dir("listen_paper") / "listen_material.mp3");
  ASSERT_FALSE(media.mp3.empty()) << "the listening material was not encoded";
  v2test::ServedImport import;
  ResourceDetailRow row;
  row.ResID = "res1";
  row.PaperPubNo = "7501";
  row.PaperName = "Sixty items";
  row.Type = "5";
  row.Column = "Unit 1";
  ASSERT_TRUE(import.Import(paperfix::ListenPaperV2Plain(media, 60), row, context_.config));

  std::vector<double> ms;
  for (int run = 0; run < g_runs; ++run) {
    auto* request = new MainWndMsgParam;  // the receiver frees it
    request->id = "7501";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(::PostMessage(main_, WM_OPEN_LISTEN_ITEM, reinterpret_cast<WPARAM>(request), 0));
    BenchListenWnd* wnd = nullptr;
    const auto give_up = start + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      Pump();
      HWND found = ::FindWindow(CListenItemFrameWnd::kClassName, nullptr);
      wnd = found != nullptr ? dynamic_cast<BenchListenWnd*>(frametest::FrameOf(found)) : nullptr;
      if (wnd != nullptr && wnd->Playing()) break;
    }
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(wnd != nullptr && wnd->Playing()) << "run " << run << ": the first step never played";
    ASSERT_EQ(wnd->ItemCount(), 60);
    std::printf("run %d: %.1f ms\n", run + 1, took);
    ms.push_back(took);
    ::DestroyWindow(wnd->GetHWND());
    Pump();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("median of %d: %.1f ms (goal 300 ms)\n", g_runs, ms[ms.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_runs = std::max(1, std::atoi(argv[1]));
  return RUN_ALL_TESTS();
}
