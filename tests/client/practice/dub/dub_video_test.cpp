// The dubbed video: ffmpeg's argument vectors, the composition with a stand-in ffmpeg (a shell
// script) and with the real program when it is installed, the voice-free video's download,
// the submission and the upload against the fake service and object store.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/dub_data.h"
#include "client/core/md5.h"
#include "client/db/dub_video_table.h"
#include "client/practice/dub/dub_handler.h"
#include "client/practice/dub/dub_video.h"
#include "tests/client/practice/dub/testutil/dub_clip.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fakeservice/file_host.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace dub_video_test {

namespace fs = std::filesystem;

// The executable ffmpeg on the search path, or empty.
std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  // The comparison includes the end of the string, so an empty entry after a trailing colon is
  // still tried, and an empty PATH gives one turn. For "/usr/bin:/bin" the first colon is at 8,
  // the next entry starts at 9, and the missing second colon ends the search.
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry in PATH means the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Drives the dub handler through composing, submitting and uploading a video, with files under
// dir_ and fake servers in place of the network. A test usually sets a composer in dubs_, calls
// MakeHandler for a fresh dub with recordings, then GenerateVideo, whose digest and output file
// the submission and upload build on. FakeFfmpeg and Runs belong together: the script appends its
// arguments to args.txt and Runs reads them back, so the steps and their order can be compared
// with the expected argument vectors.
class DubVideoTest : public ScoreFixture {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  void SetUp() override {
    ScoreFixture::SetUp();
    files_ = std::make_unique<fake::FileHost>(server_);
    // The folder is made here because tests put stray files into it before the first composition.
    win::CreateDirectories(dir_ + "/ffmpeg");
    videoBytes_ = "VOICE-FREE VIDEO";
    // The address names the file by the digest of its content. The composition refuses a video
    // whose bytes do not match such a name, so changing videoBytes_ alone would need a new address
    // too.
    videoUrl_ = files_->AddFile("/v/" + dubtest::DigestOf(videoBytes_) + ".mp4", videoBytes_);
  }
  void TearDown() override {
    // The handler was built on dubs_, so it goes before the data is cleared.
    handler_.reset();
    dubs_.ClearDubForTest();
    files_.reset();
    ScoreFixture::TearDown();
  }
  // A dub of three sentences at 0, 2500 and 7100 ms whose recordings exist.
  void MakeHandler(const std::string& videoUrl, const std::vector<std::string>& wavs = {"r", "r", "r"}) {
    // Each call replaces the current dub and the handler, so digests and scores from an earlier
    // composition do not carry over. Files under dir_ and lines in args.txt do stay.
    DubStruct dub;
    dub.id = "7";
    dub.erasure_video_url = videoUrl.c_str();
    const int begins[] = {0, 2500, 7100};
    for (int i = 0; i < 3; ++i) {
      DubSentence s;
      s.material_id.Format("m%d", i + 1);
      s.begin_ms = begins[i];
      s.score->record_file.Format("dub_7_m%d_100.wav", i + 1);
      s.score->record_path = (dir_ + "/userdata/record/").c_str() + s.score->record_file;
      // The scores are 80, 81 and 82, whose mean is the 81 that the scripted synchronisation reply
      // gives.
      s.score->score = 80 + i;
      s.score->scored = true;
      testutil::WriteText(s.score->record_path.GetString(), wavs[static_cast<std::size_t>(i)]);
      dub.sentences.push_back(s);
    }
    dubs_.SetCurrentDub(dub);
    // The run's request services: the session's token and the configuration's object store.
    JobServices services = SignedJobServices(&session_);
    services.requests.config = &config_;
    handler_ = std::make_unique<CDubHandler>(services, dubs_);
  }
  // A stand-in ffmpeg: writes its arguments to args.txt (one a line, runs separated by "----")
  // and "made by <output>" into its last argument; with hang it writes its pid and sleeps.
  std::string FakeFfmpeg(bool hang) {
    const std::string path = dir_ + (hang ? "/hanging-ffmpeg" : "/fake-ffmpeg");
    // args.txt is named by its full path because the script also writes to a relative output name,
    // which lands in whatever directory it is started in. Appending keeps the runs of a whole test
    // in order. The separator is written before any sleep, so a hanging run is still counted as
    // complete.
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + dir_ +
                         "/args.txt'\necho ---- >> '" + dir_ + "/args.txt'\n";
    if (hang) {
      // exec replaces the shell with sleep under the same process id, so the number in pid.txt is
      // that of the process which must be ended.
      script += "echo $$ > '" + dir_ + "/pid.txt'\nexec sleep 600\n";
    } else {
      // The empty loop leaves the last argument in the variable, which is the output file in
      // ffmpeg's command line. Writing the name into the file makes the content, and so its
      // digest, predictable.
      script += "for last in \"$@\"; do :; done\nprintf 'made by %s' \"$last\" > \"$last\"\n";
    }
    testutil::WriteText(path, script);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::vector<std::vector<std::string>> Runs() {
    // Starts with one open run, and every separator opens another, so an empty run is left at the
    // end and dropped. For example "-y", "----" gives {-y}, {} and then only {-y}. Arguments
    // without a closing separator would be dropped with it.
    std::vector<std::vector<std::string>> runs(1);
    const std::string text = testutil::ReadText(dir_ + "/args.txt");
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      if (line == "----") {
        runs.emplace_back();
      } else {
        runs.back().push_back(line);
      }
      start = end == std::string::npos ? text.size() : end + 1;
    }
    runs.pop_back();
    return runs;
  }

