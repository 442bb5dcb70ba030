// The speech module's audio services from end to end through the staged EvalHost: a read_sentence
// category whose speech chain adds the offline noise imposition to the audio-quality checks (the
// engine home's libTonal.so with its four models in data/common) in front of the shipped passes
// (which track the pitch), every debug dump on. The "domark" answers without error; the noisy
// audio is the recording plus a small noise; the pitch dump holds three values per 10 ms frame.
// Then the shipped chain itself over recordings that its quality checks refuse, each with its code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace audio_services_road_test {

namespace fs = std::filesystem;

const char* const k_fixture = "en-us_hello_r150_padded.wav";

void select_chain(const fs::path& home) {
  pexapi_test::override_category(
      home, "read_sentence",
      "[module\\speechproc\\sub_module]\nvalue = tonal_invoking|audio_off_imnoise|mfcc_off_cmn|model_vad|pitch_base\n"
      "\n[module\\speechproc\\audio_off_imnoise]\nsave_audio = true\n"
      "\n[module\\speechproc\\audio_off_imnoise\\strategy]\ndefault_noise_rate = 30.0\npre_speech_frame = 20\n"
      "target_noise = 30.0\n"
      "\n[module\\speechproc\\pitch_base]\nsave_pitch = true\n");
}

fs::path dump(const fs::path& home, const std::string& suffix) {
  for (const auto& f : fs::directory_iterator(home / "log"))
    if (f.path().filename().string().find(suffix) != std::string::npos) return f.path();
  return {};
}

TEST(AudioServicesRoad, TheStagedHostMarksWithQualityChecksNoiseAndPitch) {
  evalhost_test::staged_host staged;
  const fs::path home = staged.home.root;
  select_chain(home);
  fs::copy_file(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture, staged.wave,
                fs::copy_options::overwrite_existing);
  evalhost_test::Peer client("VekAudioClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekAudioClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  win::SendCopyDataText(host, evalhost_test::Request("4", "domark",
                                                     evalhost_test::MarkContent(staged.paper, staged.wave, "read_sentence", ""),
                                                     "1", "VekAudioClient"));
  const bool answered = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000);
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  ASSERT_TRUE(answered) << staged.home.all_logs();
  const evalhost_test::Received result = client.of("resultmark")[0];
  EXPECT_EQ(result.c("msgcode"), "0") << result.text << staged.home.all_logs().substr(0, 20000);
  const std::string logs = staged.home.all_logs();
  EXPECT_EQ(logs.find("tonal_invoking::init tonal_obj_ create failed!"), std::string::npos) << logs.substr(0, 20000);
  EXPECT_EQ(logs.find("loading \"Tonal.dll\" is failed!"), std::string::npos);

  // The noisy audio: as long as the recording, near it but not equal.
  const std::string wav = testutil::ReadText(staged.wave);
  const fs::path noisy = dump(home, "_imnoise.wav");
  ASSERT_FALSE(noisy.empty()) << logs.substr(0, 20000);
  const std::string out = testutil::ReadText(noisy.string());
  ASSERT_EQ(out.size(), wav.size() - 44);
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    std::int16_t a, b;
    std::memcpy(&a, wav.data() + 44 + i, 2);
    std::memcpy(&b, out.data() + i, 2);
    ASSERT_LE(std::abs(a - b), 40) << i;
    changed += a != b;
  }
  EXPECT_GT(changed, out.size() / 4);

  // The pitch: one frame per 10 ms of the recording (analysed frames plus six end frames).
  const fs::path pitch = dump(home, "_ori_pitch.mfc");
  ASSERT_FALSE(pitch.empty());
  std::istringstream in(testutil::ReadText(pitch.string()));
  std::size_t values = 0;
  for (float v; in >> v;) ++values;
  const std::size_t samples = (wav.size() - 44) / 2;
  const std::size_t frames = (samples / 160 * 160 >= 1100 ? (samples / 160 * 160 - 1100) / 160 + 1 : 0) + 6;
  EXPECT_EQ(values, 3 * frames);
}

