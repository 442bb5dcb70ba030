// The sub-module base: what ready binds for each decode type and switch, its failures and log
// lines; the two file loaders of the debug folder; split_names.
#include "engine/decode/decinvoke/sub_module_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/vad_endpoint.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/framework/srconf.h"
#include "tests/engine/speech/frontend/testutil/run_mfcc.h"
#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

using decinvoke_test::world;
// The code these tests expect for a missing node, record or item: the top bit alone, which as an
// int is -2147483648. The loaders and a feature node without content give 2055 instead, so the two
// kinds of failure stay apart.
constexpr int k_fail = static_cast<int>(0x80000000u);

// The base under test with the record and world it works on. Members are destroyed in reverse
// order, so the module goes before the record it points to, and the record before the world its
// references come from. Keep this order.
struct bound {
  world w;
  decinvoke::submod_data d;
  decinvoke::sub_module_base m{"on_1st_fa"};
  // A failed ASSERT here leaves only this function, so the calling test goes on with a module that
  // has no record. The table test writes its switches into the world before calling this.
  void start() {
    ASSERT_EQ(w.load(), 0);
    d.set_refs(w.refs());
    m.set_submod_data(&d);
  }
};

// Each row gets a fresh world: its switches are set, the module is started, the row's nodes are
// hung, and ready runs once. Rows that add a node step by step show which missing node stops the
// binding and which one may be absent.
TEST(DecinvokeSubModuleBase, ReadyBindsWhatTheDecodeTypeAsks) {
  using setup = std::function<void(world&)>;
  auto mfcc = [](world& w) { w.put_features("NODE_WORKED_MFCC", 5); };
  auto result = [](world& w) { w.make_node("NODE_RESULT"); };
  // The capture is by value, so every row that builds on this setup carries its own copy of the
  // two smaller ones.
  auto both = [=](world& w) { mfcc(w), result(w); };
  struct row {
    const char* what;
    const char* decode_type;
    const char* vec_buf;
    const char* dbn_skip;
    const char* need_vad;
    setup nodes;
    int rc;
    const char* line;  // logged text (null: no "is NULL" line at all)
  } rows[] = {
      {"type 1: features and result", "1", "false", "false", "false", both, 0, nullptr},
      {"type 0 binds no neural node", "0", "false", "false", "false", both, 0, nullptr},
      {"no feature node", "1", "false", "false", "false", result, k_fail, "ready mfcc_inst is NULL!"},
      {"feature node without content", "1", "false", "false", "false",
       [](world& w) { w.make_node("NODE_WORKED_MFCC"), w.make_node("NODE_RESULT"); }, 2055, nullptr},
      {"no result node", "1", "false", "false", "false", mfcc, k_fail, nullptr},
      {"type 2 without scores", "2", "false", "false", "false", both, k_fail, "ready dbn_inst is NULL!"},
      {"type 2 without the frame count", "2", "false", "false", "false",
       [=](world& w) { both(w), w.put_features("NODE_DNN_STATESCORE", 3, 4, 1); }, k_fail,
       "ready buf_size_node is NULL!"},
      {"type 2 scores and frame count", "2", "false", "false", "false",
       [=](world& w) { both(w), w.put_features("NODE_DNN_STATESCORE", 3, 4, 1), w.put_list("NODE_DNN_CALCU_SIZE"); }, 0,
       nullptr},
      {"type 2 vector form without the delay", "2", "true", "false", "false",
       [=](world& w) { both(w), w.put_list("NODE_DNN_STATESCORE"), w.put_list("NODE_DNN_CALCU_SIZE"); }, 0, nullptr},
      {"type 2 vector form, skipping, no flags", "2", "true", "true", "false",
       [=](world& w) { both(w), w.put_list("NODE_DNN_STATESCORE"), w.put_list("NODE_DNN_CALCU_SIZE"); }, k_fail,
       "ready skip_flag_node is NULL!"},
      {"type 3 without hidden values", "3", "false", "false", "false", both, k_fail, "ready dbn_inst is NULL!"},
      {"type 3 without parameters", "3", "false", "false", "false",
       [=](world& w) { both(w), w.put_features("NODE_DNN_HIDDENVALUE", 3, 4, 1); }, k_fail,
       "ready parm_inst is NULL!"},
      {"type 3 needs no frame count", "3", "false", "false", "false",
       [=](world& w) { both(w), w.put_features("NODE_DNN_HIDDENVALUE", 3, 4, 1), w.put_list("NODE_DBN_PARAM"); }, 0,
       nullptr},
      {"VAD bounds asked, none there", "1", "false", "false", "true", both, k_fail, nullptr},
      {"VAD bounds asked and there", "1", "false", "false", "true",
       [=](world& w) {
         both(w);
         // The endpoint comes from the world's own heap and is left at its initial values; the row
         // only needs a node with content, not real bounds.
         vad_ns::vad_endpoint* v = nullptr;
         alloc_pooled(&w.heap, &v);
         put_slot_data(&w.heap, w.make_node("NODE_WORKED_VAD_BOUND"), &w.tree, v);
       },
       0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    bound b;
    b.w.set("sub_module\\strategy", "decode_type", r.decode_type);
    b.w.set("sub_module\\strategy", "is_use_vec_buf", r.vec_buf);
    b.w.set("sub_module\\strategy", "is_dbn_skip", r.dbn_skip);
    b.w.set("sub_module\\strategy", "is_need_vad_info", r.need_vad);
    b.start();
    r.nodes(b.w);
    // The record's own address serves as a handy non-null value. The check after ready then proves
    // that the field was cleared, in the failing rows too.
    b.d.segment_map = &b.d;  // ready forgets it
    EXPECT_EQ(b.m.ready(), r.rc);
    const std::string text = log.text();
    // A row without a text also demands that no such line was logged. This covers failures that
    // stay silent on this point: the feature node without content, the missing result node and the
    // missing VAD bounds.
    if (r.line)
      EXPECT_NE(text.find(std::string("decinvoke::sub_module_base::") + r.line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("is NULL"), std::string::npos) << text;
    EXPECT_NE(text.find("decinvoke::sub_module_base::ready | enter."), std::string::npos);
    EXPECT_NE(text.find("decinvoke::sub_module_base::ready | leave."), std::string::npos);
    EXPECT_EQ(b.d.segment_map, nullptr);
    // Checked before the failing rows drop out, so ready must have stored the decode type even
    // when a node it needs is missing.
    EXPECT_EQ(b.d.dnn_type, std::atoi(r.decode_type));
    EXPECT_EQ(b.m.feature_node_name(), "NODE_WORKED_MFCC");
    // What a failed ready has bound up to that point is left open; the pointers below are checked
    // only after success.
    if (r.rc != 0) continue;
    EXPECT_NE(b.d.mfcc_buf_, nullptr);
    EXPECT_EQ(b.m.result_node(), b.w.node("NODE_RESULT"));
    EXPECT_EQ(b.d.paper_tree, nullptr);
    // The first character is enough to tell the table's values apart: "0" to "3", and "true" from
    // "false".
    const bool type2 = r.decode_type[0] == '2', vec = r.vec_buf[0] == 't';
    EXPECT_EQ(b.d.dbn_score_buf_ != nullptr, type2 && !vec);
    EXPECT_EQ(b.d.dbn_score_ite_ != nullptr, type2 && !vec);
    EXPECT_EQ(b.d.vec_score_buf != nullptr, type2 && vec);
    EXPECT_EQ(b.d.calc_size != nullptr, type2);
    // No row hangs a delay node, and the vector form still returns 0, so the delay is optional and
    // stays null.
    EXPECT_EQ(b.d.rnn_delay, nullptr);
    EXPECT_EQ(b.d.hidden_value_buf != nullptr, r.decode_type[0] == '3');
    EXPECT_EQ(b.d.dbn_param != nullptr, r.decode_type[0] == '3');
    EXPECT_EQ(b.d.vad_bound != nullptr, r.need_vad[0] == 't');
  }
}

TEST(DecinvokeSubModuleBase, ThePaperTreeIsBoundWhenTheItemHasOne) {
  bound b;
  b.start();
  b.w.put_features("NODE_WORKED_MFCC", 2);
  b.w.make_node("NODE_RESULT");
  DOMElement* paper = b.w.make_node("NODE_PAPER");
  // The same module is asked twice. The first refusal must not stick: once the tree is on the
  // node, the second call succeeds without a new start.
  EXPECT_EQ(b.m.ready(), k_fail);  // a paper node without its tree
  paper_info_mgr* tree = b.w.make_tree(true, true, "read_sentence");
  b.w.tree.set_paper_info(paper, tree);
  EXPECT_EQ(b.m.ready(), 0);
  EXPECT_EQ(b.d.paper_tree, tree);
}

TEST(DecinvokeSubModuleBase, WithoutRecordOrItemNothingBinds) {
  pexapi_test::test_log log;
  decinvoke::sub_module_base bare;
  EXPECT_STREQ(bare.name(), "");
  EXPECT_EQ(bare.ready(), k_fail);
  bound b;
  b.start();
  eva_data_mgr empty;
  // The record now points to a data manager that holds no item, which separates this case from the
  // bare module above, where there is no record at all.
  b.d.this_eva_data = &empty;
  EXPECT_EQ(b.m.ready(), k_fail);
  EXPECT_NE(log.text().find("decinvoke::sub_module_base::ready current eval item is NULL!"), std::string::npos);
  EXPECT_EQ(b.m.fini(), 0);
  EXPECT_EQ(b.m.data(), nullptr);
}

TEST(DecinvokeSubModuleBase, SplitNames) {
  struct row {
    const char* text;
    std::vector<std::string> names;
  } rows[] = {
      {"a|b", {"a", "b"}},
      {" a \t| |b|", {"a", "b"}},
      {"", {}},
      {"||", {}},
  };
  decinvoke::sub_module_base m;
  for (const row& r : rows) {
    // The list starts with an entry to show that names are appended and nothing is cleared. Text "
    // a \t| |b|" splits into " a \t", " ", "b" and an empty piece; blanks are trimmed and empty
    // pieces dropped, leaving a and b. Text without names still returns 0.
    std::vector<std::string> names = {"kept"};
    EXPECT_EQ(m.split_names(r.text, &names), 0);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), r.names.begin(), r.names.end());
    EXPECT_EQ(names, expected) << r.text;
  }
}

