// The speech module's audio services from end to end through the staged EvalHost: a read_sentence
// category whose speech chain adds the audio-quality checks (the engine home's libTonal.so with
// its four models in data/common) and the offline noise imposition in front of the shipped passes
// (which track the pitch), every debug dump on. The "domark" answers without error; the noisy
// audio is the recording plus a small noise; the pitch dump holds three values per 10 ms frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/testutil/category_override.h"
#include "engine/quality/testutil/image_record.h"
#include "engine/quality/testutil/network_record.h"
#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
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

// The quality library's other three models beside the staged voice-activity model: non-empty
// records, and a seeded network for resource 3.
void add_quality_models(const fs::path& home) {
  const fs::path common = home / "data" / "common";
  fs::create_directories(common);
  const auto record = [](const std::string& image) {
    const auto r = tonal_testutil::image_record(image);
    return std::string(r.begin(), r.end());
  };
  testutil::WriteText((common / "hmmset_complex.or").string(), record("hmm set kept by the library"));
  testutil::WriteText((common / "svmmodel.bin").string(), record("svm image, unused without tonal_calc_snr_svm"));
  testutil::WriteText((common / "DNNModel_F.bin").string(), record(dnnblob::blob(tonal_testutil::snr_network())));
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
  add_quality_models(home);
  staged.home.add(TONAL_PATH);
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

}  // namespace audio_services_road_test
