// The i-vector sub-module on an evaluation tree with small models in package "en": which frames
// it takes (VAD bounds of the item or of its sheets, phone borders of the items' papers), the
// published node, its dimension and text, and its refusals.
#include "engine/speech/submodules/ivect_extract.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/ivector/testutil/ivect_models.h"
#include "engine/speech/submodules/submod_factory.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "engine/speech/submodules/tree_routines.h"

namespace {

using segs = std::vector<vad_ns::vad_endpoint::segment>;

// 39-value frames whose values tell the frame apart: frame t, value i = t + i / 100.
std::vector<float> numbered_frames(int count) {
  // Value i of frame t is 0.1 t + 0.01 i, so frame 12 holds 1.23 at index 3. Single values recur
  // (0.1 is index 10 of frame 0 and index 0 of frame 1), so frames are told apart by comparing
  // whole rows.
  std::vector<float> f;
  for (int t = 0; t < count; ++t)
    for (int i = 0; i < 39; ++i) f.push_back(0.1f * t + 0.01f * i);
  return f;
}

// Builds the models, registers them as resources and offers helpers to hang inputs in the tree and
// read results back. The extractor x is declared last so that it is destroyed before the resources
// and the tree it works on.
struct ivect_world {
  speech_test::mfcc_world m{0};
  ivect_test::ubm_model model;
  sres::hmm_res ubm;
  sres::ivect_data_res mat;
  speechproc::ivect_extract x;