  std::unique_ptr<fake::FileHost> files_;
  std::string videoBytes_;
  std::string videoUrl_;
  std::unique_ptr<CDubHandler> handler_;
};

// Input 0 is the background sound, so the sentences are numbered from 1. Each delay is given
// twice, once for each of two channels: 2500 ms becomes adelay=2500|2500. amix counts the
// background as well, hence 4 for three sentences.
TEST(DubVideoCommandTest, MixDelaysEverySentenceToItsStart) {
  const std::vector<std::string> args = DubVideoCommand::MixArguments({{"a.wav", 0}, {"b.wav", 2500}, {"c.wav", 7100}});
  EXPECT_EQ(args, (std::vector<std::string>{"-y", "-i", "video_bg.aac", "-i", "a.wav", "-i", "b.wav", "-i", "c.wav",
                                            "-filter_complex",
                                            " [1]adelay=0|0[1_],  [2]adelay=2500|2500[2_],  [3]adelay=7100|7100[3_],  "
                                            "[0][1_][2_][3_]amix=4",
                                            "-acodec", "aac", "remix.aac"}));
  // A null name expects the digest of the whole address, an empty one expects refusal. A digest in
  // the file name is used in lower case, so ABCDEF turns into abcdef. A query after the name rules
  // that form out, which keeps its "../.." from reaching the cached name.
  const struct {
    const char* url;
    const char* name;
  } names[] = {
      {"https://v.test/a/0123456789abcdefABCDEF0123456789.mp4", "0123456789abcdef" "abcdef0123456789.mp4"},
      {"http://v.test/a/clip.mp4", nullptr},                      // the address's digest
      {"http://v.test/a/0123456789abcdef0123456789abcdef.mp4?x=../../y", nullptr},
      {"file:///etc/0123456789abcdef0123456789abcdef.mp4", ""},  // refused
      {"ftp://v.test/a.mp4", ""},
  };
  for (const auto& n : names) {
    const CString name = DubVideoCommand::CacheName(n.url);
    if (n.name == nullptr) {
      EXPECT_EQ(name, (dubtest::DigestOf(n.url) + ".mp4").c_str()) << n.url;
    } else {
      EXPECT_EQ(name, n.name) << n.url;
    }
  }
}

