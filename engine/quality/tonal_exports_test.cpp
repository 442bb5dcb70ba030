// libTonal.so as the speech module meets it: loaded as "Tonal.dll" through the platform's loader
// from an engine home's bin folder, its twelve exports bound by name, driven in the speech
// module's calling order. The scripted build (the same exports with scripted modules) is staged
// into a private engine home so whole recordings can be checked through the loader.
#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/su_lib.h"
#include "engine/quality/testutil/library_binding.h"
#include "engine/quality/testutil/network_record.h"
#include "engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/testutil/wav_bytes.h"
#include "engine/quality/tonal_api.h"
#include "platform/win/testutil/scratch.h"

namespace tonal_exports_test {

const char* const names[12] = {
    "TonalInitialize", "TonalUninitialize", "TonalCreateInstance", "TonalDestoryInstance",
    "TonalResetInstance", "TonalSetParam", "TonalStart", "TonalAudioWrite",
    "TonalAudioRead", "TonalVadSegWrite", "TonalGetResult", "TonalStop",
};

// The speech module's parameter text.
const char* const speech_module_params =
    "tonal_sample_rate = 16000,tonal_min_energy = 10,tonal_min_speech_energy = 55,tonal_max_cut_rate = 10,"
    "tonal_min_snr = 120,tonal_front_min_frames = 0,tonal_tail_min_frames = 0,tonal_front_check_frames = 20,"
    "tonal_tail_check_frames = 20,tonal_front_nonspeech_energy = 70,tonal_tail_nonspeech_energy = 75,"
    "tonal_use_external_vad = 0,tonal_remove_front_zero = 0,tonal_remove_front_exp = 0,"
    "tonal_remove_front_max_frame_cnt = 10,tonal_nonspeech_offline = 0,tonal_high_pass = 0,"
    "tonal_calc_snr_svm = 0,tonal_modules = TonalVadMod#TonalPropCalcMod#TonalSpeechEvaMod#TonalRateMod#"
    "TonalMlpFeaModEx#TonalExpDtctMod,";

class TonalBinding final : public sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
 public:
  explicit TonalBinding(const char* file) : su_lib(file) {}
  ~TonalBinding() override { unload(); }
  int bind_procs() override {
    int missing = 0;
    for (int k = 0; k < 12; ++k) missing += (procs[k] = get_proc(names[k])) ? 0 : 1;
    return missing;
  }
  template <class F>
  F fn(int k) const { return reinterpret_cast<F>(procs[k]); }
  TonalInitializeFn init() const { return fn<TonalInitializeFn>(0); }
  TonalUninitializeFn uninit() const { return fn<TonalUninitializeFn>(1); }
  TonalCreateInstanceFn create() const { return fn<TonalCreateInstanceFn>(2); }
  TonalDestoryInstanceFn destroy() const { return fn<TonalDestoryInstanceFn>(3); }
  TonalSetParamFn set_param() const { return fn<TonalSetParamFn>(5); }
  TonalStartFn start() const { return fn<TonalStartFn>(6); }
  TonalAudioWriteFn write() const { return fn<TonalAudioWriteFn>(7); }
  TonalGetResultFn result() const { return fn<TonalGetResultFn>(10); }
  TonalStopFn stop() const { return fn<TonalStopFn>(11); }
  void* procs[12] = {};
};

// A 16 kHz mono wav of a tone with its 44-byte head.
std::vector<uint8_t> tone_wav(int samples) {
  std::vector<uint8_t> w = tonal_testutil::wav_head(44, 1, 16000, 16, static_cast<uint32_t>(samples) * 2);
  std::vector<int16_t> s(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(i * 0.0628));
  tonal_testutil::append_samples(&w, s);
  return w;
}

struct Recording {
  int32_t write_rc = 0;
  int32_t result_rc = -1;
  std::vector<TonalResultItem> items;
};

// One recording in the speech module's order: start, records of 1024 bytes (status 0, then 1),
// the declared length before the last record, the last with status 2, result, stop.
Recording run_recording(const TonalBinding& lib, TonalInstance inst, const std::vector<uint8_t>& wav, int len_ms) {
  Recording out;
  if (lib.start()(inst) != 0) return out;
  for (size_t at = 0; at < wav.size() && out.write_rc == 0; at += 1024) {
    const bool last = at + 1024 >= wav.size();
    if (last) EXPECT_EQ(lib.set_param()(inst, "tonal_time_len", std::to_string(len_ms).c_str()), 0);
    TonalAudioRecord r{const_cast<uint8_t*>(wav.data()) + at,
                       static_cast<uint32_t>(std::min<size_t>(1024, wav.size() - at)), 0, last ? 2 : (at ? 1 : 0)};
    out.write_rc = lib.write()(inst, &r);
  }
  TonalResult* res = nullptr;
  out.result_rc = lib.result()(inst, &res);
  if (out.result_rc == 0 && res)
    for (int32_t k = 0; k < res->count; ++k) out.items.push_back(*res->items[k]);
  EXPECT_EQ(lib.stop()(inst), 0);
  return out;
}