// The engine home in a scratch folder with a debug folder, for the loaders.
struct debug_home {
  testutil::ScratchDir dir{"/tmp/vek-decinvoke-XXXXXX"};
  // Read by the member initialiser, before the constructor's body replaces the home. The
  // configuration is one shared instance, so without the restore in the destructor later tests
  // would run with this scratch home.
  std::string old_home = cfg::srconf::instance().home();
  debug_home() {
    std::filesystem::create_directories(dir / "debug");
    cfg::srconf::instance().set_home(dir.path().c_str());
  }
  ~debug_home() { cfg::srconf::instance().set_home(old_home.c_str()); }
  std::string file(const char* name) { return dir / ("debug/" + std::string(name)); }
};

// Highest byte first, whatever the host's order: 100000 is 0x000186A0 and goes out as 00 01 86 A0.
void put_be32(std::string* out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>(v >> s));
}

// An HTK parameter file of the frames (big-endian, 12-byte head).
void write_htk(const std::string& path, const std::vector<std::vector<float>>& frames) {
  std::string bytes;
  const std::uint32_t width = frames.empty() ? 0 : static_cast<std::uint32_t>(frames[0].size());
  put_be32(&bytes, static_cast<std::uint32_t>(frames.size()));
  put_be32(&bytes, 100000);
  // The head holds the frame's size in bytes, not its count of values, as two bytes: 39 floats
  // make 156, written 00 9C.
  bytes.push_back(static_cast<char>((width * 4) >> 8));
  bytes.push_back(static_cast<char>(width * 4));
  bytes.push_back(0x2B);
  bytes.push_back(0x06);
  for (const auto& f : frames)
    for (float v : f) {
      std::uint32_t u;
      // The float's bits are copied, not its value converted, so 1.0 becomes 3F800000 and is then
      // written big-endian like the head.
      std::memcpy(&u, &v, 4);
      put_be32(&bytes, u);
    }
  testutil::WriteText(path, bytes);
}

