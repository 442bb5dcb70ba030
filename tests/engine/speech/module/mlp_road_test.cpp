// The DNN acoustic scores from end to end, over a seeded network of tools/dnnblob as "mlp_dnn":
//  - in this program: the speech module with the chain "mfcc_off_cmn|model_vad|mlp_ac_ftr" (the
//    staged model VAD, the build's netcalc) over a padded espeak-ng fixture: one score row per MFCC
//    frame, the rows inside the aligned speech bounds those of the scorer driven directly, the
//    others zero; the decoding module's sub-module base binds them with decode_type 2;
//  - through the staged EvalHost: a "domark" over the same chain in a private engine home that
//    carries libnetcalc.so and the network, answered without error.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/api/testutil/category_override.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "engine/speech/scorers/mlp.h"
#include "tests/engine/speech/scorers/testutil/dnn_resource.h"
#include "engine/speech/submodules/feature_frames.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace {

namespace fs = std::filesystem;
using pexapi_test::set_unit_key;
constexpr int k_outputs = 20;

// The sub-module's settings of the road: state scores gated by the speech bounds, a weighted
// log-softmax and the prior over one section of the network's 20 outputs.
const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> k_unit = {
    {"sub_module", {"value", "mfcc_off_cmn|model_vad|mlp_ac_ftr"}},
    {"mlp_ac_ftr\\strategy", {"proc_type", "1"}},
    {"mlp_ac_ftr\\strategy", {"is_need_vad_info", "true"}},
    {"mlp_ac_ftr\\strategy", {"no_ret_use_all", "false"}},
    {"mlp_ac_ftr\\softmax", {"section_max_id", "19"}},
    {"mlp_ac_ftr\\softmax", {"sil_id_set", "0"}},
    {"mlp_ac_ftr\\softmax", {"sp_id", "1"}},
    {"mlp_ac_ftr\\softmax", {"fil_id", "2"}},
    {"mlp_ac_ftr\\softmax", {"sil_penalty", "0.5"}},
};

// The computed spans of segments as the sub-module aligns and merges them (W = 11, one frame per
// window).
std::vector<std::pair<int, int>> aligned_spans(const std::vector<vad_ns::vad_endpoint::segment>& segs) {
  const int w = 11, h = 5;
  std::vector<std::pair<int, int>> out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    int start = std::max(0, segs[i].first - h);
    if (!out.empty()) start = std::max(0, start - w + 3);
    int end = segs[i].second - h + w + 1;
    while (i + 1 < segs.size() && segs[i + 1].first - end <= w) end = segs[++i].second - h + w + 1;
    out.emplace_back(start, end);
  }
  return out;
}

TEST(MlpRoad, InProcessTheStateScoresFollowTheSpeechBounds) {
  pexapi_test::test_log log;
  speech_test::staged_vad vad;
  dnn_test::dnn_resource net;
  vad.pack.resources["mlp_dnn"] = &net.res;
  cfg::srconf conf;
  conf.set_home(VEK_ENGINE_HOME);
  *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf);
  speech_test::world w;
  for (const auto& [section, kv] : k_unit) w.set_common(section, kv.first, kv.second);
  auto m = w.make_module();
  ASSERT_EQ(m->init(), 0) << log.text();
  const std::vector<std::int16_t> samples =
      speech_test::read_wav(speech_test::fixture_path("en-us_hello_r150_padded.wav"));
  ASSERT_FALSE(samples.empty());
  w.put_item_samples(samples.data(), samples.size());
  ASSERT_EQ(m->ready(), 0);
  ASSERT_EQ(m->first_run(0), 0) << log.text();
  ASSERT_EQ(m->run(0), 0) << log.text();
  ASSERT_EQ(m->final_run(1), 0) << log.text();

  eva_data_mgr_i* dm = &w.tree;
  DOMElement* item = dm->current_item();
  feature_buffer<float>* mfcc = nullptr;
  get_slot_data(dm, dm->find_by_path("NODE_WORKED_MFCC", item), &mfcc);
  const std::vector<float> frames = speechproc::all_frames(mfcc);
  const int n = static_cast<int>(frames.size() / 39);
  ASSERT_GT(n, 100);
  feature_buffer<float>* scores = nullptr;
  ASSERT_EQ(get_slot_data(dm, dm->find_by_path("NODE_DNN_STATESCORE", item), &scores), 0);
  const std::vector<float> rows = speechproc::all_frames(scores);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(n) * k_outputs);
  std::int32_t* count = nullptr;
  ASSERT_EQ(get_slot_data(dm, dm->find_by_path("NODE_DNN_CALCU_SIZE", item), &count), 0);
  EXPECT_EQ(*count, n);
  vad_ns::vad_endpoint* bounds = nullptr;
  get_slot_data(dm, dm->find_by_path("NODE_WORKED_VAD_BOUND", item), &bounds);
  ASSERT_NE(bounds, nullptr);
  ASSERT_FALSE(bounds->segments.empty());
  const auto spans = aligned_spans(bounds->segments);

  // The scorer driven directly over each span, post-processed by the configured section.
  std::vector<bool> inside(n, false);
  cfghelper_speechproc cfg;
  ASSERT_EQ(cfg.load_cfg_vars(nullptr, w.section, w.common), 0);
  std::vector<mlp_ns::dbn_param> sections;
  ASSERT_EQ(mlp_ns::read_dbn_params(cfg.mlp_ac_ftr.softmax, "mlp_ac_ftr", &sections), 0);
  for (const auto& [s, e0] : spans) {
    const int e = std::min(e0, n - 1);
    mlp_ns::mlp scorer(&dnn_test::built_netcalc());
    ASSERT_EQ(scorer.load_res(net.get(), nullptr), 0);
    ASSERT_EQ(scorer.start(), 0);
    std::vector<std::vector<float>> out(e - s + 1, std::vector<float>(scorer.out_stride()));
    int produced = 0;
    for (int i = s; i <= e; ++i)
      ASSERT_EQ(scorer.process_frame(frames.data() + static_cast<std::size_t>(i) * 39, out[i - s].data(), &produced, i == e), 0);
    for (int i = s; i <= e; ++i) {
      inside[i] = true;
      float* row = out[i - s].data();
      scorer.log_softmax_range(row, row, sections[0].softmax_weight, 0, 19);
      scorer.score_frame(row, row, 0, sections[0]);
      EXPECT_EQ(std::memcmp(row, rows.data() + static_cast<std::size_t>(i) * k_outputs, k_outputs * sizeof(float)), 0) << i;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (inside[i]) continue;
    for (int k = 0; k < k_outputs; ++k) ASSERT_EQ(rows[static_cast<std::size_t>(i) * k_outputs + k], 0.0f) << i;
  }
  EXPECT_LT(std::count(inside.begin(), inside.end(), true), n);

  // The decoding module's sub-module base binds the scores as decode_type 2 asks.
  decinvoke_test::units units;
  decinvoke_test::put_item(&units.common, "sub_module\\strategy", "decode_type", "2");
  ASSERT_EQ(units.load(), 0);
  decinvoke::submod_data d;
  d.params = &units.cfg;
  d.this_eva_data = dm;
  decinvoke::sub_module_base fa("on_1st_fa");
  fa.set_submod_data(&d);
  ASSERT_EQ(fa.ready(), 0) << log.text();
  EXPECT_EQ(d.dbn_score_buf_, scores);
  ASSERT_NE(d.dbn_score_ite_, nullptr);
  ASSERT_NE(d.calc_size, nullptr);
  EXPECT_EQ(*d.calc_size, n);
  fa.fini();

  EXPECT_EQ(m->clear(), 0);
  EXPECT_EQ(m->fini(), 0);
  *pexa::get_srconf() = nullptr;
}