class TonalExports : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(user_.chunks.empty());
    EXPECT_EQ(user_.locks, user_.unlocks);
  }
  TonalEngine engine(const TonalBinding& lib) {
    desc_ = tonal_testutil::chunk_desc(&user_);
    TonalEngine e = nullptr;
    EXPECT_EQ(lib.init()(&e, &desc_, models_, 4, speech_module_params), 0);
    return e;
  }
  tonal_testutil::PoolUser user_;
  TonalPoolDesc desc_{};
  // The shipped voice-activity model (tools/tonalgmm) as the speech module reads it: the whole
  // file in memory.
  std::vector<char> model_bytes_ = [] {
    std::ifstream in(VEK_TONAL_MODEL, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  // A seeded network of ten frames of 39 values and three outputs in its image record (resource 3).
  std::vector<uint8_t> network_ = tonal_testutil::image_record(dnnblob::blob(tonal_testutil::snr_network()));
  void* models_[4] = {model_bytes_.data(), model_bytes_.data(), model_bytes_.data(), network_.data()};
};

TEST_F(TonalExports, TheLibraryExportsExactlyTheTwelveNames) {
  const std::set<std::string> exported = tonal_testutil::exported_names(VEK_ENGINE_HOME "/bin/libTonal.so");
  EXPECT_EQ(exported, std::set<std::string>(std::begin(names), std::end(names)));
}

TEST_F(TonalExports, ShippedLibraryRunsTheSpeechModulesCallOrder) {
  TonalBinding lib(VEK_ENGINE_HOME "/bin/Tonal.dll");
  ASSERT_EQ(lib.load(nullptr), 0);
  TonalEngine e = engine(lib);
  ASSERT_NE(e, nullptr);
  TonalInstance inst = nullptr;
  ASSERT_EQ(lib.create()(e, &inst), 0);
  // The segmentation and property modules of the list run; no decision module writes items yet, so
  // none is present.
  const Recording r = run_recording(lib, inst, tone_wav(16000), 1000);
  EXPECT_EQ(r.write_rc, 0);
  EXPECT_EQ(r.result_rc, 0);
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(lib.destroy()(e, inst), 0);
  EXPECT_EQ(lib.uninit()(e), 0);
}

TEST_F(TonalExports, ScriptedChainFromAStagedEngineHome) {
  testutil::ScratchDir home("/tmp/vek-tonal-home-XXXXXX");
  std::filesystem::create_directories(home / "bin");
  std::filesystem::copy_file(TONAL_SCRIPTED_PATH, home / "bin/libTonal.so");
  TonalBinding lib((home / "bin/Tonal.dll").c_str());
  ASSERT_EQ(lib.load(nullptr), 0);
  TonalEngine e = engine(lib);
  ASSERT_NE(e, nullptr);
  TonalInstance inst = nullptr;
  ASSERT_EQ(lib.create()(e, &inst), 0);
  const std::vector<uint8_t> wav = tone_wav(48000);  // three seconds: the consumer keeps room
  for (int round = 0; round < 2; ++round) {          // the second recording after stop and start
    const Recording r = run_recording(lib, inst, wav, 3000);
    EXPECT_EQ(r.write_rc, 0);
    ASSERT_EQ(r.result_rc, 0);
    ASSERT_EQ(r.items.size(), 10u);
    for (size_t k = 0; k < r.items.size(); ++k) {
      EXPECT_EQ(r.items[k].index, int32_t(k + 1));
      EXPECT_EQ(r.items[k].code, 1000);
      EXPECT_EQ(r.items[k].present, -1);
    }
    EXPECT_EQ(r.items[0].value, 48000);  // every sample after the head reached the instance
    EXPECT_EQ(r.items[1].value, 3000);   // the declared length set before the last record
  }
  EXPECT_EQ(lib.destroy()(e, inst), 0);
  EXPECT_EQ(lib.uninit()(e), 0);
}

TEST_F(TonalExports, EightInstancesOfTwoEnginesStartOnEightThreads) {
  TonalBinding lib(VEK_ENGINE_HOME "/bin/Tonal.dll");
  ASSERT_EQ(lib.load(nullptr), 0);
  TonalEngine engines[2] = {engine(lib), engine(lib)};
  ASSERT_NE(engines[0], nullptr);
  ASSERT_NE(engines[1], nullptr);
  TonalInstance inst[8] = {};
  for (int k = 0; k < 8; ++k) ASSERT_EQ(lib.create()(engines[k % 2], &inst[k]), 0);
  std::barrier together(8);
  int32_t started[8] = {}, stopped[8] = {};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      together.arrive_and_wait();
      started[k] = lib.start()(inst[k]);
      stopped[k] = lib.stop()(inst[k]);
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(started[k], 0) << k;
    EXPECT_EQ(stopped[k], 0) << k;
    EXPECT_EQ(lib.destroy()(engines[k % 2], inst[k]), 0);
  }
  EXPECT_EQ(lib.uninit()(engines[0]), 0);
  EXPECT_EQ(lib.uninit()(engines[1]), 0);
}

}  // namespace tonal_exports_test