TEST_F(DubVideoTest, CompositionRunsFfmpegThreeTimesAndKeepsTheVideoByItsDigest) {
  // Strays show what the clean-up before composing takes: x.wav goes, while the upper-case ending,
  // the other type and the bare ".wav" stay.
  for (const char* stray : {"x.wav", "take.WAV", "a.txt", ".wav"}) testutil::WriteText(dir_ + "/ffmpeg/" + stray, "old");
  dubs_.SetComposer({FakeFfmpeg(false).c_str(), DubComposer().timeoutMs});
  MakeHandler(videoUrl_);
  ASSERT_TRUE(handler_->GenerateVideo()) << Log();
  // args.txt only grows, so the runs are read before the second composition below can add to them.
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], DubVideoCommand::BackgroundArguments());
  // The recordings are passed by bare file name, which works because they are copied beside the
  // other inputs in the ffmpeg folder.
  EXPECT_EQ(runs[1], DubVideoCommand::MixArguments({{"dub_7_m1_100.wav", 0}, {"dub_7_m2_100.wav", 2500},
                                                     {"dub_7_m3_100.wav", 7100}}));
  EXPECT_EQ(runs[2], DubVideoCommand::MuxArguments());
  EXPECT_FALSE(fs::exists(dir_ + "/ffmpeg/x.wav"));
  EXPECT_TRUE(fs::exists(dir_ + "/ffmpeg/take.WAV"));
  EXPECT_TRUE(fs::exists(dir_ + "/ffmpeg/a.txt"));
  EXPECT_TRUE(fs::exists(dir_ + "/ffmpeg/.wav")) << "shorter than 5 characters";
  EXPECT_TRUE(fs::exists(dir_ + "/ffmpeg/dub_7_m2_100.wav")) << "the recordings are the inputs";
  EXPECT_EQ(testutil::ReadText(dir_ + "/ffmpeg/video.mp4"), videoBytes_);
  const std::string md5 = dubtest::DigestOf("made by video_final.mp4");
  EXPECT_EQ(handler_->Dub().video->md5, md5.c_str());
  EXPECT_EQ(testutil::ReadText(dir_ + "/ffmpeg/temp/" + md5 + ".mp4"), "made by video_final.mp4");
  EXPECT_NE(Log().find("[dub] gennerate video success [" + md5 + "]"), std::string::npos);

  // The voice-free video is downloaded once.
  ASSERT_TRUE(handler_->GenerateVideo());
  EXPECT_EQ(files_->DownloadCount("/v/" + dubtest::DigestOf(videoBytes_) + ".mp4"), 1);
}

TEST_F(DubVideoTest, CompositionFailsWithoutItsInputs) {
  dubs_.SetComposer({FakeFfmpeg(false).c_str(), DubComposer().timeoutMs});
  const std::string zeros = files_->AddFile("/v/00000000000000000000000000000000.mp4", videoBytes_);
  const struct {
    std::string url;
    const char* why;
  } cases[] = {
      {zeros, "a file that does not have the digest it is named by"},
      {"file://" + dir_ + "/ffmpeg/a.mp4", "not http or https"},
      {files_->Url("/v/missing.mp4"), "not downloadable"},
  };
  for (const auto& c : cases) {
    MakeHandler(c.url);
    EXPECT_FALSE(handler_->GenerateVideo()) << c.why;
    // The dub is new in each turn, so an empty digest means the failed composition set none.
    EXPECT_TRUE(handler_->Dub().video->md5.IsEmpty()) << c.why;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/ffmpeg/temp/00000000000000000000000000000000.mp4")) << "not kept";
  // Checked before the cases below, which use a valid video: all three addresses must fail before
  // the first ffmpeg step.
  EXPECT_FALSE(fs::exists(dir_ + "/args.txt")) << "ffmpeg never ran";

  MakeHandler(videoUrl_);
  // The video address is valid again and only the second recording is missing, so that alone must
  // make the composition fail.
  win::RemoveFile(handler_->Dub().sentences[1].score->record_path.GetString());
  EXPECT_FALSE(handler_->GenerateVideo()) << "a sentence without its recording";

  dubs_.SetComposer({(dir_ + "/no-such-ffmpeg").c_str(), DubComposer().timeoutMs});
  MakeHandler(videoUrl_);
  EXPECT_FALSE(handler_->GenerateVideo()) << "no ffmpeg";
  EXPECT_NE(Log().find("[dub] generate video fail - cannot start"), std::string::npos);
}

TEST_F(DubVideoTest, AHangingFfmpegIsEndedAtTheTimeLimit) {
  // The limit of 1500 ms is far below the script's sleep of 600 seconds, so only ending the child
  // can bring the call back within the 30 seconds allowed below. The lower bound of 1400 ms leaves
  // 100 ms for timer differences.
  dubs_.SetComposer({FakeFfmpeg(true).c_str(), 1500});
  MakeHandler(videoUrl_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(handler_->GenerateVideo());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::seconds(30));
  const DWORD pid = static_cast<DWORD>(std::atoi(testutil::ReadText(dir_ + "/pid.txt").c_str()));
  // An empty or missing number reads as 0 and would make the wait below meaningless.
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 5000)) << "the child is gone";
  EXPECT_NE(Log().find("[dub] cannot find successfile"), std::string::npos);
  // The first step timed out, so mixing and muxing must not start.
  EXPECT_EQ(Runs().size(), 1u) << "nothing ran after the time-out";
}

