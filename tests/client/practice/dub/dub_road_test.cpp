// A dub's road through the program's own windows, on a copy of the built database, the headless
// browser engine and the fakes: the main window's skill-advance tab opens the dub list (1312),
// whose work opens behind the real loading window (its structure and scoring resources at the
// fake service) into the practice window (1295) with its introduction page in the browser; three
// sentences are recorded from the fake microphone through MicTap and scored on the online file
// route by the online scoring fake; the preview is composed by ffmpeg and played; saving
// synchronises the result and opens the result window (1296), which uploads the composed video
// to the fake object store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/client/app/testutil/writing_road_fixture.h"
#include "client/core/dub_data.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/dub_video_table.h"
#include "client/db/tbl_opr.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/practice/dub/dub_handler.h"
#include "client/practice/dub/dub_practice_frame.h"
#include "client/practice/dub/dub_result_frame.h"
#include "tests/client/practice/dub/testutil/dub_clip.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "client/server/curl_ex.h"
#include "platform/http/http_client.h"
#include "client/server/upload_policy.h"
#include "platform/win/file.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fakeservice/dub_routes.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakeservice/study_routes.h"

using namespace DuiLib;

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

template <class T>
T* FrameOfClass(const char* windowClass) {
  HWND w = ::FindWindow(windowClass, nullptr);
  return w != nullptr ? dynamic_cast<T*>(apptest::FrameOf(w)) : nullptr;
}

class DubRoadTest : public apptest::WritingRoadFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    WritingRoadFixture::SetUp();
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    files_ = std::make_unique<fake::FileHost>(server_);
    // The object store behind the service's policy address: the recordings of the file route
    // and the composed video go there.
    storeServer_.UseTls({"localhost"});
    ASSERT_TRUE(storeServer_.Start());
    store_ = std::make_unique<fake::ObjectStore>(storeServer_);
    store_->AnswerUploadIds();
    HttpClient::SetCaFile(storeServer_.CertificateFile());
    context_.config.Update([](ProgramConfig& c) { c.hosts.objectStoreDomain = "localhost"; });
    const std::string policy =
        store_->PolicyJson("rec/", "https://localhost:" + std::to_string(storeServer_.Port()) + "/oss");
    server_.AddRoute("GET", "/oss/config", [policy](const fake::Request&) { return fake::Reply::Json(200, policy); });
    const CString policyAddress(server_.Url("/oss/config").c_str());
    context_.config.Update([&policyAddress](ProgramConfig& c) { c.ossName = policyAddress; });
    // The online scoring service: every recording finishes with 4.03 of 5.
    online_ = std::make_unique<fake::OnlineScoreService>(*service_, server_);
    const CString poll = online_->PollHost().c_str();  // the run's poll hosts, the fake service's
    context_.config.Update(
        [&poll](ProgramConfig& c) { c.hosts.onlineScorePollTestHost = c.hosts.onlineScorePollHost = poll; });
    online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.03, "")});
    // The stream switch on: the paper-less stream start is refused, the sentence goes as a file.
    context_.scoreRoute.SetStreamEngineOn(true);
    context_.feeds.dubs.ClearDubForTest();
    context_.feeds.dubs.ClearGroups();
  }
  void TearDown() override {
    context_.feeds.dubs.SetComposer(DubComposer());
    context_.scoreRoute.SetStreamEngineOn(false);
    winmm::UseSystemDevices();
    // Pool jobs (scoring, upload) finish against the fakes before these go.
    for (int i = 0; i < 500 && !VekGlobal::GetThreadPool().Idle(); ++i) usleep(10000);
    context_.feeds.dubs.ClearDubForTest();
    context_.feeds.dubs.ClearGroups();
    online_.reset();
    context_.config.Update([](ProgramConfig& c) {
      c.ossName.Empty();
      c.hosts.objectStoreDomain = kDefaultObjectStoreDomain;
    });
    HttpClient::SetCaFile("");
    storeServer_.Stop();
    store_.reset();
    files_.reset();
    WritingRoadFixture::TearDown();
  }

  static void Click(CPaintManagerUI& pm, const char* name) {
    CControlUI* control = pm.FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    pm.SendNotify(control, DUI_MSGTYPE_CLICK);
  }

  std::unique_ptr<fake::FileHost> files_;
  fake::HttpServer storeServer_;
  std::unique_ptr<fake::ObjectStore> store_;
  std::unique_ptr<fake::OnlineScoreService> online_;
};

