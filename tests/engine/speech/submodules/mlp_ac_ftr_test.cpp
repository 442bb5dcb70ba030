// The DNN acoustic-scores sub-module over scripted worked MFCC frames and speech bounds, with a
// seeded network of tools/dnnblob in package "en" and the build's netcalc: the published nodes per
// output kind, the VAD gating with its segment alignment and merging, skip mode's parities, the
// section lists and the failures. In-segment rows are compared with the scorer driven directly.
#include "engine/speech/submodules/mlp_ac_ftr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/named_data.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/ivector/testutil/ivect_models.h"
#include "tests/engine/speech/scorers/testutil/dnn_resource.h"
#include "engine/speech/submodules/feature_frames.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;
using segs = std::vector<vad_ns::vad_endpoint::segment>;
constexpr int k_fail = static_cast<int>(0x80000000u);
constexpr int k_outputs = 20;

struct dnn_world {
  speech_test::mfcc_world m{0};
  dnn_test::dnn_resource r;
  mfcc_buffer* worked = nullptr;
  speechproc::mlp_ac_ftr a;

  explicit dnn_world(const dnnblob::net_options& o = dnn_test::standard_options()) : r(o) {
    // The process's netcalc binding loads from the engine's bin folder the first time.
    std::error_code ec;
    fs::create_directories(m.home() + "/bin", ec);
    fs::create_symlink(VEK_ENGINE_HOME "/bin/libnetcalc.so", m.home() + "/bin/libnetcalc.so", ec);
    m.add_resource("mlp_dnn", &r.res);
    alloc_custom_type(&m.w.heap, &worked);
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_MFCC"), nullptr, static_cast<feature_buffer<float>*>(worked));
    strategy("proc_type", "1");
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"section_max_id", "19"}, {"softmax_weight", "1.0"}, {"pri_scaling", "1.0"}, {"lift_like", "0.5"},
             {"ac_scaling", "2.0"}, {"fil_penalty", "0"}, {"sil_penalty", "1.0"}, {"sil_id_set", "0,1"},
             {"sp_id", "2"}, {"fil_id", "-1"}, {"restrict_type", "1"}, {"max_score", "0"}, {"min_score", "-30"}})
      m.set("mlp_ac_ftr\\softmax", key, value);
  }
  void strategy(const char* key, const char* value) { m.set("mlp_ac_ftr\\strategy", key, value); }
  int init() {
    EXPECT_EQ(m.load_cfg(), 0);
    a.set_submod_data(&m.data);
    return a.init();
  }
  int start() {
    if (const int rc = init()) return rc;
    EXPECT_EQ(a.ready(), 0);
    return a.first_run(0);
  }
  void add_frames(const std::vector<float>& frames) { speechproc::append_frames(worked, frames); }
  vad_ns::vad_endpoint* bounds(const segs& s) {
    vad_ns::vad_endpoint* b = nullptr;
    alloc_pooled(&m.w.heap, &b);
    b->segments = s;
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_VAD_BOUND"), nullptr, b);
    return b;
  }
  // The published rows of a float node, D values each.
  std::vector<std::vector<float>> rows(const char* node = "NODE_DNN_STATESCORE") {
    std::vector<std::vector<float>> out;
    const std::vector<float> all = m.frames(node);
    for (std::size_t i = 0; i + k_outputs <= all.size(); i += k_outputs) out.emplace_back(all.begin() + i, all.begin() + i + k_outputs);
    return out;
  }
  std::int32_t node_int(const char* node) {
    std::int32_t* v = nullptr;
    get_slot_data(static_cast<eva_data_mgr_i*>(&m.w.tree), m.w.node(node), &v);
    return v ? *v : -999;
  }
};

