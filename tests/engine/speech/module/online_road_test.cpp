// The online chain from end to end, selected by a category: the read_sentence category of a
// private engine home names "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|auto_record" for the speech
// module (its second pass writing its frames as a text dump):
//  - through libPexapi.so with a status callback (each case in a fresh copy of this program): a
//    padded fixture in 100 ms appends gives one worked frame per 10 ms frame of its audio, the
//    same frames as the fixture in one append; four seconds of quiet noise under silence_time 3
//    bring the host the recording-end notice (6, 2, 3); with the streaming aligner's end check on
//    (and the aligners' acoustic scale that puts the staged model's scores on the check's scale)
//    the fixture's reading brings (6, 2, 1) while its trailing noise still arrives;
//  - through the staged EvalHost: a "domark" of the fixture on the same category answers without
//    error and writes the same frames. The host hands the recording over in one append and heeds
//    only the engine's end of computation in its status callback, so no notice reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/framework/cipher.h"
#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace online_road_test {

namespace fs = std::filesystem;
using pexapi_test::engine_home;
using pexapi_test::pexapi_lib;
using pexapi_test::lines_with;
using pexapi_test::append_recording;

const char* const k_fixture = "en-us_hello_r150_padded.wav";

// The shipped read_sentence category with the online chain for the speech module (the pitch track
// kept: the category's features smooth it).
void select_online_chain(const fs::path& home) {
  pexapi_test::override_category(home, "read_sentence",
                                 "[module\\speechproc\\sub_module]\nvalue = mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|auto_record|pitch_base\n"
                                 "\n[module\\speechproc\\mfcc_on_2mvad_cmn]\nsave_mfcc = true\n");
}

// The second pass's dumps in the home's log folder, each taken away once read.
std::vector<std::string> take_dumps(const fs::path& home) {
  std::vector<std::string> out;
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(home / "log"))
    if (f.path().filename().string().find("_2mvad_online_cmn.mfc") != std::string::npos) files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    out.push_back(testutil::ReadText(p.string()));
    fs::remove(p);
  }
  return out;
}

// seconds of quiet noise (+-20) as a WAV file.
std::string quiet_wav(std::uint32_t seconds) {
  std::string wav = wav_fixture::pcm16_mono(seconds);
  std::uint32_t seed = 7;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    seed = seed * 1103515245u + 12345u;
    const auto v = static_cast<std::int16_t>(static_cast<int>((seed >> 16) % 41) - 20);
    std::memcpy(wav.data() + at, &v, 2);
  }
  return wav;
}

// The modules' log files of the home.
std::string module_logs(const fs::path& home) {
  std::string out;
  for (const auto& f : fs::directory_iterator(home / "log"))
    if (f.path().extension() == ".log") out += testutil::ReadText(f.path().string());
  return out;
}

std::size_t lines_of(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

struct status_log {
  static int on_status(HPXEINST, int kind, int status, void* reserved, void*) {
    if (kind == 2 && status == 2) ++ended();
    if (kind == 6) {
      notices().push_back({status, static_cast<int>(reinterpret_cast<std::intptr_t>(reserved))});
      if (status == 2 && reinterpret_cast<std::intptr_t>(reserved) == 1) ++reading_over();
    }
    return 0;
  }
  // Notices (6, 2, 1): the reading is over.
  static std::atomic<int>& reading_over() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<int>& ended() {
    static std::atomic<int> n{0};
    return n;
  }
  // (status, reason) of every kind-6 call; written on the instance's worker thread, read after
  // the evaluation ended.
  static std::vector<std::pair<int, int>>& notices() {
    static std::vector<std::pair<int, int>> n;
    return n;
  }
  static bool wait_for(int n) {
    for (int i = 0; i < 2400 && ended() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ended() >= n;
  }
};

// One read_sentence item of wav (a whole WAV file) through the library, in 100 ms appends or in
// one.
void mark(const engine_home& home, const pexapi_lib& pxe, const std::string& wav, bool chunked) {
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const int done = status_log::ended();
  ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &status_log::on_status, nullptr), 0)
      << home.all_logs().substr(0, 4000);
  append_recording(pxe, h, wav, chunked);
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  EXPECT_TRUE(status_log::wait_for(done + 1)) << home.all_logs().substr(0, 20000);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
}