// Reads a buffer from its start into plain vectors, for a frame size of width floats. Each frame
// is copied before the reader advances, so the last one is kept even when advancing past it fails.
std::vector<std::vector<float>> frames_of(feature_buffer<float>* b, int width) {
  std::vector<std::vector<float>> out;
  auto* r = b->open_reader(static_cast<std::uint32_t>(width * 4), static_cast<std::uint32_t>(width * 4), "test");
  while (r && r->fetch() == 0) {
    out.emplace_back(r->frame(), r->frame() + width);
    if (r->advance() != 0) break;
  }
  b->close_reader(&r);
  return out;
}

TEST(DecinvokeSubModuleBase, TheFeatureLoaderReadsHtkFramesOfTheFrontEnd) {
  debug_home home;
  const auto samples = speech_test::read_wav(speech_test::fixture_path("en-us_hello_r150.wav"));
  ASSERT_FALSE(samples.empty());
  const auto frames = speech_test::run_mfcc(speech_test::shipped_cfg(), samples).mfcc.frames;
  ASSERT_GT(frames.size(), 10u);
  ASSERT_EQ(frames[0].size(), 39u);
  write_htk(home.file("offline_vad_cmn.mfc"), frames);
  bound b;
  b.start();
  EXPECT_EQ(b.m.alloc_mfcc_buffer(&b.d), 0);  // the node's name from the configuration
  ASSERT_NE(b.d.mfcc_buf_, nullptr);
  feature_buffer<float>* on_node = nullptr;
  ASSERT_EQ(get_slot_data(&b.w.tree, b.w.node("NODE_WORKED_MFCC"), &on_node), 0);
  EXPECT_EQ(on_node, b.d.mfcc_buf_);
  // Exact equality is meant: the values only change byte order on their way through the file, so
  // no rounding may appear.
  EXPECT_EQ(frames_of(on_node, 39), frames);
  EXPECT_TRUE(std::filesystem::exists(home.file("offline_mfccfeature_test.mfc")));
}