// The scorer driven directly over frames first .. last (the last flagged), each output
// post-processed as the world's sections say.
std::vector<std::vector<float>> direct_rows(dnn_world& t, const std::vector<float>& frames, int first, int last,
                                            bool scores = true, const std::vector<float>* bias = nullptr) {
  mlp_ns::mlp scorer(&dnn_test::built_netcalc());
  EXPECT_EQ(scorer.load_res(t.r.get(), nullptr), 0);
  if (bias) {
    EXPECT_EQ(scorer.add_dnn_bias(bias->data(), static_cast<int>(bias->size())), 0);
  }
  EXPECT_EQ(scorer.start(), 0);
  const int n = last - first + 1;
  std::vector<std::vector<float>> out(n, std::vector<float>(scorer.out_stride(), 0.0f));
  int produced = 0;
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(scorer.process_frame(frames.data() + static_cast<std::size_t>(first + i) * 39, out[i].data(), &produced, i == n - 1), 0);
  EXPECT_EQ(produced, n);
  mlp_ns::dbn_param p = t.a.sections().at(0);
  for (auto& row : out) {
    if (scores) {
      scorer.log_softmax_range(row.data(), row.data(), p.softmax_weight, 0, 19);
      scorer.score_frame(row.data(), row.data(), 0, p);
    }
    row.resize(k_outputs);
  }
  return out;
}

bool all_zero(const std::vector<float>& row) {
  for (float v : row)
    if (v != 0.0f) return false;
  return true;
}

TEST(MlpAcFtr, ScoresEveryFrameAndPublishesTheNodes) {
  pexapi_test::test_log log;
  dnn_world t;
  ASSERT_EQ(t.start(), 0) << log.text();
  EXPECT_EQ(t.a.calc_size(), -1);
  EXPECT_EQ(t.node_int("NODE_DNN_CALCU_SIZE"), -1);
  EXPECT_EQ(t.node_int("NODE_SKIP_FLAG"), 1);  // the started network's parity: (11 / 2) & 1
  const std::vector<float> frames = dnnblob::frames(t.r.net, 40, 3);
  // Frames arrive in two pieces; one frame is held back until the final run.
  t.add_frames(std::vector<float>(frames.begin(), frames.begin() + 25 * 39));
  ASSERT_EQ(t.a.run(0), 0);
  const int early = t.a.calc_size();
  EXPECT_GT(early, 0);
  EXPECT_LE(early, 24);
  t.add_frames(std::vector<float>(frames.begin() + 25 * 39, frames.end()));
  ASSERT_EQ(t.a.final_run(0), 0) << log.text();
  EXPECT_EQ(t.node_int("NODE_DNN_CALCU_SIZE"), 40);
  const auto rows = t.rows();
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows, direct_rows(t, frames, 0, 39));
  bool need = true;
  ASSERT_EQ(get_private_value("NODE_DNN_IS_NEED_VAD_INFO", t.m.w.node("NODE_DNN_STATESCORE"), &need), 0);
  EXPECT_FALSE(need);
  EXPECT_EQ(t.a.clear(), 0);
}

TEST(MlpAcFtr, AnItemUnderAFrameHasNoOutput) {
  dnn_world t;
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.a.calc_size(), -1);
  ASSERT_EQ(t.a.final_run(0), 0);
  EXPECT_EQ(t.a.calc_size(), 0);
  EXPECT_TRUE(t.rows().empty());
}