  // The resources are loaded from the model here, so a test that wants special values must edit
  // its model before constructing the world. The model is kept because direct() needs its i-vector
  // size.
  explicit ivect_world(ivect_test::ubm_model mdl = ivect_test::random_model(4, 39, 40, 3)) : model(std::move(mdl)) {
    EXPECT_EQ(ivect_test::load_ubm(ubm, model), 0);
    EXPECT_EQ(ivect_test::load_matrix(mat, model), 0);
    ubm.set_name("ivect_ubm");
    ubm.set_type(1);
    mat.set_name("ivect_mat");
    mat.set_type(29);
    m.add_resource("ivect_ubm", &ubm);
    m.add_resource("ivect_mat", &mat);
  }
  // An MFCC buffer of the tree's pools with these frames under the node at path.
  mfcc_buffer* mfcc(const std::string& path, const std::vector<float>& frames) {
    mfcc_buffer* b = nullptr;
    alloc_custom_type(&m.w.heap, &b);
    // The buffer is hung as its base type feature_buffer<float>, not as mfcc_buffer. The frames
    // are appended afterwards through the same pointer, so the node must refer to this very
    // buffer.
    put_slot_data(&m.w.heap, m.w.make_node(path.c_str()), nullptr, static_cast<feature_buffer<float>*>(b));
    speechproc::append_frames(b, frames);
    return b;
  }
  // Segments are half-open: {10, 20} covers frames 10 to 19.
  vad_ns::vad_endpoint* bounds(const std::string& path, segs s) {
    vad_ns::vad_endpoint* b = nullptr;
    speechproc::alloc_custom_type(&m.w.heap, &b);
    b->segments = std::move(s);
    put_slot_data(&m.w.heap, m.w.make_node(path.c_str()), nullptr, b);
    return b;
  }
  void sheet(const std::string& name) {
    // The output flow flag is what makes a node a sheet. A node made with make_node alone is
    // passed over.
    set_ref_attr(m.w.make_node(name.c_str()), "ATTR_FLOW_FLAG", true, k_attr_kind_output, &m.w.heap);
  }
  // Only the code of first_run() is returned, because that is where missing or refused resources
  // show up; load_cfg() and init() are expected to succeed in every test.
  int start() {
    EXPECT_EQ(m.load_cfg(), 0);
    x.set_submod_data(&m.data);
    EXPECT_EQ(x.init(), 0);
    return x.first_run(0);
  }
  // Returns null when the parent has no i-vector node, which the tests use to prove that nothing
  // was published there.
  float* published(DOMElement* parent) {
    DOMElement* n = m.w.tree.find_by_path("NODE_IVECTOR_FTR", parent);
    float* v = nullptr;
    if (n) get_slot_data(static_cast<eva_data_mgr_i*>(&m.w.tree), n, &v);
    return v;
  }
  std::int32_t dim_of(DOMElement* parent) {
    DOMElement* n = m.w.tree.find_by_path("NODE_IVECTOR_FTR", parent);
    // -1 cannot be a real dimension, so a missing node does not pass for one.
    std::int32_t d = -1;
    if (n) get_ref_attr(static_cast<eva_data_mgr_i*>(&m.w.tree), n, "ATTR_IVECTOR_DIMSIZE", &d, nullptr);
    return d;
  }
  std::string text_of(DOMElement* parent) {
    DOMElement* n = m.w.tree.find_by_path("NODE_IVECTOR_FTR", parent);
    // A missing node and a node without text both give an empty string, so a test for missing text
    // should also check that the node exists.
    std::string t;
    if (n) get_private_attr_text("ivector_ftr", n, &t);
    return t;
  }
  // The extractor run directly on the given rows (40 floats each).
  std::vector<float> direct(const std::vector<float>& rows) {
    // A fresh extractor over the same two resources serves as the reference. Comparing with it
    // proves which frames were taken and in what order, not that the arithmetic is right;
    // TheTextOfKnownValues checks the numbers.
    ivect_ns::ivector iv;
    EXPECT_EQ(iv.loadRes(&ubm, &mat), 0);
    std::vector<float> out(model.ivec, 0.0f);
    EXPECT_EQ(iv.extract(rows.data(), 40, static_cast<int>(rows.size() / 40), out.data()), 0);
    return out;
  }
};

// Frames [b, e) of 39-value frames as 40-value rows.
std::vector<float> rows_of(const std::vector<float>& frames, std::initializer_list<std::pair<int, int>> ranges) {
  // Ranges are joined in the order given with no gap between them, and each row gets a zero as its
  // 40th value. {10, 20} and {30, 35} give 15 rows, or 600 floats.
  std::vector<float> r;
  for (const auto& [b, e] : ranges)
    for (int t = b; t < e; ++t) {
      r.insert(r.end(), frames.begin() + t * 39, frames.begin() + (t + 1) * 39);
      r.push_back(0.0f);
    }
  return r;
}

TEST(IvectExtract, FramesInsideTheItemsBounds) {
  ivect_world t;
  const auto frames = numbered_frames(50);
  t.mfcc("NODE_WORKED_MFCC", frames);
  t.bounds("NODE_WORKED_VAD_BOUND", {{10, 20}, {30, 35}});
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.x.ivect_dim(), 3);
  EXPECT_EQ(t.x.padded_dim(), 40);
  DOMElement* item = t.m.w.item();
  // The node refers to the sub-module's own buffer and is published by the first run. The final
  // run then fills that buffer, so the values read through the node below need no second
  // publishing.
  EXPECT_EQ(t.published(item), t.x.ivector_buffer());
  EXPECT_EQ(t.dim_of(item), 3);
  ASSERT_EQ(t.x.final_run(0), 0);
  // 10 frames from the first segment and 5 from the second. This is an ASSERT because the next
  // lines read 15 rows of 40 floats from the matrix.
  ASSERT_EQ(t.x.frame_count(), 15);
  const std::vector<float> want_rows = rows_of(frames, {{10, 20}, {30, 35}});
  EXPECT_EQ(std::vector<float>(t.x.frame_matrix(), t.x.frame_matrix() + 15 * 40), want_rows);
  const std::vector<float> got(t.published(item), t.published(item) + 3);
  EXPECT_EQ(got, t.direct(want_rows));
  EXPECT_EQ(t.text_of(item), "");  // no text unless asked for
}