TEST_F(DubVideoTest, SubmissionRegistersTheVideoAndTheUploadFinishesIt) {
  dubs_.SetComposer({FakeFfmpeg(false).c_str(), DubComposer().timeoutMs});
  MakeHandler(videoUrl_);
  handler_->SetHomeworkId("H3");
  handler_->MarkStart();
  ASSERT_TRUE(handler_->GenerateVideo());
  service_->AddRoute("m/file/pre-upload", [](const fake::ServiceCall&) {
    return fake::ServiceReply::Ok(R"({"id":"slot-1"})");
  });
  // The first submission meets the error and the second the success, which tests a retry on the
  // same handler.
  service_->Script("m/score/sync", {fake::ServiceReply::Error(500, "busy"),
                                     fake::ServiceReply::Ok(R"({"complete_rate":100,"avg_point":81,"score":81})")});
  EXPECT_FALSE(handler_->Submit()) << "the result was not synchronised";
  EXPECT_EQ(handler_->GetUpdateTime(), "") << "no finish time without a synchronised result";
  CString fileId, md5;
  int status = -1;
  ASSERT_EQ(DubVideoTbl::Select("H3", "7", fileId, md5, status), 1) << "the row is stored all the same";
  ASSERT_TRUE(handler_->Submit());
  // The result window's finish time is the submission's ("%Y-%m-%d %H:%M:%S").
  const std::string finished = handler_->GetUpdateTime().str();
  // A time such as "2030-01-02 03:04:05" has 19 characters; the check of the first two catches a
  // year outside this century.
  EXPECT_EQ(finished.size(), 19u) << finished;
  EXPECT_EQ(finished.substr(0, 2), "20") << finished;
  ASSERT_EQ(DubVideoTbl::Select("H3", "7", fileId, md5, status), 1);
  EXPECT_EQ(fileId, "slot-1");
  EXPECT_EQ(md5, handler_->Dub().video->md5);
  // Status 0 is a registered video whose upload has not finished; IsVideoUploaded turns true only
  // after the upload below.
  EXPECT_EQ(status, 0);
  // The second submission must reuse the row of homework H3 and dub 7, not add another.
  EXPECT_EQ(Int("select count(*) from DubVideo"), 1);
  const fake::ServiceCall sync = service_->Calls("m/score/sync").back();
  EXPECT_NE(sync.Param("dub_detail").find("\"material_id\":\"m3\""), std::string::npos) << sync.Param("dub_detail");
  EXPECT_EQ(sync.Param("video_file_id"), R"({"7":"slot-1"})");
  EXPECT_EQ(sync.Param("homework_id"), "H3");

  // The policy has to be served before the upload starts, as the failing case further down shows.
  ServeStorePolicy();
  std::vector<int> done;
  handler_->UploadVideo([&](int code) { done.push_back(code); }, nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The upload runs in the background, so its end is read from the table, for at most 30 seconds.
  while (!DubVideoTbl::IsVideoUploaded("H3", "7") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(DubVideoTbl::IsVideoUploaded("H3", "7"));
  ASSERT_EQ(store_->Keys().size(), 1u);
  EXPECT_EQ(store_->Object(store_->Keys()[0])->content, "made by video_final.mp4");
  EXPECT_TRUE(done.empty());

  // A dub never submitted for that homework: the log line and a failure told at once.
  handler_->SetHomeworkId("H4");
  handler_->UploadVideo([&](int code) { done.push_back(code); }, nullptr);
  EXPECT_EQ(done, std::vector<int>{1});
  // Clearing the list and then pumping shows that the H4 failure was told just once and that the
  // earlier successful upload sends no late call.
  done.clear();
  PumpUntilSettled();
  EXPECT_TRUE(done.empty());
  EXPECT_NE(Log().find("[dub] fail to find video info, homeworkid=H4"), std::string::npos);
  EXPECT_EQ(store_->Keys().size(), 1u);

  // A failed upload tells the window (done with 1) and leaves the row registered only.
  wintest::Handler ownerFn;
  HWND owner = wintest::MakeWindow(&ownerFn, "Vek-配音结果", nullptr, 0);
  // This failure is reported through the owner window's messages, so the window is set before the
  // upload and the loop below pumps while it waits.
  handler_->SetOwnerWindow(owner, WindowOpeners());
  handler_->SetHomeworkId("H5");
  // The row is written directly, without a submission. md5 still holds the digest read for H3, so
  // it points to the video composed above.
  DubVideoTbl::Insert("H5", "7", "slot-5", md5, 0, "t");
  ServePolicy("{}");  // an incomplete policy: nothing can be posted
  handler_->UploadVideo([&](int code) { done.push_back(code); }, nullptr);
  const auto failEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (done.empty() && std::chrono::steady_clock::now() < failEnd) {
    wintest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(done, std::vector<int>{1});
  EXPECT_FALSE(DubVideoTbl::IsVideoUploaded("H5", "7"));
  ::DestroyWindow(owner);
}

TEST_F(DubVideoTest, RealFfmpegPutsTheVoicesAtTheirStarts) {
  const std::string ffmpeg = FindFfmpeg();
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg): the composition with the real "
                                      "program is not run";
  const std::string work = dir_ + "/gen";
  fs::create_directories(work);
  const std::string clip = dubtest::MakeClip(ffmpeg, work + "/clip.mp4", 10);
  ASSERT_FALSE(clip.empty()) << "the generated clip";
  const std::string url = files_->AddFile("/v/" + dubtest::DigestOf(clip) + ".mp4", clip);
  MakeHandler(url);
  // MakeHandler wrote only the letter "r" into each recording. Real speech must replace it at the
  // same paths before composing, or ffmpeg would have no sound to decode.
  for (int i = 0; i < 3; ++i) {
    const std::string wav = handler_->Dub().sentences[static_cast<std::size_t>(i)].score->record_path.GetString();
    dubtest::RunCommand("espeak-ng -w '" + wav + "' 'Hello there'");
  }
  dubs_.SetComposer({ffmpeg.c_str(), DubComposer().timeoutMs});
  ASSERT_TRUE(handler_->GenerateVideo()) << Log();
  const std::string video = dir_ + "/ffmpeg/temp/" + std::string(handler_->Dub().video->md5.GetString()) + ".mp4";
  auto meanVolume = [&](double from, double length) {
    // Seek and length stand before the input, so just that stretch is decoded. The video stream is
    // left out, and volumedetect prints the mean level that the pattern picks up.
    const std::string out = dubtest::RunCommand("'" + ffmpeg + "' -ss " + std::to_string(from) + " -t " + std::to_string(length) +
                                " -i '" + video + "' -vn -af volumedetect -f null -");
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("mean_volume: (-?[0-9.inf]+) dB"))) return -200.0;
    // Complete silence is printed as -inf and becomes -200 dB so that it can be compared. A
    // reading that was not found gets the same value and fails the voice checks.
    return m[1].str() == "-inf" ? -200.0 : std::stod(m[1].str());
  };
  // The voice windows open 50 ms after each start, for example 2.55 to 2.95 seconds.
  for (double start : {0.0, 2.5, 7.1}) EXPECT_GT(meanVolume(start + 0.05, 0.4), -45.0) << "voice at " << start;
  // The quiet windows lie after each voice: 1.6 to 2.1, 4.5 to 5.0 and 9.2 to 9.7 seconds, inside
  // the 10-second clip. The spoken words must therefore end within 1.6 seconds; longer ones, or a
  // louder clip, would break these checks.
  for (double quiet : {1.6, 4.5, 9.2}) EXPECT_LT(meanVolume(quiet, 0.5), -60.0) << "silence at " << quiet;
}

}  // namespace dub_video_test
