// The recurrent acoustic scores over the outside libraries from end to end: a private engine home
// with librnn.so, libmlp.so and libres.so beside seqnet, whose package "en" holds a seeded
// block-RNN network of tools/netblob in the GPU form as "rnn_res" and as "seqnet_res_gpu_fb" (the
// model manager's network), and a read_sentence category naming
// "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|<sub-module>|pitch_base" for the speech module. Through
// libPexapi.so (each case in a fresh copy of this program): rnn_ac_ftr gives one score row per
// MFCC frame, the block RNN's float form over the chain's original filter-bank frames window by
// window; seqnet_gpu_ac_ftr with gpu_id -1 the same over the worked filter-bank frames in blocks;
// gpu_id 0 is refused for want of an accelerator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/nn/outside/outside_api.h"
#include "tests/engine/speech/module/testutil/recurrent_road.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tools/netblob/netblob.h"
#include "tools/netblob/ubrnn_record.h"

namespace outside_road_test {

namespace fs = std::filesystem;
using pexapi_test::engine_home;
using pexapi_test::lines_with;
using pexapi_test::pexapi_lib;
using pexapi_test::set_unit_key;

constexpr const char* k_fixture = "en-us_hello_r150_padded.wav";
constexpr int k_ftbk = 120, k_outputs = 8, k_mfcc = 39, k_w = 4;
// The dumps hold three decimals: the frames' rounding moves an output by a few thousandths.
constexpr double k_near = 0.005;

std::string network_blob() {
  netblob::ubrnn_record net{netblob::blob_shape(k_ftbk, 23)};
  return netblob::record_blob(*net.record());
}

// The network as a GPU-form resource of package "en" under name; sub_module computes the scores.
void stage(const fs::path& home, const std::string& sub_module, const char* gpu_id) {
  testutil::WriteText((home / "data/en/rnn_gpu.dat").string(), network_blob());
  std::vector<std::string> names;
  std::vector<netblob::dbn_row> rows;
  for (int i = 0; i < k_outputs; ++i) {
    names.push_back("s" + std::to_string(i));
    rows.push_back({names.back(), i, 0.0f});
  }
  testutil::WriteText((home / "data/en/rnn_trvd.txt").string(), netblob::trvd_id_text(names));
  testutil::WriteText((home / "data/en/rnn_dbn.txt").string(), netblob::dbn_id_text(rows));
  std::string entries;
  for (const char* name : {"rnn_res", "seqnet_res_gpu_fb"}) {
    testutil::WriteText((home / "data/en" / (std::string(name) + ".txt")).string(),
                        netblob::weight_res_text(name, 32,
                                                 {"fea_dim = 120", "output_size = 8", "window_size = 4", "use_type = 0",
                                                  "task_delay = 15", "task_step = 5", "data_file = data/en/rnn_gpu.dat",
                                                  "trvd_id_file = data/en/rnn_trvd.txt", "dbn_id_file = data/en/rnn_dbn.txt"}));
    entries += std::string("\n[resource\\en\\") + name + "]\nfile = " + name + ".txt\nname = " + name + "\nmode = 5\n";
  }
  testutil::WriteText((home / "cfg/pexares.cfu").string(), testutil::ReadText((home / "cfg/pexares.cfu").string()) + entries);
  const fs::path unit = home / "cfg/speechproc.cfu";
  set_unit_key(unit, sub_module, "save_rnn", "true");
  set_unit_key(unit, "mfcc_on_2mvad_cmn", "save_mfcc", "true");
  set_unit_key(unit, sub_module + "\\strategy", "do_softmax", "false");
  set_unit_key(unit, sub_module + "\\strategy", "rnn_delay", "0");
  if (gpu_id) set_unit_key(unit, sub_module + "\\strategy", "gpu_id", gpu_id);
  recurrent_road::identity_sections(unit, sub_module + "\\softmax", "7");
  pexapi_test::override_category(home, "read_sentence",
                                 "[module\\speechproc\\sub_module]\nvalue = mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|" + sub_module +
                                     "|pitch_base\n");
}

// librnn.so of the home, one window of frames per call.
struct window_lib {
  void* h;
  decltype(&RNNDecodeModuleCreate) create;
  decltype(&RNNDecodeModuleTransform) transform;
  decltype(&RNNDecodeModuleDestroy) destroy;
  explicit window_lib(const fs::path& bin) : h(::dlopen((bin / "librnn.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    create = reinterpret_cast<decltype(create)>(::dlsym(h, "RNNDecodeModuleCreate"));
    transform = reinterpret_cast<decltype(transform)>(::dlsym(h, "RNNDecodeModuleTransform"));
    destroy = reinterpret_cast<decltype(destroy)>(::dlsym(h, "RNNDecodeModuleDestroy"));
  }
  ~window_lib() {
    if (h) ::dlclose(h);
  }
  // Window b of frames (the last one filled with its last frame, or zeros), outputs of its real
  // frames.
  std::vector<float> run(std::uint64_t handle, const std::vector<float>& ftbk, std::size_t b, bool zero_tail, int flag) const {
    const std::size_t n = ftbk.size() / k_ftbk;
    std::vector<float> block(k_w * k_ftbk, 0.0f), rows(k_w * k_outputs);
    for (std::size_t i = 0; i < k_w; ++i) {
      const std::size_t f = std::min(b * k_w + i, n - 1);
      if (b * k_w + i < n || !zero_tail) std::memcpy(block.data() + i * k_ftbk, ftbk.data() + f * k_ftbk, sizeof(float) * k_ftbk);
    }
    EXPECT_EQ(transform(handle, block.data(), rows.data(), flag), 0);
    rows.resize(std::min<std::size_t>(k_w, n - b * k_w) * k_outputs);
    return rows;
  }
};

double worst(const std::vector<float>& a, const float* b) {
  double w = 0;
  for (std::size_t i = 0; i < a.size(); ++i) w = std::max(w, std::fabs(static_cast<double>(a[i]) - b[i]));
  return w;
}

void scores_through_the_library(const std::string& sub_module) {
  engine_home home;
  for (const char* lib : {OUTSIDE_RNN_PATH, OUTSIDE_MLP_PATH, OUTSIDE_RES_PATH}) home.add(lib);
  const bool gpu = sub_module == "seqnet_gpu_ac_ftr";
  stage(home.root, sub_module, gpu ? "-1" : nullptr);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs().substr(0, 20000);
  const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  ASSERT_GT(wav.size(), 44u);
  // rnn_ac_ftr reads the original filter banks, the GPU form the worked ones.
  const std::string ftbk_dump = gpu ? "_2mvad_online_cmn.ftbk" : "_ori.ftbk";
  const auto chunked = recurrent_road::mark(home, pxe, wav, true, {"_2mvad_online_cmn.mfc", ftbk_dump, "_rnn_result.mfc"});
  const auto whole = recurrent_road::mark(home, pxe, wav, false, {"_2mvad_online_cmn.mfc", ftbk_dump, "_rnn_result.mfc"});
  const std::size_t n = (wav.size() - 44 - 800) / 320 + 1;
  ASSERT_EQ(chunked[0].size(), n * k_mfcc) << home.all_logs().substr(0, 20000);
  ASSERT_EQ(chunked[1].size(), n * k_ftbk);
  ASSERT_EQ(chunked[2].size(), n * k_outputs) << lines_with(home.all_logs(), "[ERR]");
  EXPECT_EQ(chunked[2], whole[2]);
  const std::vector<float>& ftbk = chunked[1];
  const std::vector<float>& scores = chunked[2];

  // The float form window by window. The GPU form carries the history through the whole
  // recording; rnn_ac_ftr starts a window from a cleared history where the frame loop's reset
  // flag says (a window before each speech segment): each window must be the continuation or a
  // fresh start, and at least one continuation and the first window's fresh start are seen.
  window_lib lib(home.root / "bin");
  ASSERT_NE(lib.h, nullptr);
  const std::string blob = network_blob();
  std::uint64_t carried = 0;
  ASSERT_EQ(lib.create(&carried, blob.data()), 0);
  std::uint64_t fresh = 0;
  ASSERT_EQ(lib.create(&fresh, blob.data()), 0);
  int continued = 0, restarted = 0;
  for (std::size_t b = 0; b * k_w < n; ++b) {
    const float* got = scores.data() + b * k_w * k_outputs;
    const std::vector<float> cont = lib.run(carried, ftbk, b, gpu, b == 0);
    if (gpu || b == 0 || worst(cont, got) < k_near) {
      ASSERT_LT(worst(cont, got), k_near) << "window " << b;
      ++continued;
      continue;
    }
    const std::vector<float> start = lib.run(fresh, ftbk, b, gpu, 1);
    ASSERT_LT(worst(start, got), k_near) << "window " << b << ": neither the continuation nor a fresh start";
    ++restarted;
    std::swap(carried, fresh);
  }
  lib.destroy(carried);
  lib.destroy(fresh);
  EXPECT_GT(continued, static_cast<int>(n / k_w) / 2);
  if (!gpu) EXPECT_GE(restarted, 1);  // the fixture's speech starts well inside the recording
  double spread = 0;
  for (std::size_t i = 0; i < n; ++i) spread = std::max(spread, std::fabs(static_cast<double>(scores[i * k_outputs]) - scores[0]));
  EXPECT_GT(spread, 0.2);  // the rows follow the audio: a fixed row would not pass
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const std::string errors = lines_with(home.all_logs(), "[ERR]");
  for (const char* who : {"speechproc", "rnn_ac_ftr", "online_seqnet_ac_ftr", "rnn::", "seqnet_gpu", "rnn_res"})
    EXPECT_EQ(errors.find(who), std::string::npos) << errors;
}

TEST(OutsideRoad, RnnAcFtrGivesTheFloatFormWindowByWindow) { PEXAPI_ISOLATED(scores_through_the_library("rnn_ac_ftr")); }

TEST(OutsideRoad, SeqnetGpuAcFtrOnTheProcessorGivesTheFloatFormInBlocks) {
  PEXAPI_ISOLATED(scores_through_the_library("seqnet_gpu_ac_ftr"));
}

// A GPU number: no accelerator exists, so the scorer answers 48 with its line and no scores are
// written.
void no_accelerator() {
  engine_home home;
  for (const char* lib : {OUTSIDE_RNN_PATH, OUTSIDE_MLP_PATH, OUTSIDE_RES_PATH}) home.add(lib);
  stage(home.root, "seqnet_gpu_ac_ftr", "0");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  const std::string wav = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + k_fixture);
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &recurrent_road::on_status, nullptr);
  pexapi_test::append_recording(pxe, h, wav, false);
  pxe.pxeInputFinish(h, nullptr);
  for (int i = 0; i < 600 && home.all_logs().find("no accelerator") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pxe.pxeDestroyInstance(&h);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const std::string logs = home.all_logs();
  EXPECT_NE(logs.find("seqnet_gpu::load_res no accelerator for gpu 0"), std::string::npos) << lines_with(logs, "[ERR]");
  EXPECT_NE(logs.find("speechproc::module_proxy::first_run seqnet_gpu_ac_ftr execute failed!"), std::string::npos) << lines_with(logs, "[ERR]");
  for (const auto& f : fs::directory_iterator(home.root / "log"))
    EXPECT_EQ(f.path().filename().string().find("_rnn_result.mfc"), std::string::npos);
}

TEST(OutsideRoad, AGpuNumberWithoutAnAcceleratorIsRefused) { PEXAPI_ISOLATED(no_accelerator()); }

// A "domark" through the staged EvalHost with each sub-module (the GPU one on the processor): the
// mark succeeds and the sub-module's dump holds one row of scores per frame of the recording.
TEST(OutsideRoad, TheStagedHostMarksWithEitherSubModule) {
  for (const char* sub_module : {"rnn_ac_ftr", "seqnet_gpu_ac_ftr"}) {
    SCOPED_TRACE(sub_module);
    evalhost_test::staged_host staged;
    const fs::path home = staged.home.root;
    for (const char* lib : {OUTSIDE_RNN_PATH, OUTSIDE_MLP_PATH, OUTSIDE_RES_PATH}) staged.home.add(lib);
    stage(home, sub_module, std::string(sub_module) == "seqnet_gpu_ac_ftr" ? "-1" : nullptr);
    evalhost_test::Peer client("VekOutsideClient");
    const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekOutsideClient", "false", "false"});
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
    HWND host = FindWindow(nullptr, "RidiruVI");
    ASSERT_NE(host, nullptr);
    win::SendCopyDataText(host, evalhost_test::Request("3", "domark",
                                                       evalhost_test::MarkContent(staged.paper, staged.wave, "read_sentence", ""),
                                                       "1", "VekOutsideClient"));
    const bool answered = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000);
    PostMessage(host, WM_CLOSE, 0, 0);
    EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
    ASSERT_TRUE(answered) << staged.home.all_logs();
    const evalhost_test::Received result = client.of("resultmark")[0];
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    const std::string errors = lines_with(staged.home.all_logs(), "[ERR]");
    for (const char* who : {"rnn::", "seqnet_gpu", "rnn_ac_ftr", "online_seqnet_ac_ftr"})
      EXPECT_EQ(errors.find(who), std::string::npos) << errors;
    std::vector<float> scores;
    for (const auto& f : fs::directory_iterator(home / "log"))
      if (f.path().filename().string().find("_rnn_result.mfc") != std::string::npos) scores = recurrent_road::take_dump(home, "_rnn_result.mfc");
    const auto bytes = fs::file_size(staged.wave) - 44;
    EXPECT_EQ(scores.size(), ((bytes - 800) / 320 + 1) * k_outputs) << errors;
  }
}

}  // namespace outside_road_test