TEST(IvectExtract, SheetsShareOneIvector) {
  ivect_world t;
  const auto frames = numbered_frames(40);
  t.sheet("sheet_a");
  t.sheet("sheet_b");
  t.m.w.make_node("other");  // no flow flag: not a sheet
  t.mfcc("sheet_a\\NODE_WORKED_MFCC", frames);
  t.mfcc("sheet_b\\NODE_WORKED_MFCC", frames);
  t.mfcc("other\\NODE_WORKED_MFCC", frames);
  t.bounds("sheet_a\\NODE_WORKED_VAD_BOUND", {{0, 5}});
  t.bounds("sheet_b\\NODE_WORKED_VAD_BOUND", {{20, 28}});
  // These bounds cover all 40 frames, so taking this node by mistake would give 53 rows instead of
  // 13.
  t.bounds("other\\NODE_WORKED_VAD_BOUND", {{0, 40}});
  t.m.set("flow_msg", "is_output_str", "true");
  ASSERT_EQ(t.start(), 0);
  ASSERT_EQ(t.x.final_run(0), 0);
  EXPECT_EQ(t.x.frame_count(), 13);
  DOMElement* a = t.m.w.node("sheet_a");
  DOMElement* b = t.m.w.node("sheet_b");
  EXPECT_EQ(t.published(a), t.x.ivector_buffer());
  EXPECT_EQ(t.published(b), t.x.ivector_buffer());
  EXPECT_EQ(t.published(t.m.w.node("other")), nullptr);
  // Once there are sheets, the result hangs under them and not under the item itself.
  EXPECT_EQ(t.published(t.m.w.item()), nullptr);
  const std::vector<float> got(t.x.ivector_buffer(), t.x.ivector_buffer() + 3);
  EXPECT_EQ(got, t.direct(rows_of(frames, {{0, 5}, {20, 28}})));
  EXPECT_FALSE(t.text_of(a).empty());
  EXPECT_EQ(t.text_of(a), t.text_of(b));
}

TEST(IvectExtract, TheTextOfKnownValues) {
  // One Gaussian at zero with unit variances and T the first three unit directions: one frame d
  // gives w = d / 2 in the first three values.
  ivect_test::ubm_model m = ivect_test::random_model(1, 39, 40, 3);
  m.mean[0].assign(39, 0.0f);
  m.var[0].assign(39, 1.0f);
  // With a single Gaussian of weight 1 the frame counts fully for it. The precision is then the
  // identity plus the identity, which halves the frame: 1, -2, 4 become 0.5, -1, 2.
  m.weight[0] = 1.0f;
  std::fill(m.t.begin(), m.t.end(), 0.0f);
  // T is stored by rows of 3, so the ones land at indices 0, 4 and 8. The other 36 rows stay zero,
  // and values 3 to 38 of a frame have no effect.
  for (int h = 0; h < 3; ++h) m.t[h * 3 + h] = 1.0f;
  ivect_world t(m);
  std::vector<float> frame(39, 0.0f);
  frame[0] = 1.0f;
  frame[1] = -2.0f;
  frame[2] = 4.0f;
  t.mfcc("NODE_WORKED_MFCC", frame);
  t.bounds("NODE_WORKED_VAD_BOUND", {{0, 1}});
  t.m.set("flow_msg", "is_output_str", "true");
  ASSERT_EQ(t.start(), 0);
  ASSERT_EQ(t.x.final_run(0), 0);
  EXPECT_EQ(t.text_of(t.m.w.item()), "0.500000\t-1.000000\t2.000000");
}