TEST(DecinvokeSubModuleBase, TheFeatureLoaderRefusesBadFiles) {
  struct row {
    const char* what;
    std::function<void(const std::string&)> write;
  } rows[] = {
      {"missing", [](const std::string&) {}},
      {"empty", [](const std::string& p) { testutil::WriteText(p, ""); }},
      {"head only", [](const std::string& p) { testutil::WriteText(p, std::string(12, '\0')); }},
      {"part of a frame", [](const std::string& p) { testutil::WriteText(p, std::string(12 + 39 * 4 + 8, '\0')); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    debug_home home;
    pexapi_test::test_log log;
    r.write(home.file("offline_vad_cmn.mfc"));
    bound b;
    b.start();
    // The result is ignored, as no node has been hung yet; the loader must refuse the file after a
    // ready call as well, while the test above calls it without one.
    b.m.ready();
    EXPECT_EQ(b.m.alloc_mfcc_buffer(&b.d), 2055);
    EXPECT_EQ(b.d.mfcc_buf_, nullptr);
    // A refused file must leave neither a buffer in the record nor an empty node on the item. The
    // last row's file holds one whole frame of 156 bytes and 8 bytes of a second, and is refused
    // as a whole.
    EXPECT_EQ(b.w.node("NODE_WORKED_MFCC"), nullptr);
    EXPECT_NE(log.text().find("offline_vad_cmn.mfc"), std::string::npos);
  }
}

TEST(DecinvokeSubModuleBase, TheScoreLoaderRescalesAndAppendsTheMaximum) {
  debug_home home;
  constexpr int frames = 3072, scores = 3972;
  // Quarter steps from 0 to 25, all exact in a float. Frame 0, score 1 is 13 / 4 = 3.25, which the
  // loader turns into 3.25 * 1.2 - 36 = -32.1.
  auto value = [](int f, int i) { return static_cast<float>((f * 7 + i * 13) % 101) / 4.0f; };
  {
    std::string bytes(12, '\0');
    std::vector<float> all(static_cast<std::size_t>(frames) * scores);
    for (int f = 0; f < frames; ++f)
      for (int i = 0; i < scores; ++i) all[static_cast<std::size_t>(f) * scores + i] = value(f, i);
    // Unlike the HTK file, the floats go out in the host's own byte order, after a head of 12
    // bytes. With 3072 frames of 3972 scores the file has 48,807,948 bytes.
    bytes.append(reinterpret_cast<const char*>(all.data()), all.size() * sizeof(float));
    testutil::WriteText(home.file("feature_dbn.mlp"), bytes);
  }
  bound b;
  b.start();
  ASSERT_EQ(b.m.alloc_dbn_score_buffer(&b.d), 0);
  ASSERT_NE(b.d.dbn_score_buf_, nullptr);
  feature_buffer<float>* on_node = nullptr;
  ASSERT_EQ(get_slot_data(&b.w.tree, b.w.node("NODE_DNN_STATESCORE"), &on_node), 0);
  EXPECT_EQ(on_node, b.d.dbn_score_buf_);
  // Each frame is one float wider than in the file, the last being the frame's maximum after
  // rescaling.
  const auto rows = frames_of(on_node, scores + 1);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(frames));
  for (int f : {0, 1, 1500, frames - 1}) {
    SCOPED_TRACE(f);
    // Starts below any rescaled score, since the lowest is 0 * 1.2 - 36 = -36. Each frame takes in
    // all 101 steps of the pattern, so the maximum comes to 25 * 1.2 - 36 = -6.
    float best = -32768.0f;
    for (int i = 0; i < scores; ++i) {
      const float expected = value(f, i) * 1.2f - 36.0f;
      ASSERT_FLOAT_EQ(rows[f][i], expected) << i;
      best = std::max(best, expected);
    }
    EXPECT_FLOAT_EQ(rows[f][scores], best);
  }
  EXPECT_TRUE(std::filesystem::exists(home.file("feature_test.mfc")));
  // A second call keeps what is there.
  feature_buffer<float>* first = b.d.dbn_score_buf_;
  EXPECT_EQ(b.m.alloc_dbn_score_buffer(&b.d), 0);
  EXPECT_EQ(b.d.dbn_score_buf_, first);
}

TEST(DecinvokeSubModuleBase, TheScoreLoaderRefusesAShortFile) {
  debug_home home;
  pexapi_test::test_log log;
  // One frame (15,888 bytes) less than the loader wants. The 3071 whole frames present are not
  // taken as a shorter recording.
  testutil::WriteText(home.file("feature_dbn.mlp"), std::string(12 + 3071 * 3972 * 4, '\0'));
  bound b;
  b.start();
  EXPECT_EQ(b.m.alloc_dbn_score_buffer(&b.d), 2055);
  EXPECT_EQ(b.d.dbn_score_buf_, nullptr);
  EXPECT_EQ(b.w.node("NODE_DNN_STATESCORE"), nullptr);
  EXPECT_NE(log.text().find("feature_dbn.mlp"), std::string::npos);
}

}  // namespace
