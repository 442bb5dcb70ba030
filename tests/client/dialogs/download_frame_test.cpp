// The download frame over its shipped layout with the paper checks and downloads replaced: the
// start steps, the follow paper's overall progress, failures, unpacking and the close button.
#include "client/dialogs/download_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/client/dialogs/testutil/service_dialog_fixture.h"
#include "client/core/window_messages.h"
#include "client/server/curl_ex.h"

using namespace DuiLib;

namespace {

// Stands in for the disk, network and unpacking work by giving the frame a table of lambdas driven
// by the members below. The tests set those members, open the frame on a paper number, feed it
// messages as a transfer would, and compare the code its modal loop ends with. Members read from
// the follow download are atomic, since that call can block while the test goes on.
class DownloadFrameTest : public dialogtest::ServiceDialogTest {
 protected:
  void SetUp() override {
    ServiceDialogTest::SetUp();
    checks_.inFlight = [](const CString&) { return false; };
    checks_.needsDownload = [this](const CString&) { return needsDownload_; };
    checks_.needsUnpack = [this](const CString&) { return needsUnpack_; };
    checks_.unpack = [this](HWND, const CString&) {
      ++unpacks_;
      return 0;
    };
    // Shares its counter with unpack, so a count of 1 also tells that the two did not both run.
    checks_.importFollow = [this](HWND, const CString&) {
      ++unpacks_;
      return 0;
    };
    // Notes the address and marks a download as running, but transfers nothing: the test itself
    // has to send the progress and the end message.
    checks_.startDownload = [this](const CString& url, const CString&, const CString&, HWND) {
      started_.push_back(url.GetString());
      DownloadState::inProgress = true;
    };
    // The first call is the ppr package and returns at once; the second is the paper package and
    // waits until releasePaper_ is set. That pause lets a test look at the frame between the two
    // packages.
    checks_.downloadFollowPackage = [this](const CString&, const CString& path, const CString&) {
      const int n = ++followDownloads_;
      if (n == 1) return pprOk_.load();
      while (!releasePaper_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return paperOk_.load();
    };
    // Hands over the address of a member, so it has to be withdrawn in TearDown before the fixture
    // is gone.
    DownloadPaperChecks::SetForTest(&checks_);
    DownloadState::inProgress = false;
    DownloadState::cancel = false;
  }
  void TearDown() override {
    // Comes first so that a paper download still waiting in its loop can end; otherwise it would
    // spin on while the fixture is taken down. The replaced checks are withdrawn after the base
    // tear-down for the same reason: a late call still finds them.
    releasePaper_ = true;
    ServiceDialogTest::TearDown();
    DownloadPaperChecks::SetForTest(nullptr);
    DownloadState::inProgress = false;
    DownloadState::cancel = false;
  }
  CDownloadFrame* Open(const char* pubNo) {
    // A new frame for each call. Once its modal loop has ended, tests go by hwnd_ or the shared
    // DownloadState and leave frame_ alone.
    frame_ = new CDownloadFrame(pubNo, JobServices(), WindowOpeners(&loading_));
    hwnd_ = frame_->Create(owner_, "正在下载", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    DownloadState::downloadWindow = hwnd_;
    return frame_;
  }
  // Runs the frame modally with the clock moving by itself; the close code.
  int RunModal() {
    // ShowModal blocks this thread, so a second one moves the test clock, 10 ms for about each
    // real millisecond, and lets the frame's timers fire. It gives up after 20 real seconds. It
    // must be joined before returning, since destroying a joinable std::thread ends the program.
    std::atomic<bool> ticking{true};
    std::thread ticker([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (ticking.load() && std::chrono::steady_clock::now() < until) {
        ui_.Clock().Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const int code = static_cast<int>(frame_->ShowModal());
    ticking = false;
    ticker.join();
    return code;
  }
  // Sent, not posted, so the message text is already updated when this returns.
  void Progress(int percent) {
    ::SendMessage(hwnd_, WM_PAPER_PROGRESS, 5, percent);
  }
  std::string Message() const { return TextOf(frame_, "message"); }

  dialogtest::LoadingFrames loading_{ui_};
  DownloadPaperChecks checks_;
  bool needsDownload_ = true;
  bool needsUnpack_ = true;
  int unpacks_ = 0;
  std::vector<std::string> started_;
  std::atomic<int> followDownloads_{0};
  std::atomic<bool> pprOk_{true};
  std::atomic<bool> paperOk_{true};
  std::atomic<bool> releasePaper_{false};
  CDownloadFrame* frame_ = nullptr;
};

TEST_F(DownloadFrameTest, FollowProgressIsOneBarOverBothPackages) {
  struct Case {
    int done, percent, overall;
  };
  // Each package is worth an equal share: with one of two done and the second at 40, (100 + 40) /
  // 2 gives 70; with none done, 40 / 2 gives 20.
  for (const Case& c : {Case{0, 40, 20}, Case{1, 40, 70}, Case{1, 100, 100}, Case{0, 0, 0}}) {
    EXPECT_EQ(CDownloadFrame::OverallPercent(2, c.done, c.percent), c.overall) << c.done << " " << c.percent;
  }
  // The row must exist before Open, which reads the paper's type from it; type 9 makes this a
  // follow paper.
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('R1', '900', '9')");
  Open("900");
  ASSERT_TRUE(frame_->IsFollowPaper());
  // Both conditions are needed: the second download has begun and is held, and the frame has
  // counted the first. Only then does 40 mean 70 overall.
  ASSERT_TRUE(WaitFor([&] { return followDownloads_.load() == 2 && frame_->PackagesDone() == 1; }));
  Progress(40);
  EXPECT_EQ(Message(), "资源包正在下载中(70%)...");
  // Set before the release, because the waiting download reads it as soon as it is let go.
  paperOk_ = false;
  releasePaper_ = true;
  EXPECT_EQ(RunModal(), -1) << "a failed paper package";
}

TEST_F(DownloadFrameTest, FollowFirstPackageShowsItsHalf) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('R1', '901', '9')");
  // Must be set before Open, which starts the first package.
  pprOk_ = false;
  releasePaper_ = false;
  Open("901");
  // Sent ahead of the modal loop, so the window still shows the first package's share, 40 / 2 =
  // 20, before it closes on the failure.
  Progress(40);
  EXPECT_EQ(Message(), "资源包正在下载中(20%)...");
  EXPECT_EQ(RunModal(), -1) << "the ppr package failed";
  EXPECT_EQ(followDownloads_.load(), 1) << "the paper package is not fetched";
}

TEST_F(DownloadFrameTest, FollowPaperDownloadedUnpacksBehindTheLoadingWindow) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('R1', '902', '9')");
  // Released in advance, so both packages finish without a pause and the frame goes on to the
  // import.
  releasePaper_ = true;
  Open("902");
  EXPECT_EQ(RunModal(), 0);
  EXPECT_EQ(unpacks_, 1);
  EXPECT_EQ(loading_.Count("ShowLoading"), 1);
}

TEST_F(DownloadFrameTest, StartStepsDecideWhatToDo) {
  struct Case {
    const char* name;
    bool download, unpack;
    const char* link;  // the row's link, or none
    int code;
    int unpacks;
  };
  // With nothing to download or unpack the window ends with 0 at once. With just the unpacking
  // left it runs that once and passes on its 0. With a download needed, paper 100 has no row and
  // so no address to fetch from, which ends in -1 before anything starts.
  const Case cases[] = {
      {"ready", false, false, nullptr, 0, 0},
      {"not unpacked", false, true, nullptr, 0, 1},
      {"no link", true, true, nullptr, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    needsDownload_ = c.download;
    needsUnpack_ = c.unpack;
    unpacks_ = 0;
    Open("100");
    EXPECT_EQ(RunModal(), c.code);
    EXPECT_EQ(unpacks_, c.unpacks);
    EXPECT_TRUE(started_.empty());
  }
}

TEST_F(DownloadFrameTest, UnpackWaitsForItsTimer) {
  needsDownload_ = false;
  std::string message;
  bool closeShown = true;
  // The message and the close button are read from inside the unpack call, because the window is
  // gone once it returns.
  checks_.unpack = [&](HWND, const CString&) {
    ++unpacks_;
    message = Message();
    closeShown = Visible(frame_, "close");
    return -2;
  };
  Open("100");
  // The clock is moved by hand here: 90 ms is just short of the timer, and 20 more take it to 110,
  // past the 100 ms mark.
  ui_.Advance(90);
  EXPECT_EQ(unpacks_, 0);
  EXPECT_TRUE(::IsWindow(hwnd_));
  ui_.Advance(20);
  EXPECT_EQ(unpacks_, 1) << "after 100 ms";
  EXPECT_EQ(message, "正在解压...");
  EXPECT_FALSE(closeShown);
  EXPECT_FALSE(::IsWindow(hwnd_)) << "closed with the unpack result";
}

TEST_F(DownloadFrameTest, SingleDownloadEndsWithUnpackOrItsResult) {
  // IsPaperNew starts at 1 so that the 0 read after the successful run shows that finishing the
  // paper cleared the mark.
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, Link, IsPaperNew) values ('R1', '200', '3', "
       "'https://cdn.example.cn/p/200.zip', 1)");
  Open("200");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], "https://cdn.example.cn/p/200.zip");
  Progress(0);
  EXPECT_EQ(Message(), "资源包正在下载中...") << "0 % is ignored";
  Progress(35);
  EXPECT_EQ(Message(), "资源包正在下载中(35%)...");
  ::PostMessage(hwnd_, WM_PAPER_DONE, 200, 0);
  // The end message was posted, so it waits in the queue until the modal loop takes it. Its 0
  // means the transfer worked, and the close code is then that of the unpacking.
  EXPECT_EQ(RunModal(), 0);
  EXPECT_EQ(unpacks_, 1);
  EXPECT_EQ(Int("select IsPaperNew from ResourceDetail where PaperPubNo='200'"), 0);

  Open("200");
  ::PostMessage(hwnd_, WM_PAPER_DONE, 200, -1);
  // A failed transfer closes the window with the value carried by the end message.
  EXPECT_EQ(RunModal(), -1);
}

// A version-2 paper: its acquisition downloads and imports it and reports here (1157, 1158); the
// window starts nothing, unpacks nothing and closes with the acquisition's end.
TEST_F(DownloadFrameTest, VersionTwoPaperShowsItsAcquisitionAndClosesWithItsEnd) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, NewStruct, Structs, IsPaperNew) values ('R1', '400', '1', "
       "1, '[{\"template\":{}}]', 1)");
  struct Case {
    LPARAM end;
    int code;
  } cases[] = {{0, 0}, {2, 2}};
  // Both end values come out unchanged as the close code. Progress is shown as it arrives, 40 as
  // 40%, with no sharing between packages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    Open("400");
    EXPECT_TRUE(::IsWindow(hwnd_)) << "waits for the acquisition";
    Progress(40);
    EXPECT_EQ(Message(), "资源包正在下载中(40%)...");
    ::PostMessage(hwnd_, WM_PAPER_DONE, 400, c.end);
    EXPECT_EQ(RunModal(), c.code);
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(unpacks_, 0);
  }
  EXPECT_EQ(Int("select IsPaperNew from ResourceDetail where PaperPubNo='400'"), 0);
}

TEST_F(DownloadFrameTest, ClosingDuringADownloadStopsItAndAnswersOne) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, Link) values ('R1', '300', '3', 'https://c.cn/3.zip')");
  Open("300");
  // Makes sure a transfer counts as running, since closing without one would not test the
  // cancelling.
  ASSERT_TRUE(DownloadState::inProgress.load());
  POINT at{};
  ASSERT_TRUE(CUiHarness::CenterOf(frame_->PaintManager(), "close", &at));
  ::PostMessage(hwnd_, WM_LBUTTONDOWN, win::MK_LBUTTON, MAKELPARAM(at.x, at.y));
  ::PostMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  // The mouse messages were posted, so the click happens inside the modal loop; 1 sets closing by
  // the user apart from success (0) and failure (-1).
  EXPECT_EQ(RunModal(), 1);
  EXPECT_TRUE(DownloadState::cancel.load()) << "the running transfer is told to stop";
  // Lets the messages left after the modal loop run, so the frame has finished its own clean-up
  // before the shared state is checked.
  ui_.PumpUntilIdle();
  EXPECT_EQ(DownloadState::downloadWindow.load(), nullptr) << "cleared with the frame";
  EXPECT_EQ(DownloadState::lastPercent.load(), 0);
}

}  // namespace