TEST_F(DubRoadTest, FromTheDubListToTheUploadedVideo) {
  if (::access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
  const std::vector<espeak_fixture::recording> speech = espeak_fixture::read_list("listen_paper");
  ASSERT_FALSE(speech.empty()) << "the espeak-ng list listen_paper was not made";
  const std::string app = dir_.path();

  // The voice-free video: three seconds with sound, served under its digest.
  const std::string clip = dubtest::MakeClip(kFfmpeg, app + "/clip.mp4", 3);
  ASSERT_FALSE(clip.empty()) << "the generated clip";
  const std::string clipUrl = files_->AddFile("/clip/" + dubtest::DigestOf(clip) + ".mp4", clip);
  context_.feeds.dubs.SetComposer({kFfmpeg, DubComposer().timeoutMs});

  // The service: the dub list's page of one work, the work's structure of three sentences, their
  // scoring resources, the upload slot and the result synchronisation.
  fake::AddDubListRoute(*service_, {R"({"total_count":1,"dub":[{"id":31,"name":"Fixture dub 31","duration":3000}]})"});
  // The work's video and its voice-free copy are the clip.
  std::string work = fake::DubStructBody(
      "31", {{"m1", "00:00:00,200", "00:00:00,900"}, {"m2", "00:00:01,100", "00:00:01,800"}, {"m3", "00:00:02,000", "00:00:02,700"}},
      clipUrl);
  const std::string fullVideo = "http://video.test/full.mp4";
  ASSERT_NE(work.find(fullVideo), std::string::npos);
  work.replace(work.find(fullVideo), fullVideo.size(), clipUrl);
  fake::AddDubStructRoute(*service_, {{"31", work}});
  fake::AddMaterialResRoute(*service_);
  service_->AddRoute("m/file/pre-upload", [](const fake::ServiceCall&) { return fake::ServiceReply::Ok(R"({"id":"slot-31"})"); });
  service_->Script("m/score/sync", {fake::ServiceReply::Ok(R"({"complete_rate":100,"avg_point":81,"score":81})")});

  // The introduction page in the program's skin folder; the fake microphone says an answer.
  std::string page;
  ASSERT_TRUE(win::ReadFileBytes(VEK_SOURCE_DIR "/data/Skin/html/dub_preview.html", &page));
  win::CreateDirectories(app + "/skin/html");
  ASSERT_TRUE(win::WriteFileBytes(app + "/skin/html/dub_preview.html", page));
  itemtest::UseFakeMicSaying(app + "/answer.wav", speech.back().wav, app);

  bool reachedTheEnd = false;
  OnUi([&] {
    CMainFrameWnd* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    // The skill-advance tab, then its "查看全部" of the dubbing works: the list window (1312).
    auto tab = std::make_unique<COptionUI>();
    tab->SetName("OpSkillAdvance");
    tab->SetManager(&main->PaintManager(), nullptr, false);
    TNotifyUI select;
    select.sType = DUI_MSGTYPE_SELECTCHANGED;
    select.pSender = tab.get();
    main->Notify(select);
    ASSERT_TRUE(PumpUntil([&] { return main->PaintManager().FindControl("BtnDubCheckAll") != nullptr; }, 10000));
    main->PaintManager().SendNotify(main->PaintManager().FindControl("BtnDubCheckAll"), DUI_MSGTYPE_CLICK);
    FrameSkeleton* list = nullptr;
    CControlUI* go = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      HWND w = ::FindWindow("DubListFrame", nullptr);
      list = w != nullptr ? apptest::FrameOf(w) : nullptr;
      CControlUI* works = list != nullptr ? list->PaintManager().FindControl("LyDubList") : nullptr;
      go = works != nullptr ? list->PaintManager().FindSubControlByName(works, "BtnDubGo") : nullptr;
      return go != nullptr;
    }, 20000)) << "the list window shows the work: window " << (::FindWindow("DubListFrame", nullptr) != nullptr)
               << ", list requests " << service_->CallCount("m/dub/list") << ", controller "
               << (main->Pages().Current() != nullptr);
    EXPECT_EQ(std::string(go->GetUserData()), "31");

    // The work opens behind the loading window into the practice window, outside any homework.
    list->PaintManager().SendNotify(go, DUI_MSGTYPE_CLICK);
    CDubPracticeFrame* practice = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (practice = FrameOfClass<CDubPracticeFrame>("DubPracticeFrame")) != nullptr; },
                          20000))
        << "struct requests " << service_->CallCount("m/dub/struct") << ", resources "
        << service_->CallCount("g/set/material-res") << ", loading "
        << (::FindWindow("NorvVekLoadingFrameWnd", nullptr) != nullptr) << ", list "
        << (::FindWindow("DubListFrame", nullptr) != nullptr);
    EXPECT_EQ(service_->Calls("m/dub/struct").at(0).Param("dub_id"), "31");
    EXPECT_EQ(CTblOpr::getPprResIdByMaterial("m2", ""), "res-m2");
    EXPECT_EQ(practice->Handler().GetHomeworkId(), "");
    CPaintManagerUI& pm = practice->PaintManager();
    ASSERT_TRUE(PumpUntil([&] { return practice->VideoReady(); }, 20000)) << "the voice-free video downloaded";
    // The introduction's words in the headless page.
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      return LoadedIn(pm, "cef").find("skin/html/dub_preview.html") != std::string::npos;
    })) << LoadedIn(pm, "cef");
    const std::vector<std::string> scripts = ScriptsIn(pm, "cef");
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.back().rfind("setData(", 0), 0u) << scripts.back();
    EXPECT_NE(scripts.back().find("hello"), std::string::npos) << scripts.back();

    // Three sentences from the fake microphone, scored on the online file route.
    Click(pm, "action");
    ASSERT_TRUE(PumpUntil([&] { return practice->PageState() == CDubPracticeFrame::kPracticePage; }));
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(PumpUntil([&] { return practice->CurrentKey() == CString(("m" + std::to_string(i + 1)).c_str()); }));
      Click(pm, "record_btn");
      ASSERT_TRUE(PumpUntil([&] { return practice->Handler().Dub().sentences[i].score->scored; }, 60000))
          << "marks " << online_->Marks().size();
      EXPECT_DOUBLE_EQ(practice->Handler().Dub().sentences[i].score->score, 80.6);
      if (i < 2) {
        ASSERT_TRUE(PumpUntil([&] { return pm.FindControl("next_btn")->IsEnabled(); }));
        PumpUntil([] { return false; }, 700);  // the recording's playback starts and ends
        Click(pm, "next_btn");
      }
    }
    ASSERT_EQ(online_->Marks().size(), 3u);
    EXPECT_EQ(online_->Marks()[0].Param("practice"), "1");
    // Each recording holds the microphone's sound, not only a header.
    for (int i = 0; i < 3; ++i) {
      std::string wav;
      EXPECT_TRUE(win::ReadFileBytes(win::ResolvePath(practice->Handler().Dub().sentences[i].score->record_path.GetString()), &wav)) << i;
      EXPECT_GT(wav.size(), 8000u) << i;
    }
    ASSERT_TRUE(PumpUntil([&] { return std::string(pm.FindControl("next_btn")->GetText()) == "预览配音"; }));

    // The preview: composed by ffmpeg behind the loading window, then played on the completion page.
    PumpUntil([] { return false; }, 700);
    Click(pm, "next_btn");
    ASSERT_TRUE(PumpUntil([&] { return practice->PageState() == CDubPracticeFrame::kCompletePage; }, 120000));
    const std::string md5 = practice->Handler().Dub().video->md5.GetString();
    ASSERT_EQ(md5.size(), 32u);
    const std::string composedPath = app + "/ffmpeg/temp/" + md5 + ".mp4";
    EXPECT_TRUE(std::filesystem::exists(composedPath));
    EXPECT_NE(std::string(practice->VideoPlayer()->OpenedFile().GetString()).find("video_final.mp4"),
              std::string::npos);

    // Saving: the slot, the result synchronised with the three sentences, the video registered,
    // then the result window, which uploads the composed video.
    Click(pm, "save_btn");
    CDubResultFrame* result = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (result = FrameOfClass<CDubResultFrame>("DubResultFrame")) != nullptr; }, 30000));
    const fake::ServiceCall sync = service_->Calls("m/score/sync").at(0);
    EXPECT_EQ(sync.Param("homework_id"), "");
    EXPECT_EQ(sync.Param("video_file_id"), R"({"31":"slot-31"})");
    for (const char* m : {"m1", "m2", "m3"}) {
      EXPECT_NE(sync.Param("dub_detail").find(std::string("\"material_id\":\"") + m + "\""), std::string::npos) << m;
    }
    ASSERT_TRUE(PumpUntil([&] {
      CControlUI* done = result->PaintManager().FindControl("complete_btn");
      return done != nullptr && done->IsVisible() && DubVideoTbl::IsVideoUploaded("", "31");
    }, 60000)) << "upload state " << result->UploadStateShown();
    std::string composed;
    ASSERT_TRUE(win::ReadFileBytes(composedPath, &composed));
    bool stored = false;
    for (const std::string& key : store_->Keys()) stored = stored || store_->Object(key)->content == composed;
    EXPECT_TRUE(stored) << "the composed video is at the object store";
    // The windows go with the test: their video players' threads post to the process's task
    // window, which ends with the program.
    if (auto* done = FrameOfClass<CDubResultFrame>("DubResultFrame")) ::DestroyWindow(done->GetHWND());
    if (auto* open = FrameOfClass<CDubPracticeFrame>("DubPracticeFrame")) ::DestroyWindow(open->GetHWND());
    PumpUntil([] { return false; }, 200);
    reachedTheEnd = true;
  });
  EXPECT_TRUE(reachedTheEnd);
}

}  // namespace
