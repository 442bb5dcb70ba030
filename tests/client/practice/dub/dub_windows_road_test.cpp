// A dub from start to finish through both windows: the source video downloaded from the file
// host, three sentences recorded (the recorder's stand-in leaves a real recording) and scored by
// their replies, the preview composed by the real ffmpeg, the result saved at the fake service,
// then the result window uploading the composed video to the fake object store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/core/dub_data.h"
#include "client/db/dub_video_table.h"
#include "client/practice/dub/dub_practice_frame.h"
#include "client/practice/dub/dub_result_frame.h"
#include "tests/client/practice/dub/testutil/dub_clip.h"
#include "tests/client/practice/dub/testutil/dub_frame_fixture.h"
#include "client/scoring/engine_util.h"
#include "platform/win/copydata.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace dub_windows_road_test {

using dubtest::Shown;

class DubWindowsRoadTest : public dubtest::DubFrameFixture {
 protected:
  void TearDown() override {
    for (DuiLib::CWindowWnd* w : {static_cast<DuiLib::CWindowWnd*>(practice_), static_cast<DuiLib::CWindowWnd*>(result_)}) {
      if (w != nullptr && ::IsWindow(w->GetHWND())) ::DestroyWindow(w->GetHWND());
    }
    DubFrameFixture::TearDown();
  }
  void Click(DuiLib::CWindowWnd* frame, DuiLib::CPaintManagerUI& pm, const char* name) {
    Notify(dynamic_cast<DuiLib::INotifyUI*>(frame), pm, name);
  }

  CDubPracticeFrame* practice_ = nullptr;
  CDubResultFrame* result_ = nullptr;
};

TEST_F(DubWindowsRoadTest, ADubIsPractisedComposedSavedAndUploaded) {
  if (::access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
  // A three-second clip with sound, served under its digest.
  const std::string clip = dubtest::MakeClip("/usr/bin/ffmpeg", dir_ + "/clip.mp4", 3);
  ASSERT_FALSE(clip.empty()) << "the generated clip";
  const std::string url = files_->AddFile("/clip/" + dubtest::DigestOf(clip) + ".mp4", clip);
  dub_.video_url = url.c_str();
  dub_.erasure_video_url = url.c_str();
  dubs_.SetCurrentDub(dub_);
  dubs_.SetComposer({"/usr/bin/ffmpeg", DubComposer().timeoutMs});

  JobServices services = SignedJobServices(&session_);  // the session's token, the configuration's store
  services.requests.config = &config_;
  practice_ = new CDubPracticeFrame("HW-E", 4, services, dubs_, openers_);
  practice_->Handler().SetRecorderForTest({[](const CString& path) {
                                             std::string bytes;
                                             win::ReadFileBytes(VEK_SOURCE_DIR "/data/load/demo.wav", &bytes);
                                             win::WriteFileBytes(win::ResolvePath(path.GetString()), bytes);
                                           },
                                           [] {}});
  ASSERT_NE(practice_->Create(nullptr, "Vek", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1100, 700), nullptr);
  DuiLib::CPaintManagerUI& pm = practice_->PaintManager();
  ASSERT_TRUE(SettleUntil([&] { return practice_->VideoReady(); })) << "the source video downloaded";

  Click(practice_, pm, "action");
  Settle(250);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(practice_->CurrentKey(), CString(("m" + std::to_string(i + 1)).c_str()));
    Click(practice_, pm, "record_btn");
    const CString id = practice_->Handler().GetCurrentTask()->id;
    Settle(600);
    const CString reply = EngineUtil::BuildResultText(id, "resultmark", "x", "", "", "0", "", "4", "read_sentence",
                                                      "http://x/r.xml", "http://x/r.wav", "xf", "wf");
    ASSERT_EQ(win::SendCopyDataText(practice_->GetHWND(), reply.GetString()), 1);
    Settle(20);
    if (i < 2) Click(practice_, pm, "next_btn");
  }
  ASSERT_EQ(dubtest::Text(pm, "next_btn"), "预览配音");

  // The preview: composed by ffmpeg behind the loading window, then the completion page.
  // ffmpeg runs in real time, as long as a loaded machine makes it: the page turns when it is done
  // (or a warning says it failed).
  Click(practice_, pm, "next_btn");
  ASSERT_TRUE(SettleUntil([&] {
    return practice_->PageState() != CDubPracticeFrame::kPracticePage || !frames_.CallsOf("ShowWarning").empty();
  }, 90)) << "still composing after 90 s; last call " << frames_.Calls().back();
  ASSERT_EQ(practice_->PageState(), CDubPracticeFrame::kCompletePage) << frames_.Calls().back();
  EXPECT_EQ(dubtest::Text(pm, "complete_count"), "配音句数: 3句");
  const std::string md5 = practice_->Handler().Dub().video->md5.GetString();
  ASSERT_EQ(md5.size(), 32u);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/ffmpeg/temp/" + md5 + ".mp4"));
  EXPECT_NE(std::string(practice_->VideoPlayer()->OpenedFile().GetString()).find("video_final.mp4"), std::string::npos);

  // Saving: an upload slot, the result synchronised, the video registered, then the result window.
  service_->AddRoute("m/file/pre-upload", [](const fake::ServiceCall&) { return fake::ServiceReply::Ok(R"({"id":"slot-9"})"); });
  service_->Script("m/score/sync", {fake::ServiceReply::Ok(R"({"complete_rate":100,"avg_point":80,"score":80})")});
  Click(practice_, pm, "save_btn");
  const auto saved = main_->Posted(WM_OPEN_DUB_RESULT);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "HW-E");
  EXPECT_FALSE(saved[0].option1);
  EXPECT_EQ(service_->Calls("m/score/sync").back().Param("homework_id"), "HW-E");

  // The result window as the opener makes it: the composed video uploaded to the object store.
  ServeStorePolicy();
  ::DestroyWindow(practice_->GetHWND());
  practice_ = nullptr;
  result_ = new CDubResultFrame(saved[0].name, saved[0].number5, saved[0].option1, dubs_, openers_,
                                services_.requests);
  ASSERT_NE(result_->Create(nullptr, "Vek", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1100, 700), nullptr);
  // The finish button shows with the progress at 100 %, before the store's answer is recorded.
  ASSERT_TRUE(SettleUntil([&] {
    return Shown(result_->PaintManager(), "complete_btn") && DubVideoTbl::IsVideoUploaded("HW-E", dub_.id);
  }, 60)) << "upload state " << result_->UploadStateShown();
  ASSERT_EQ(store_->Keys().size(), 1u);
  std::string composed;
  ASSERT_TRUE(win::ReadFileBytes(dir_ + "/ffmpeg/temp/" + md5 + ".mp4", &composed));
  EXPECT_EQ(store_->Object(store_->Keys()[0])->content, composed);
}

}  // namespace dub_windows_road_test