// ---- through the staged host -------------------------------------------------------------------

TEST(MlpRoad, TheStagedHostMarksWithTheDnnChain) {
  evalhost_test::staged_host staged;
  const fs::path home = staged.home.root;
  staged.home.add(NETCALC_PATH);
  // The network in package "en" as a text resource naming its files below the engine home.
  dnnblob::net_desc net = dnnblob::make_net(dnn_test::standard_options());
  ASSERT_TRUE(dnnblob::write_resource((home / "data/en").string(), "data/en", "mlp_dnn", net));
  testutil::WriteText((home / "cfg/pexares.cfu").string(),
                      testutil::ReadText((home / "cfg/pexares.cfu").string()) +
                          "\n[resource\\en\\mlp_dnn]\nfile = mlp_dnn.txt\nname = mlp_dnn\nmode = 5\n");
  for (const auto& [section, kv] : k_unit) set_unit_key(home / "cfg/speechproc.cfu", section, kv.first, kv.second);
  set_unit_key(home / "cfg/speechproc.cfu", "mlp_ac_ftr", "save_mlp", "true");
  // The read sentence names its own speech chain (with the pitch track its features smooth).
  pexapi_test::override_category(home, "read_sentence",
                                 "[module\\speechproc\\sub_module]\nvalue = mfcc_off_cmn|model_vad|mlp_ac_ftr|pitch_base\n");

  evalhost_test::Peer client("VekMlpClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekMlpClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  win::SendCopyDataText(host, evalhost_test::Request(
      "3", "domark", evalhost_test::MarkContent(staged.paper, staged.wave, "read_sentence", ""), "1", "VekMlpClient"));
  const bool answered = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000);
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  ASSERT_TRUE(answered) << staged.home.all_logs();
  const evalhost_test::Received result = client.of("resultmark")[0];
  EXPECT_EQ(result.c("msgcode"), "0") << result.text << staged.home.all_logs();
  const std::string logs = staged.home.all_logs();
  EXPECT_EQ(logs.find("mlp::"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("mlp_ac_ftr execute failed"), std::string::npos) << logs;
  // The sub-module's dump: one line of 20 scores per frame of the recording.
  std::string dump;
  for (const auto& f : fs::directory_iterator(home / "log"))
    if (f.path().filename().string().find("_dbn_result.mfc") != std::string::npos) dump = testutil::ReadText(f.path().string());
  ASSERT_FALSE(dump.empty()) << logs;
  const auto bytes = fs::file_size(staged.wave) - 44;
  EXPECT_EQ(static_cast<std::uintmax_t>(std::count(dump.begin(), dump.end(), '\n')), (bytes - 800) / 320 + 1);
}

}  // namespace