TEST(MlpAcFtr, SpeechBoundsGateTheFrames) {
  pexapi_test::test_log log;
  const std::vector<float> frames = [] {
    dnn_world probe;
    return dnnblob::frames(probe.r.net, 90, 8);
  }();
  struct row {
    const char* what;
    bool use_all;
    segs bounds;
    bool bounds_node;
    // Computed spans (aligned), everything else the zero frame.
    std::vector<std::pair<int, int>> spans;
  };
  const row rows[] = {
      // [20, 30]: start 20 - 5 = 15, end 30 - 5 + 11 + 1 = 37.
      {"one segment", false, {{20, 30}}, true, {{15, 37}}},
      // The next segment starts 1 after the aligned end 27: one run to 40 - 5 + 12 = 47.
      {"a segment within W of the last merges", false, {{10, 20}, {28, 40}}, true, {{5, 47}}},
      // Far apart: the second starts at 60 - 5 - 11 + 1 + 2 = 47 and ends at 77.
      {"segments far apart run apart", false, {{10, 20}, {60, 70}}, true, {{5, 27}, {47, 77}}},
      {"no speech at all: every frame zero", false, {}, true, {}},
      {"no_ret_use_all computes every frame", true, {{20, 30}}, true, {{0, 89}}},
      {"no_ret_use_all without bounds computes every frame", true, {}, false, {{0, 89}}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    dnn_world t;
    t.strategy("is_need_vad_info", "true");
    t.strategy("no_ret_use_all", c.use_all ? "true" : "false");
    if (c.bounds_node) t.bounds(c.bounds);
    ASSERT_EQ(t.start(), 0) << log.text();
    t.add_frames(frames);
    ASSERT_EQ(t.a.final_run(0), 0) << log.text();
    EXPECT_EQ(t.a.calc_size(), 90);
    const auto got = t.rows();
    ASSERT_EQ(got.size(), 90u);
    std::vector<bool> computed(90, false);
    for (const auto& [s, e] : c.spans)
      for (int i = s; i <= e; ++i) computed[i] = true;
    for (int i = 0; i < 90; ++i) EXPECT_EQ(all_zero(got[i]), !computed[i]) << i;
    // Each run's rows are the scorer's over its span.
    for (const auto& [s, e] : c.spans) {
      const auto want = direct_rows(t, frames, s, e);
      for (int i = s; i <= e; ++i) EXPECT_EQ(got[i], want[i - s]) << i;
    }
    bool need = false;
    ASSERT_EQ(get_private_value("NODE_DNN_IS_NEED_VAD_INFO", t.m.w.node("NODE_DNN_STATESCORE"), &need), 0);
    EXPECT_TRUE(need);
  }
  // Without bounds and without no_ret_use_all the first run fails.
  dnn_world t;
  t.strategy("is_need_vad_info", "true");
  t.strategy("no_ret_use_all", "false");
  EXPECT_EQ(t.start(), -1);
  EXPECT_NE(log.text().find("decinvoke::mlp_ac_ftr::dbn_proc_mfcc can not get vad bound node in cur_item!"),
            std::string::npos);
}

TEST(MlpAcFtr, SkipModeKeepsTheParityFrames) {
  pexapi_test::test_log log;
  const struct {
    const char* what;
    int window;
    int frames;
    int parity;
    int rows;
  } cases[] = {
      // W 11: parity 1, the odd frames and the last of the final run (30, even) are kept.
      {"parity 1, last frame even", 11, 31, 1, 16},
      {"parity 1, last frame odd", 11, 30, 1, 15},
      // W 9: parity 0, the even frames only.
      {"parity 0", 9, 31, 0, 16},
      {"parity 0, last frame odd dropped", 9, 30, 0, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dnnblob::net_options o = dnn_test::standard_options();
    o.window = c.window;
    dnn_world t(o);
    t.strategy("is_skip_frame", "true");
    ASSERT_EQ(t.start(), 0) << log.text();
    EXPECT_EQ(t.node_int("NODE_SKIP_FLAG"), c.parity);
    t.add_frames(dnnblob::frames(t.r.net, c.frames, 4));
    ASSERT_EQ(t.a.final_run(0), 0) << log.text();
    EXPECT_EQ(t.rows().size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(t.a.calc_size(), c.frames);
  }
}

TEST(MlpAcFtr, BottleneckHiddenValuesAndTheVectorForm) {
  pexapi_test::test_log log;
  const std::vector<float> frames = [] {
    dnn_world probe;
    return dnnblob::frames(probe.r.net, 30, 5);
  }();
  {
    // Bottleneck: the network's outputs as they are; the text dump in the log folder.
    dnn_world t;
    t.m.make_log_folder();
    t.strategy("proc_type", "0");
    t.m.set("mlp_ac_ftr", "save_mlp", "true");
    ASSERT_EQ(t.start(), 0);
    t.add_frames(frames);
    ASSERT_EQ(t.a.final_run(0), 0);
    EXPECT_EQ(t.rows("NODE_BOTTLENECK"), direct_rows(t, frames, 0, 29, false));
    EXPECT_EQ(t.m.w.node("NODE_DNN_STATESCORE"), nullptr);
    const std::string dump = testutil::ReadText(t.m.log_file(std::to_string(t.a.instance()) + "_dbn_result.mfc"));
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 30);
  }
  {
    // The last hidden layer: H 16-bit values a frame and the record of the sections.
    dnn_world t;
    t.strategy("proc_type", "2");
    ASSERT_EQ(t.start(), 0);
    t.add_frames(frames);
    ASSERT_EQ(t.a.final_run(0), 0);
    speechproc::hidden_value_buffer* hv = nullptr;
    ASSERT_EQ(get_slot_data(static_cast<eva_data_mgr_i*>(&t.m.w.tree), t.m.w.node("NODE_DNN_HIDDENVALUE"), &hv), 0);
    ASSERT_NE(hv, nullptr);
    EXPECT_EQ(hv->data_size(), 30u * 64 * 2);
    frame_head head{};
    hv->frame_info(&head, true);
    EXPECT_EQ(frame_head_frame_bytes(head), 128);
    mlp_ns::dbn_param_pack* pack = nullptr;
    ASSERT_EQ(get_slot_data(static_cast<eva_data_mgr_i*>(&t.m.w.tree), t.m.w.node("NODE_DBN_PARAM"), &pack), 0);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->count, 1);
    EXPECT_EQ(pack->sections[0].section_max_id, 19);
    EXPECT_EQ(pack->hid2out->hidden_width, 64);
    EXPECT_EQ(pack->hid2out->one, 1);  // the batch frames
  }
  {
    // The vector form: the arrays stay in the list the node holds.
    dnn_world t;
    t.strategy("is_use_vec_buf", "true");
    ASSERT_EQ(t.start(), 0);
    t.add_frames(frames);
    ASSERT_EQ(t.a.final_run(0), 0);
    std::vector<float*>* list = nullptr;
    ASSERT_EQ(get_slot_data(static_cast<eva_data_mgr_i*>(&t.m.w.tree), t.m.w.node("NODE_DNN_STATESCORE"), &list), 0);
    ASSERT_EQ(list, &t.a.pending());
    ASSERT_EQ(list->size(), 30u);
    const auto want = direct_rows(t, frames, 0, 29);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(std::vector<float>((*list)[i], (*list)[i] + k_outputs), want[i]) << i;
  }
}

TEST(MlpAcFtr, ConfigurationAndFailures) {
  pexapi_test::test_log log;
  {
    dnn_world t;
    t.m.set("mlp_ac_ftr\\softmax", "lift_like", "0|1");
    EXPECT_EQ(t.init(), 23);
    EXPECT_NE(log.text().find("mlp_ac_ftr::get_pri_param dnn section in lift_like 0|1 isn't equal to 1"),
              std::string::npos);
    EXPECT_NE(log.text().find("mlp_ac_ftr::init get_pri_param_failed!"), std::string::npos);
  }
  {
    dnn_world t;
    t.strategy("proc_type", "3");
    EXPECT_EQ(t.start(), k_fail);
    EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::output_to_tree mlp_type_[3] is illegal!"), std::string::npos);
  }
  {
    dnn_world t;
    t.m.set("sub_module\\res", "mlp_dnn", "absent");
    EXPECT_EQ(t.start(), 1294);
    EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::load_res Cannot find res dbn_res_"), std::string::npos);
  }
  {
    // Adaptation asked without an i-vector: the run goes on unadapted.
    dnn_world t;
    t.strategy("is_ivect_adapt", "true");
    ASSERT_EQ(t.start(), 0);
    EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::calc_sc_adapt_bias current ivct_ftr_buf_ item is NULL!"),
              std::string::npos);
    EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::first_run goes on without the i-vector adaptation"),
              std::string::npos);
    const std::vector<float> frames = dnnblob::frames(t.r.net, 15, 2);
    t.add_frames(frames);
    ASSERT_EQ(t.a.final_run(0), 0);
    EXPECT_EQ(t.rows(), direct_rows(t, frames, 0, 14));
  }
  {
    // No worked MFCC node: first_run fails and says so.
    speech_test::mfcc_world m(0);
    ASSERT_EQ(m.load_cfg(), 0);
    speechproc::mlp_ac_ftr a;
    a.set_submod_data(&m.data);
    ASSERT_EQ(a.init(), 0);
    EXPECT_EQ(a.first_run(0), -1);
    EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::update_worked_data worked_mfcc_node is NULL!"), std::string::npos);
  }
}