TEST(IvectExtract, BoundsWithoutFrames) {
  struct row {
    const char* what;
    segs bounds;
    int rows;
    const char* line;
  };
  // In the second row 5 to 7 lie inside the 20 frames, and of 18 to 25 only 18 and 19 do, which
  // leaves 5 rows. In both cases the run succeeds and only logs a line.
  const row rows[] = {
      {"empty bounds", {{10, 10}, {12, 12}}, 0,
       "speechproc::ivect_extract::select_mfcc_from_item can not get vad info in whole item!"},
      {"bound past the buffer", {{5, 8}, {18, 26}}, 5, "frames outside the MFCC buffer are left out (5 rows kept)"},
  };
  for (const row& r : rows) {
    ivect_world t;
    pexapi_test::test_log log;
    t.mfcc("NODE_WORKED_MFCC", numbered_frames(20));
    t.bounds("NODE_WORKED_VAD_BOUND", r.bounds);
    ASSERT_EQ(t.start(), 0) << r.what;
    ASSERT_EQ(t.x.final_run(0), 0) << r.what;
    EXPECT_EQ(t.x.frame_count(), r.rows) << r.what;
    EXPECT_NE(log.text().find(r.line), std::string::npos) << r.what << log.text();
    if (r.rows == 0) {
      // Without any rows the final run still returns 0, and the published vector is all zeros.
      EXPECT_EQ(std::vector<float>(t.x.ivector_buffer(), t.x.ivector_buffer() + 3), std::vector<float>(3, 0.0f));
    }
  }
}

TEST(IvectExtract, PhoneBordersOfTheItemsPapers) {
  ivect_world t;
  const auto frames = numbered_frames(30);
  const char* items[] = {"eval\\item", "eval\\i1", "eval\\i2", "eval\\i3", "eval\\i4"};
  // Item 0 is the one the sub-module runs on and publishes under; items 1 to 4 only supply frames
  // and phones.
  ASSERT_EQ(t.m.w.tree.set_items(items, 5), 0);
  // Item 1: phones [2, 5) and [7, 9) in rsp_paper; item 2: no paper of either name (skipped);
  // item 3: [20, 22) in rec_paper; item 4 has no NODE_PAPER, so the walk ends before it.
  struct item_setup {
    const char* paper;
    std::vector<std::pair<int, int>> phones;
    bool has_task = true;
  };
  const item_setup setups[] = {{"rsp_paper", {{2, 5}, {7, 9}}}, {nullptr, {}}, {"rec_paper", {{20, 22}}},
                               {"rsp_paper", {{0, 30}}, false}};
  for (int i = 1; i <= 4; ++i) {
    // The paths used below name no item, so they resolve under the selected one. Selecting must
    // come before anything is made.
    ASSERT_EQ(t.m.w.tree.select_item(i), 0);
    const item_setup& s = setups[i - 1];
    if (s.has_task) t.m.w.make_node("NODE_PAPER");
    t.mfcc("NODE_WORKED_MFCC", frames);
    // Item 2 still has NODE_PAPER and frames, so it is skipped with a log line and the walk goes
    // on to item 3.
    if (!s.paper) continue;
    paper_info_mgr* tree = t.m.w.hang_tree(s.paper);
    DOMElement* word = tree->create_child(tree->get_root(), -1, "word", 1, 1, 1);
    for (const auto& [b, e] : s.phones) {
      DOMElement* p = tree->create_child(word, -1, "phone", 1, 1, 1);
      // Every phone here is a silence, and its frames are taken all the same: the borders decide,
      // not the phone's name.
      put_heap_string(&t.m.w.heap, "sil", p, "content", 0x101);
      put_heap_value(&t.m.w.heap, "beg_pos", p, b, 0x101);
      put_heap_value(&t.m.w.heap, "end_pos", p, e, 0x101);
    }
  }
  // Back to item 0 before the start, since the first run publishes under the selected item.
  ASSERT_EQ(t.m.w.tree.select_item(0), 0);
  t.m.set("ivect_extract", "ivct_border_type", "1");
  pexapi_test::test_log log;
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.x.border_type(), 1);
  EXPECT_NE(t.published(t.m.w.item()), nullptr);
  ASSERT_EQ(t.x.final_run(0), 0);
  // 3 + 2 + 2 rows. Had the walk gone past the missing NODE_PAPER, the 30 frames of item 4 would
  // have made it 37.
  ASSERT_EQ(t.x.frame_count(), 7);
  EXPECT_NE(log.text().find("mlp_ac_ftr::update_worked_data there is not rec_paper in this item2!"), std::string::npos);
  const std::vector<float> want_rows = rows_of(frames, {{2, 5}, {7, 9}, {20, 22}});
  EXPECT_EQ(std::vector<float>(t.x.frame_matrix(), t.x.frame_matrix() + 7 * 40), want_rows);
}