void frames_through_the_library() {
  engine_home home;
  select_online_chain(home.root);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  ASSERT_GT(wav.size(), 44u);
  mark(home, pxe, wav, true);
  const std::vector<std::string> chunked = take_dumps(home.root);
  mark(home, pxe, wav, false);
  const std::vector<std::string> whole = take_dumps(home.root);
  ASSERT_EQ(chunked.size(), 1u) << home.all_logs().substr(0, 20000);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(lines_of(chunked[0]), (wav.size() - 44 - 800) / 320 + 1);
  EXPECT_EQ(chunked[0], whole[0]);
  // No error line of the speech module (its not-ready warnings before the audio are no errors).
  const std::string errors = lines_with(module_logs(home.root), "[ERR]");
  for (const char* who : {"speechproc", "iv_vadet", "mfcc_on_", "auto_record"})
    EXPECT_EQ(errors.find(who), std::string::npos) << errors;
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

void silence_ends_the_recording() {
  engine_home home;
  select_online_chain(home.root);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  status_log::notices().clear();
  mark(home, pxe, quiet_wav(4), true);
  ASSERT_FALSE(status_log::notices().empty()) << home.all_logs().substr(0, 20000);
  for (const auto& [status, reason] : status_log::notices()) {
    EXPECT_EQ(status, 2);
    EXPECT_EQ(reason, 3);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// The aligner's end check through the library: the read_sentence aligner with its real-time
// check on, and the acoustic scale of the aligners at 0.25, which brings the staged model's
// per-frame phone scores (about -113 on the fixture's last word at 1.0) onto the scale of the
// check's credibility limit (-36.8; the search has no unit key for it). The fixture in 100 ms
// appends, then its own trailing noise for as long as a recorder would go on (at most 10 s more)
// until the host is told the reading is over: the notice is (6, 2, 1), and it comes while the
// audio still arrives.
void speech_ends_the_recording() {
  engine_home home;
  select_online_chain(home.root);
  const fs::path decinvoke = home.root / "cfg" / "decinvoke.cfu";
  pexapi_test::set_unit_key(decinvoke, "online_fa", "is_realtime_check", "true");
  pexapi_test::set_unit_key(decinvoke, "fa_decoder_base\\strategy", "scale_factor", "0.25");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  status_log::notices().clear();
  const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  ASSERT_GT(wav.size(), 44u + 16000u);
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const int done = status_log::ended();
  ASSERT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &status_log::on_status, nullptr), 0);
  append_recording(pxe, h, wav, true);
  // The last half second of the fixture is its noise floor alone.
  const std::string tail = wav.substr(wav.size() - 16000);
  int extra = 0;
  for (; extra < 100 && status_log::reading_over() == 0; ++extra) {
    EXPECT_EQ(pxe.pxeInputAppend(h, tail.data() + (extra % 5) * 3200, 3200), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int told_before_the_end = status_log::reading_over();
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  EXPECT_TRUE(status_log::wait_for(done + 1)) << home.all_logs().substr(0, 20000);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_GT(told_before_the_end, 0) << extra << " chunks of noise after the reading\n"
                                    << lines_with(home.all_logs(), "real_time_check_end");
  // The reading's end is among the notices; on a loaded machine the aligner may come to it after
  // the quiet's own end notice (6, 2, 3), which counts the audio, not the aligner's pace.
  const std::vector<std::pair<int, int>>& notices = status_log::notices();
  EXPECT_NE(std::find(notices.begin(), notices.end(), std::make_pair(2, 1)), notices.end());
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(OnlineRoad, ThroughTheLibraryTheReadingsEndMayEndTheRecording) { PEXAPI_ISOLATED(speech_ends_the_recording()); }

TEST(OnlineRoad, ThroughTheLibraryEveryFrameOnceChunkedOrWhole) { PEXAPI_ISOLATED(frames_through_the_library()); }

TEST(OnlineRoad, ThroughTheLibraryASilentRecordingMayEnd) { PEXAPI_ISOLATED(silence_ends_the_recording()); }

TEST(OnlineRoad, TheStagedHostMarksOnTheOnlineChain) {
  evalhost_test::staged_host staged;
  const fs::path home = staged.home.root;
  select_online_chain(home);
  fs::copy_file(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture, staged.wave,
                fs::copy_options::overwrite_existing);
  evalhost_test::Peer client("VekOnlineClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekOnlineClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  win::SendCopyDataText(host, evalhost_test::Request("4", "domark",
                                                     evalhost_test::MarkContent(staged.paper, staged.wave, "read_sentence", ""),
                                                     "1", "VekOnlineClient"));
  const bool answered = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000);
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  ASSERT_TRUE(answered) << staged.home.all_logs();
  const evalhost_test::Received result = client.of("resultmark")[0];
  EXPECT_EQ(result.c("msgcode"), "0") << result.text << staged.home.all_logs().substr(0, 20000);
  const std::vector<std::string> dumps = take_dumps(home);
  ASSERT_EQ(dumps.size(), 1u) << staged.home.all_logs().substr(0, 20000);
  EXPECT_EQ(lines_of(dumps[0]), (fs::file_size(staged.wave) - 44 - 800) / 320 + 1);
}

}  // namespace online_road_test
