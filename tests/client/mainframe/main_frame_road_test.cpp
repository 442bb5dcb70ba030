// The road from the start-up window to uploaded results: the initialisation job reports with
// 1141, the start-up window opens the main window from Main.xml, its loops report a queued
// answer to the fake service and post its recording and XML to the fake object store, and
// clearing the keep-uploading flag ends both loops.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/core/product_texts.h"
#include "client/core/homework_time.h"
#include "client/core/thread_pool.h"
#include "client/core/window_messages.h"
#include "client/db/upload_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/startup_frame_wnd.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// The initialisation job of the test: reports to the start-up window as the real one does.
struct ReportingJob : ThreadRequest {
  int Execute() override {
    if (HWND startup = ::FindWindow(nullptr, ProductTexts::PageTitle("-启动").GetString())) {
      ::PostMessage(startup, WM_STARTUP_DONE, 100, 0);
    }
    delete this;
    return 0;
  }
};

// The window factory's main window: made and shown as the factory does.
class Frames : public mainframetest::RecordingFrames {
 public:
  HWND OpenMainFrame() override {
    RecordingFrames::OpenMainFrame();
    services.mainWindow = &mainWindow;
    main = new CMainFrameWnd(feeds, services, WindowOpeners(this, &mainWindow), config, homeworkTime, run, timers,
                             session, makers, controllers);
    return main->Create(nullptr, ProductTexts::Name().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 960, 630);
  }
  MainFrameFeeds feeds;
  FrameMakers makers;  // the run's registry of frame makers: none registered
  ControllerMakers controllers;  // the run's registry of page controller makers: none registered
  JobServices services;  // the fixture's (SetUp), as the program's window gets the run's
  ProgramConfigRecord config;  // the run's configuration: the defaults
  CHomeworkTime homeworkTime;  // the run's keeper, as the program's window gets the context's
  RunState run;  // the run's flags, likewise
  TimerConfigRecord timers;    // the run's timer periods: the built-in ones
  SignedInSessionRecord session;
  MainWindowRecord mainWindow;  // the run's main window's record, as the context's
  CMainFrameWnd* main = nullptr;
};

class MainFrameRoadTest : public ScoreFixture {
 protected:
  void SetUp() override {
    ScoreFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    frames_.services = services_;
  }
  void TearDown() override {
    if (frames_.main != nullptr && ::IsWindow(frames_.main->GetHWND())) ::DestroyWindow(frames_.main->GetHWND());
    Pump();
    ScoreFixture::TearDown();
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) ::DispatchMessage(&msg);
    }
  }
  bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  Frames frames_;
};

TEST_F(MainFrameRoadTest, StartUpOpensTheMainWindowWhoseLoopsUploadAQueuedAnswer) {
  const std::string wav = "RIFF....WAVEfmt recording";
  const std::string xml = "<result><total score=\"81.5\"/></result>";
  testutil::WriteText(dir_ + "/userdata/record/ans_1.wav", wav);
  testutil::WriteText(dir_ + "/userdata/xml/ans_1.xml", xml);
  auto reserved = std::make_shared<std::atomic<int>>(0);
  service_->AddRoute("m/file/pre-upload", [reserved](const fake::ServiceCall&) {
    return fake::ServiceReply::Ok("{\"id\":\"id-" + std::to_string(++*reserved) + "\"}");
  });
  service_->Script("m/audio/sync-v2", {fake::ServiceReply::Ok(R"({"point":81.5,"complete":20})")});
  ServeStorePolicy();
  UploadQueueRow row;
  row.UserID = "20001";
  row.Resource_id = "R9";
  row.Serial_id = "1";
  row.PaperID = "P100";
  row.Entity_Id = "E101";
  row.Entity_OrderId = "1";
  row.Score = 81.5;
  row.FilePath = "ans_1.wav";
  row.XmlPath = "ans_1.xml";
  row.C_Time = "2026-01-01 08:00:00";
  row.HomeworkID = "0";
  CHomeworkTime idle;  // no homework timed
  ASSERT_EQ(CRecDataForUpload::insert(row, idle), 1);

  auto* startup =
      new CStartupFrameWnd([] { return new ReportingJob; }, WindowOpeners(&frames_), config_.Get().dataFolder);
  HWND startupWnd = startup->Create(nullptr, ProductTexts::PageTitle("-启动").GetString(),
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 620, 369);
  ASSERT_NE(startupWnd, nullptr);
  // 1141 arrives early; the main window opens at the 3-second tick.
  ASSERT_TRUE(PumpUntil([&] { return frames_.mainOpened == 1; }, 20));
  ASSERT_NE(frames_.main, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(startupWnd); }, 5));
  EXPECT_EQ(frames_.mainWindow.Get(), frames_.main->GetHWND());
  EXPECT_NE(frames_.main->PaintManager().FindControl("SortOption"), nullptr) << "built from Main.xml";

  const std::string xmlFile = dir_ + "/userdata/xml/ans_1.xml";
  EXPECT_TRUE(PumpUntil([&] {
    return Int("select IsUploadRec + IsUploadData + IsUploadXml from RecDataForUpload") == 3 &&
           UploadRowsInFlight().empty();
  }));
  EXPECT_EQ(service_->CallCount("m/audio/sync-v2"), 1);
  EXPECT_EQ(store_->UploadCount(), 2);
  EXPECT_FALSE(win::PathExists(xmlFile)) << "the uploaded XML is deleted";

  frames_.main->StopUploading();
  EXPECT_TRUE(PumpUntil([this] { return frames_.run.scoreUploadEnded.load() && frames_.run.fileUploadEnded.load(); }));
}

}  // namespace