TEST(IvectExtract, UnsupportedBorderTypeAndMissingResources) {
  {
    ivect_world t;
    t.mfcc("NODE_WORKED_MFCC", numbered_frames(10));
    t.bounds("NODE_WORKED_VAD_BOUND", {{0, 10}});
    t.m.set("ivect_extract", "ivct_border_type", "2");
    pexapi_test::test_log log;
    // The unsupported type passes the first run, which still publishes the node; only the final
    // run refuses it.
    ASSERT_EQ(t.start(), 0);
    ASSERT_NE(t.published(t.m.w.item()), nullptr);
    float* buf = t.published(t.m.w.item());
    // A marker value, to show that the refused run leaves the published buffer untouched.
    buf[0] = 42.0f;
    EXPECT_EQ(t.x.final_run(0), -1);
    EXPECT_EQ(buf[0], 42.0f);
    EXPECT_NE(log.text().find("speechproc::ivect_extract::update_worked_data unsupport type to get ivector border!"),
              std::string::npos);
  }
  for (const char* key : {"ivect_ubm_res", "ivect_mat_res"}) {
    ivect_world t;
    pexapi_test::test_log log;
    t.m.set("sub_module\\res", key, "missing");
    EXPECT_EQ(t.start(), 1294) << key;
    // Index 6 is the first letter after "ivect_", 'u' or 'm'. The logged names are spelled "ivct",
    // unlike the configuration keys, and must match the log exactly.
    const std::string line = std::string("speechproc::ivect_extract::load_res Cannot find res ") +
                             (key[6] == 'u' ? "ivct_ubm_res_" : "ivct_mat_res_");
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
  }
  // A matrix resource the extractor refuses fails the first run.
  ivect_world t;
  ivect_test::data_fields f = ivect_test::fields_of(t.model);
  f.kind = 2;
  // Loads over the matrix object already registered, so the lookup succeeds and the extractor does
  // the refusing. That gives -1, where a resource not found gives 1294.
  ASSERT_EQ(ivect_test::load_data(t.mat, f, ivect_test::matrix_block(t.model)), 0);
  EXPECT_EQ(t.start(), -1);
}

TEST(IvectExtract, AfterClearTheNextRecordingWorks) {
  ivect_world t;
  t.mfcc("NODE_WORKED_MFCC", numbered_frames(30));
  t.bounds("NODE_WORKED_VAD_BOUND", {{0, 30}});
  ASSERT_EQ(t.start(), 0);
  ASSERT_EQ(t.x.final_run(0), 0);
  // Copied out before clear(), because the buffer belongs to the sub-module.
  const std::vector<float> first(t.x.ivector_buffer(), t.x.ivector_buffer() + 3);
  ASSERT_EQ(t.x.clear(), 0);
  EXPECT_EQ(t.x.extractor(), nullptr);
  // No second init() is needed: the first run builds the extractor again after clear() dropped it.
  // The tree still holds the same frames and bounds, so the result must be identical.
  ASSERT_EQ(t.x.first_run(0), 0);
  ASSERT_EQ(t.x.final_run(0), 0);
  EXPECT_EQ(std::vector<float>(t.x.ivector_buffer(), t.x.ivector_buffer() + 3), first);
  EXPECT_EQ(t.x.fini(), 0);
}

TEST(IvectExtract, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("ivect_extract");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::ivect_extract*>(m), nullptr);
  delete m;
}

}  // namespace