// The fixture's samples changed by f, with its 44-byte head.
std::string changed_wav(const std::string& wav, const std::function<std::vector<std::int16_t>(std::vector<std::int16_t>)>& f) {
  std::vector<std::int16_t> x((wav.size() - 44) / 2);
  std::memcpy(x.data(), wav.data() + 44, x.size() * 2);
  x = f(std::move(x));
  std::string out = wav.substr(0, 44);
  const auto bytes = static_cast<std::uint32_t>(x.size() * 2);
  std::memcpy(out.data() + 40, &bytes, 4);
  const std::uint32_t riff = bytes + 36;
  std::memcpy(out.data() + 4, &riff, 4);
  out.append(reinterpret_cast<const char*>(x.data()), bytes);
  return out;
}

std::vector<std::int16_t> scaled(std::vector<std::int16_t> x, double gain) {
  for (std::int16_t& v : x) v = static_cast<std::int16_t>(std::clamp(std::lround(v * gain), -32768L, 32767L));
  return x;
}

// The shipped read_sentence chain (tonal_invoking first in the speech processing, the decline
// strategy first in the exception check) through the staged EvalHost, each answer with the code
// the client's item windows take as the engine's verdict: digital silence (the engine's 28689, no
// input) and a quiet reading with the silence code 28673, white noise alone (no speech: 28673)
// too, a clipped reading with 28690; the clean reading and a cut one answer 0 (the cut checks are
// reported only in the audio-quality result). Every one is still scored (a score and a result,
// which is no off-topic verdict). The engine's own codes for them are the score-computation road
// test's.
TEST(AudioServicesRoad, TheShippedChainRefusesBadRecordingsWithTheirCodes) {
  evalhost_test::staged_host staged;
  const std::string reading = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  struct Case {
    const char* name;
    std::string wav;
    const char* msgcode;
  } cases[] = {
      {"clean", reading, "0"},
      {"digital silence", changed_wav(reading, [](auto x) { return std::vector<std::int16_t>(x.size(), 0); }), "28673"},
      // Peak about 38 dB below full scale: speech the detector still finds, too quiet.
      {"quiet", changed_wav(reading, [](auto x) {
         int peak = 1;
         for (std::int16_t v : x) peak = std::max(peak, std::abs(int{v}));
         return scaled(x, 412.0 / peak);
       }), "28673"},
      {"clipped", changed_wav(reading, [](auto x) { return scaled(x, 12.0); }), "28690"},
      // White noise (a fixed linear congruential sequence) of the reading's length.
      {"noise alone", changed_wav(reading, [](auto x) {
         std::uint32_t state = 12345;
         for (std::int16_t& v : x) {
           state = state * 1664525u + 1013904223u;
           v = static_cast<std::int16_t>(static_cast<int>(state >> 16) % 6001 - 3000);
         }
         return x;
       }), "28673"},
      {"tail cut", changed_wav(reading, [](auto x) {
         x.resize(x.size() * 3 / 5);
         return x;
       }), "0"},
  };
  evalhost_test::Peer client("VekQualityClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekQualityClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  std::vector<evalhost_test::Received> replies;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string wav = staged.dir.path() + "/answer" + std::to_string(i) + ".wav";
    testutil::WriteText(wav, cases[i].wav);
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(i + 1), "domark",
                                                       evalhost_test::MarkContent(staged.paper, wav, "read_sentence", ""),
                                                       "1", "VekQualityClient"));
    ASSERT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 120000))
        << cases[i].name << staged.home.all_logs().substr(0, 20000);
    replies.push_back(client.of("resultmark")[before]);
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const evalhost_test::Received& r = replies[i];
    EXPECT_EQ(r.c("msgcode"), cases[i].msgcode) << r.text.substr(0, 2000);
    const std::string code = cases[i].msgcode;
    EXPECT_EQ(r.c("msgstr"), code == "28673" ? "ORVO_EXCEP_SILENCE" : code == "28690" ? "ORVO_EXCEP_CUTRATE" : "");
    const std::string xml = r.c("resultxml");
    EXPECT_NE(xml.find("<rec_paper>"), std::string::npos) << r.text.substr(0, 2000);
    EXPECT_EQ(xml.find(" is_rejected=\"true\""), std::string::npos);
  }
}

}  // namespace audio_services_road_test
