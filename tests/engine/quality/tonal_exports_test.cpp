// libTonal.so as the speech module meets it: loaded as "Tonal.dll" through the platform's loader
// from an engine home's bin folder, its twelve exports bound by name, driven in the speech
// module's calling order. The scripted build (the same exports with scripted modules) is staged
// into a private engine home so whole recordings can be checked through the loader.
#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/su_lib.h"
#include "tests/engine/quality/testutil/library_binding.h"
#include "tests/engine/quality/testutil/network_record.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/wav_bytes.h"
#include "engine/quality/tonal_api.h"
#include "tests/platform/win/testutil/scratch.h"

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
  // The shipped models (tools/tonalgmm, tools/tonalset) as the speech module reads them: each
  // whole file in memory.
  std::vector<std::vector<char>> model_bytes_ = [] {
    std::vector<std::vector<char>> out;
    for (const char* name : {"AccousticModel_16k.bin", "hmmset_complex.or", "svmmodel.bin", "DNNModel_F.bin"}) {
      std::ifstream in(std::string(VEK_ENGINE_HOME "/data/common/") + name, std::ios::binary);
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }();
  void* models_[4] = {model_bytes_[0].data(), model_bytes_[1].data(), model_bytes_[2].data(), model_bytes_[3].data()};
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
  // Every module of the list runs; the decision module writes items 2 to 10 (the declared second
  // holds 16000 samples: item 1 stays absent, item 2 passes).
  const Recording r = run_recording(lib, inst, tone_wav(16000), 1000);
  EXPECT_EQ(r.write_rc, 0);
  EXPECT_EQ(r.result_rc, 0);
  std::vector<int32_t> present;
  for (const TonalResultItem& it : r.items) present.push_back(it.index);
  EXPECT_EQ(present, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_FALSE(r.items.empty());
  EXPECT_EQ(r.items[0].code, 1000);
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

// The held-out takes of the labelled set (tools/tonalset) through the shipped library and models
// with the speech module's parameter text: the share of each class's takes that fail the check
// meant for it (library codes). Figures pinned at what the shipped fit reaches (docs/models.md).
TEST_F(TonalExports, HeldOutClassesFailTheirChecks) {
  TonalBinding lib(VEK_ENGINE_HOME "/bin/Tonal.dll");
  ASSERT_EQ(lib.load(nullptr), 0);
  TonalEngine e = engine(lib);
  ASSERT_NE(e, nullptr);
  TonalInstance inst = nullptr;
  ASSERT_EQ(lib.create()(e, &inst), 0);
  struct Tally {
    int takes = 0, hit = 0;
  };
  std::map<std::string, Tally> per;
  std::ifstream index(VEK_TONALSET_HELDOUT "/index.tsv");
  std::string name, label;
  while (index >> name >> label) {
    std::ifstream in(VEK_TONALSET_HELDOUT "/" + name, std::ios::binary);
    const std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The declared length from the head's rate, as the speech module declares it.
    ASSERT_GT(wav.size(), 44u) << name;
    uint32_t rate = 0;
    std::memcpy(&rate, wav.data() + 24, 4);
    const Recording r = run_recording(lib, inst, wav, static_cast<int>((wav.size() - 44) * 500 / rate));
    ASSERT_EQ(r.result_rc, 0) << name;
    std::set<int32_t> failed;
    for (const TonalResultItem& it : r.items)
      if (it.code == 1000 + it.index) failed.insert(it.index);
    const std::map<std::string, std::set<int32_t>> meant = {
        {"digital", {3}}, {"dithered", {3}}, {"quiet", {3, 5}}, {"clipped", {4}}, {"front", {6}},
        {"tail", {7}},    {"head8k", {1}},   {"noise", {9}}};
    bool hit = false;
    if (label == "clean" || label == "snr25") {
      hit = !failed.count(3) && !failed.count(4) && !failed.count(5) && !failed.count(8);
    } else if (meant.count(label)) {
      for (int32_t k : meant.at(label)) hit = hit || failed.count(k);
    } else {
      continue;
    }
    ++per[label].takes;
    per[label].hit += hit;
  }
  // Class, the least share of its takes that fail the meant check (clean: that fail none of 3, 4,
  // 5 and 8).
  const std::pair<const char*, double> pinned[] = {
      {"clean", 0.95}, {"snr25", 0.95}, {"digital", 0.9}, {"dithered", 0.9}, {"quiet", 0.9}, {"clipped", 0.9},
      {"front", 0.9},  {"tail", 0.75},  {"head8k", 0.9},  {"noise", 0.9}};
  for (const auto& [cls, least] : pinned) {
    const Tally& t = per[cls];
    ASSERT_GT(t.takes, 0) << cls;
    EXPECT_GE(static_cast<double>(t.hit) / t.takes, least) << cls << ": " << t.hit << " of " << t.takes;
  }
  // Real speech (pocketsphinx's test recordings, measuring only) is never silent, clipped or quiet.
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/pocketsphinx/test/data")) {
    const std::string path = entry.path().string();
    const bool raw = path.ends_with(".raw");
    if (!raw && !path.ends_with(".wav")) continue;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (raw) {
      std::vector<uint8_t> w = tonal_testutil::wav_head(44, 1, 16000, 16, static_cast<uint32_t>(bytes.size()));
      w.insert(w.end(), bytes.begin(), bytes.end());
      bytes = std::move(w);
    }
    const Recording r = run_recording(lib, inst, bytes, static_cast<int>((bytes.size() - 44) / 32));
    for (const TonalResultItem& it : r.items)
      EXPECT_FALSE(it.code == 1003 || it.code == 1004 || it.code == 1005) << path << " " << it.code;
  }
  EXPECT_EQ(lib.destroy()(e, inst), 0);
  EXPECT_EQ(lib.uninit()(e), 0);
}

}  // namespace tonal_exports_test