TEST(MlpAcFtr, TheIvectorAdaptsTheBiases) {
  // Two padded blocks over a 4-value i-vector: 52 rows keeping 50, then 100 keeping 98, so that
  // the kept 148 values are the network's every bias.
  const int rows[2] = {52, 100}, kept[2] = {50, 98};
  ivect_test::data_fields f;
  f.kind = 2;
  f.aligned = 1;
  f.word2 = 2;
  std::string block;
  std::vector<std::vector<float>> m(2);
  for (int b = 0; b < 2; ++b) {
    f.tables[0][b] = rows[b];
    f.tables[1][b] = kept[b];
    f.tables[2][b] = 4;
    f.tables[3][b] = static_cast<std::int32_t>(block.size());
    for (int i = 0; i < rows[b] * 4; ++i) m[b].push_back(0.02f * static_cast<float>((i * 7 + b * 3) % 11) - 0.1f);
    block.append(reinterpret_cast<const char*>(m[b].data()), m[b].size() * 4);
  }
  sres::ivect_data_res adapt;
  ASSERT_EQ(ivect_test::load_data(adapt, f, block), 0);
  adapt.set_name("ivect_net");
  adapt.set_type(29);

  pexapi_test::test_log log;
  dnn_world t;
  t.m.add_resource("ivect_net", &adapt);
  alignas(16) static float ivec[4];
  const float raw[4] = {1.0f, 2.0f, 2.0f, 4.0f};  // length 5
  std::copy(raw, raw + 4, ivec);
  DOMElement* node = t.m.w.make_node("NODE_IVECTOR_FTR");
  put_slot_data(&t.m.w.heap, node, nullptr, ivec);
  set_ref_attr(node, "ATTR_IVECTOR_DIMSIZE", std::int32_t{4}, k_attr_kind_output, &t.m.w.heap);
  t.strategy("is_ivect_adapt", "true");
  ASSERT_EQ(t.start(), 0) << log.text();
  EXPECT_FLOAT_EQ(ivec[3], 0.8f);  // scaled to unit length in place
  EXPECT_EQ(log.text().find("goes on without the i-vector adaptation"), std::string::npos) << log.text();

  std::vector<float> bias;
  for (int b = 0; b < 2; ++b)
    for (int r = 0; r < kept[b]; ++r) {
      double s = 0.0;
      for (int c = 0; c < 4; ++c) s += static_cast<double>(m[b][r * 4 + c]) * (raw[c] / 5.0);
      bias.push_back(static_cast<float>(s));
    }
  for (std::size_t i = 0; i < bias.size(); ++i) ASSERT_NEAR(t.a.adapt_bias()[i], bias[i], 1e-6) << i;
  const std::vector<float> frames = dnnblob::frames(t.r.net, 15, 2);
  t.add_frames(frames);
  ASSERT_EQ(t.a.final_run(0), 0);
  const auto got = t.rows();
  const auto want = direct_rows(t, frames, 0, 14, true, &bias);
  const auto plain = direct_rows(t, frames, 0, 14);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_NE(got, plain);  // the bias changes the scores
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < k_outputs; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-4) << i << " " << k;

  // A block wider than the i-vector: no bias at all, the run unadapted.
  f.tables[2][0] = 8;
  sres::ivect_data_res wide;
  ASSERT_EQ(ivect_test::load_data(wide, f, block + std::string(52 * 16, '\0')), 0);
  wide.set_name("ivect_net");
  wide.set_type(29);
  dnn_world u;
  u.m.add_resource("ivect_net", &wide);
  DOMElement* n2 = u.m.w.make_node("NODE_IVECTOR_FTR");
  put_slot_data(&u.m.w.heap, n2, nullptr, ivec);
  set_ref_attr(n2, "ATTR_IVECTOR_DIMSIZE", std::int32_t{4}, k_attr_kind_output, &u.m.w.heap);
  u.strategy("is_ivect_adapt", "true");
  ASSERT_EQ(u.start(), 0);
  EXPECT_EQ(u.a.adapt_bias(), nullptr);
  EXPECT_NE(log.text().find("more columns than the i-vector"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::first_run goes on without the i-vector adaptation"),
            std::string::npos);
  u.add_frames(frames);
  ASSERT_EQ(u.a.final_run(0), 0);
  EXPECT_EQ(u.rows(), plain);
}

}  // namespace
