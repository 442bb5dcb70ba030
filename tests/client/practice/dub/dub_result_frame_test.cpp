// The dubbing result window on its shipped layout, on the manual clock: the video fetched back
// when its local copy is missing, the wait for the homework's result windows, the upload at the
// fake object store with its retry, and the closing questions.
#include "client/practice/dub/dub_result_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/dub_data.h"
#include "client/core/media_player.h"
#include "client/db/dub_video_table.h"
#include "tests/client/practice/dub/testutil/dub_frame_fixture.h"

namespace dub_result_frame_test {

using dubtest::Shown;

// A top-level window of the class given (the homework's result windows are found by class).
HWND MakeClassWindow(const char* className) {
  // The result of RegisterClass is not looked at, so a caller that depends on the window has to
  // check the returned handle.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindowEx(0, className, "result", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Fixture that keeps one result window at a time in frame_. Tests prepare dub_, the disk, the
// table row or the store before Open, then move the manual clock with Settle or SettleUntil.
// Cleaning up here means destroying the window; frame_ itself is not deleted.
class DubResultFrameTest : public dubtest::DubFrameFixture {
 protected:
  // Plain text, not a real clip: the tests compare bytes, digests and file names, so nothing has
  // to decode.
  static constexpr const char* kFinalBytes = "composed video bytes";

  void SetUp() override {
    DubFrameFixture::SetUp();
    finalDigest_ = Cmd5Util::MD5(kFinalBytes);
    // The lower-case digest names both the served file and the local copy. The cast to unsigned
    // char is needed because tolower is undefined for negative char values.
    for (char& c : finalDigest_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    finalUrl_ = files_->AddFile("/final/" + finalDigest_ + ".mp4", kFinalBytes);
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, since the frame was given that
    // fixture's openers and services. IsWindow skips one that is already gone.
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    DubFrameFixture::TearDown();
  }
  // The 4 is the module number, the same one ListWork files its group under. Messages are pumped
  // before returning, so a test can read the state reached without moving the clock.
  void Open(const char* homeworkId, bool viewMode) {
    // The frame receives dubs_, not dub_, so the test's dub has to be put there first.
    dubs_.SetCurrentDub(dub_);
    frame_ = new CDubResultFrame(homeworkId, 4, viewMode, dubs_, openers_, services_.requests);
    ASSERT_NE(frame_->Create(nullptr, "Vek", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1100, 700), nullptr);
    ui_.PumpUntilIdle();
  }
  DuiLib::CPaintManagerUI& Pm() { return frame_->PaintManager(); }
  void CloseFrame() {
    ::DestroyWindow(frame_->GetHWND());
    // A null pointer makes TearDown skip the window destroyed here.
    frame_ = nullptr;
  }
  std::string FinalVideo() const { return dir_ + "/ffmpeg/temp/" + finalDigest_ + ".mp4"; }
  void PutFinalVideo() {
    win::CreateDirectories(dir_ + "/ffmpeg/temp");
    ASSERT_TRUE(win::WriteFileBytes(FinalVideo(), kFinalBytes));
  }
  // The work in the module's list with its last result (what view mode shows).
  void ListWork() {
    auto group = std::make_shared<DubGroup>();
    auto item = std::make_shared<DubListItem>();
    // The same 7 that the DubVideoTbl rows carry as text next to the homework id.
    item->id = 7;
    item->score = std::make_shared<DubScore_2>();
    item->score->complete_rate = 100;
    item->score->avg_point = 87;
    item->score->video_url = finalUrl_.c_str();
    item->score->update_time = "2026-12-18 19:42:10";
    group->items.push_back(item);
    dubs_.SetDubGroup(4, group);
  }
  // The empty check matters: with no video chosen and nothing opened, two empty paths would
  // compare equal and count as playing.
  bool Playing() { return frame_->VideoPlayer()->OpenedFile() == frame_->VideoPath() && !frame_->VideoPath().IsEmpty(); }

  CDubResultFrame* frame_ = nullptr;
  std::string finalDigest_;
  std::string finalUrl_;
};

TEST_F(DubResultFrameTest, AnUploadedVideoMissingOnDiskIsFetchedBack) {
  const struct {
    const char* name;
    const char* homework;
    bool viewMode;
  } cases[] = {
      {"a stored result (view mode)", "", true},
      {"a homework's uploaded video", "HW-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves its fetched copy on disk, so it is removed again; otherwise the second
    // case would find the file and need no download.
    std::filesystem::remove(FinalVideo());
    if (c.viewMode) {
      ListWork();
    } else {
      dub_.video->md5 = finalDigest_.c_str();
      dub_.video->video_url = finalUrl_.c_str();
      dub_.score_detail->present = true;
      // The 1 marks the row as uploaded; the retry test inserts 0 and sees IsVideoUploaded return
      // false.
      DubVideoTbl::Insert(c.homework, "7", "file-1", finalDigest_.c_str(), 1, "t");
    }
    Open(c.homework, c.viewMode);
    EXPECT_TRUE(frame_->VideoPrepared()) << "at once";
    // Read before the clock moves, while the download is still pending.
    EXPECT_EQ(frame_->UploadStateShown(), CDubResultFrame::kFetching);
    EXPECT_TRUE(Shown(Pm(), "tab_1"));
    ASSERT_TRUE(SettleUntil([&] { return Playing(); }));
    std::string bytes;
    ASSERT_TRUE(win::ReadFileBytes(FinalVideo(), &bytes));
    EXPECT_EQ(bytes, kFinalBytes);

    // Closing asks nothing: the video is on the service.
    Notify(frame_, Pm(), "CloseBtn");
    EXPECT_TRUE(frames_.CallsOf("ShowConfirm").empty());
    EXPECT_EQ(Count(WM_RETURN_TO_MAIN), 1);
    CloseFrame();
    // Posted messages add up over the cases, so they are cleared to keep the expected count at 1.
    main_->posted.clear();
  }
  // One download for each of the two cases.
  EXPECT_EQ(files_->DownloadCount("/final/" + finalDigest_ + ".mp4"), 2);
}

TEST_F(DubResultFrameTest, AHomeworkDubWaitsForTheHomeworkResultWindows) {
  // Opened before the frame, so that the wait already finds it.
  HWND rank = MakeClassWindow("ScoreRankFrame");
  ASSERT_NE(rank, nullptr);
  Open("HW-2", false);
  EXPECT_FALSE(frame_->VideoPrepared());
  Settle(150);
  EXPECT_EQ(frames_.CallsOf("ShowHomeworkFail HW-2").size(), 1u);
  Settle(3000, 50);
  EXPECT_FALSE(frame_->VideoPrepared()) << "the rank window is still open";
  ::DestroyWindow(rank);
  // Slightly over a second, enough for the next poll to notice that the window has gone.
  Settle(1100, 50);
  EXPECT_TRUE(frame_->VideoPrepared());
  EXPECT_EQ(frame_->UploadStateShown(), CDubResultFrame::kMissing) << "no composed video on this disk";
  EXPECT_TRUE(Shown(Pm(), "tab_4"));

  // A result window that never closes holds the video back 30 s at most.
  ::DestroyWindow(frame_->GetHWND());
  HWND result = MakeClassWindow("NorvaneHomeworkResultFrame");
  Open("HW-2", false);
  // One poll a second: each second handed over on its own.
  for (int i = 0; i < 20; ++i) Settle(1000, 100);
  EXPECT_FALSE(frame_->VideoPrepared());
  // 20 s have passed and the video is still held; 12 more make 32 s, just beyond the 30 s limit.
  for (int i = 0; i < 12; ++i) Settle(1000, 100);
  EXPECT_TRUE(frame_->VideoPrepared());
  ::DestroyWindow(result);
}

TEST_F(DubResultFrameTest, AFailedUploadIsRetriedAndTheFinishedUploadPlays) {
  PutFinalVideo();
  // The row must exist before Open: without one the upload does not start, as the HW-6 test shows.
  DubVideoTbl::Insert("HW-3", "7", "file-3", finalDigest_.c_str(), 0, "t");
  ServeStorePolicy();
  store_->Script({fake::Reply::Text(500, "busy")});
  Open("HW-3", false);
  ASSERT_TRUE(SettleUntil([&] { return frame_->UploadStateShown() == CDubResultFrame::kUploadFailed; }));
  EXPECT_TRUE(Shown(Pm(), "tab_2"));
  EXPECT_EQ(frames_.CallsOf("ShowWarning 0 上传失败, 请检查网络后点击重新上传").size(), 1u);
  EXPECT_FALSE(DubVideoTbl::IsVideoUploaded("HW-3", "7"));
  EXPECT_FALSE(Shown(Pm(), "complete_btn"));

  // An empty script ends the 500 replies, so the retry is accepted.
  store_->Script({});
  Notify(frame_, Pm(), "reupload_btn");
  EXPECT_EQ(frame_->UploadStateShown(), CDubResultFrame::kUploading);
  ASSERT_TRUE(SettleUntil([&] { return Shown(Pm(), "complete_btn"); }));
  EXPECT_TRUE(DubVideoTbl::IsVideoUploaded("HW-3", "7"));
  EXPECT_EQ(dubtest::Text(Pm(), "upload_txt"), "视频上传中, 请稍等...100%");
  EXPECT_TRUE(Playing());
  // The refused attempt counts too, making 2 uploads, yet the store holds a single object.
  EXPECT_EQ(store_->UploadCount(), 2);
  ASSERT_EQ(store_->Keys().size(), 1u);
  EXPECT_EQ(store_->Object(store_->Keys()[0])->content, kFinalBytes);

  // Uploaded: "complete_btn" leaves without a question.
  Notify(frame_, Pm(), "complete_btn");
  EXPECT_TRUE(frames_.CallsOf("ShowConfirm").empty());
  EXPECT_EQ(Count(WM_RETURN_TO_MAIN), 1);
}

// A composed video without its saved row (the work was never submitted for this homework): the
// upload cannot start, and the window offers the retry rather than showing it running for good.
TEST_F(DubResultFrameTest, AVideoNeverSubmittedShowsTheUploadFailed) {
  win::CreateDirectories(dir_ + "/ffmpeg");
  // No row means no digest to name a file by, so the video lies under the fixed name
  // video_final.mp4 instead of in temp.
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/ffmpeg/video_final.mp4", kFinalBytes));
  ServeStorePolicy();
  Open("HW-6", false);
  ASSERT_TRUE(SettleUntil([&] { return frame_->VideoPrepared(); }));
  Settle(200);
  EXPECT_EQ(frame_->UploadStateShown(), CDubResultFrame::kUploadFailed);
  EXPECT_TRUE(Shown(Pm(), "tab_2"));
  EXPECT_FALSE(Shown(Pm(), "tab_3"));
  // The upload stops at the missing row, before anything reaches the store.
  EXPECT_EQ(store_->UploadCount(), 0);
  EXPECT_NE(Log().find("[dub] fail to find video info, homeworkid=HW-6"), std::string::npos);
}

TEST_F(DubResultFrameTest, ClosingBeforeTheUploadAsksByTheKindOfDub) {
  const struct {
    const char* homework;
    const char* question;
  } cases[] = {
      {"HW-4", "{p 5}{g 1}是否确定退出? 视频上传尚未成功, 老师将无法查看你的配音视频{/g}{/p}"},
      {"0", "{p 5}{g 1}是否确定退出? 视频上传尚未成功, 退出将可能丢失你的配音视频{/g}{/p}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.homework);
    frames_.ClearCalls();
    main_->posted.clear();
    Open(c.homework, false);
    // Set before the click, because the question is answered while the click is being handled.
    frames_.confirmAnswer = 0;
    Notify(frame_, Pm(), "CloseBtn");
    ASSERT_EQ(frames_.CallsOf("ShowConfirm").size(), 1u);
    EXPECT_EQ(frames_.CallsOf("ShowConfirm")[0], std::string("ShowConfirm ") + c.question);
    EXPECT_EQ(Count(WM_RETURN_TO_MAIN), 0) << "an answer of 0 stays";
    frames_.confirmAnswer = 1;
    Notify(frame_, Pm(), "CloseBtn");
    EXPECT_EQ(Count(WM_RETURN_TO_MAIN), 1);
    // Checked before CloseFrame: leaving by the button has to release the player while the window
    // still exists.
    EXPECT_FALSE(frame_->VideoPlayer()->HasPlayer()) << "the player is released";
    CloseFrame();
  }
}

}  // namespace dub_result_frame_test
