// The imitation-reading category over the data-tree plug-in's paper managers: the standard's
// image in the paper content, the rejection, the faults and the two scores of a faithful and an
// unfaithful imitation.
#include "engine/scoring/category/score_imitate_read_sent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/framework/module.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/category/score_regression.h"
#include "engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

// A sentence of four words of 20 frames each with vowel "ah" [b + 4, b + 16) and "t" around it;
// pitch rising by slope from base, timed by scale; with silence, the alignment's silence after the
// first word (no verdict, no pitch, no frames).
void build(paper_info_mgr_i* p, heap_mgr* heap, float slope, int scale, bool silence = false) {
  DOMElement* r = nullptr;
  p->create_root("rec", &r, heap);
  DOMElement* s = p->create_child(r, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  auto put = [heap](DOMElement* n, const char* name, std::int32_t v) { put_private_value(heap, n, name, v, 1); };
  const int len = 20 * scale;
  put(s, "beg_pos", 0);
  put(s, "end_pos", 4 * len);
  for (int i = 0; i < 4; ++i) {
    const int b = i * len;
    if (silence && i == 1) {
      DOMElement* sil = p->create_child(s, -1, "word", paper_info_mgr_i::kind_sil, 1, 1);
      put_private_attr_text(heap, sil, "content", "sil");
      put(sil, "beg_pos", b);
      put(sil, "end_pos", b);
    }
    DOMElement* w = p->create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    put(w, "beg_pos", b);
    put(w, "end_pos", b + len);
    put(w, "dp_message", 0);
    put(w, "pitch_beg", b);
    put(w, "pitch_end", b + len);
    std::string pitch;
    for (int k = 0; k < len; ++k) pitch += std::to_string(120.0f + 30.0f * i + slope * static_cast<float>(k) / scale) + " ";
    put_private_attr_text(heap, w, "pitch", pitch.c_str());
    put_private_attr_text(heap, w, "content", "w");
    const int cuts[] = {0, 4 * scale, 16 * scale, len};
    const char* phones[] = {"t", "ah", "t"};
    for (int k = 0; k < 3; ++k) {
      DOMElement* ph = p->create_child(w, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
      put_private_attr_text(heap, ph, "content", phones[k]);
      put(ph, "beg_pos", b + cuts[k]);
      put(ph, "end_pos", b + cuts[k + 1]);
      put(ph, "time_len", cuts[k + 1] - cuts[k]);
      put(ph, "phone_dp_message", 0);
    }
  }
}

sp::lib_loader* plugin() {
  static sp::lib_loader lib;
  static const bool loaded = load_module_dll(&lib, DATATREES_PATH);
  EXPECT_TRUE(loaded);
  return &lib;
}

class imitation_world {
 public:
  imitation_world() {
    plugin();
    EXPECT_EQ(u.load(), 0);
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    data.cfg = &u.cfg;
    data.data_mgr = &t.tree;
    data.attr_pools = &t.heap;
    rec = t.rec_paper(u.cfg.flow.rec_paper_name.c_str(), {});
    rec->clear_paper();
    EXPECT_EQ(weights.LoadFromText("ah_mean\t2.0\nah_var\t0.5\nt_mean\t1.5\nt_var\t0.3\n"), 0);
    weights.set_name("cost_weight_frame");
    en.resources["cost_weight_frame"] = &weights;
  }
  ~imitation_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  // The student's paper, and the standard's image (after the mark, 16 bytes of tail) in the
  // standard paper's content.
  void readings(float std_slope, int std_scale, float slope, int scale, bool mark = true, bool silence = false) {
    build(rec, &t.heap, slope, scale, silence);
    eftr.push_back({"x", {1.0f, true}});
    put_private_record(&t.heap, rec->get_root(), "score_eftr", &eftr, 0, 0x101, 4, false);
    paper_info_mgr standard;
    build(&standard, &t.heap, std_slope, std_scale);
    std::int32_t size = 0;
    ASSERT_EQ(standard.get_serialize_size(&size), 0);
    std::string image(static_cast<std::size_t>(size), '\0');
    ASSERT_EQ(standard.serialize(image.data(), &size), 0);
    content = std::string("text ") + (mark ? scorecalc::k_rec_paper_mark : "[std_paper]") + image + std::string(16, '\0');
    DOMElement* node = t.make_node("NODE_PAPER");
    ASSERT_EQ(set_test_paper(&t.heap, node, &t.tree, content.data()), 0);
    put_private_value(&t.heap, node, "content_size", static_cast<std::int32_t>(content.size()), 1);
  }
  int evaluate() {
    std::unique_ptr<scorecalc::score_category_i> c(scorecalc::create_category("score_imitate_read_sent"));
    c->set_submod_data(&data);
    if (const int r = c->ready()) return r;
    return c->calc();
  }
  float get(const char* name) {
    float v = -99;
    get_ref_attr(name, rec->get_root(), &t.tree, &v);
    return v;
  }

  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  sres::cost_weight_res weights;
  eftr::score_list eftr;
  std::string content;
  paper_info_mgr* rec = nullptr;
};

TEST(ImitateReadSent, ToneOfTheCadence) {
  EXPECT_FLOAT_EQ(scorecalc::tone_from_cadence(1.2f), 0.0f);
  EXPECT_NEAR(scorecalc::tone_from_cadence(3.15f), 2.5f, 1e-5);
  const float top = scorecalc::tone_from_cadence(6.0f);
  EXPECT_LT(top, 5.0f);
  EXPECT_GT(top, 4.9f);
}

TEST(ImitateReadSent, ScoresTheImitation) {
  imitation_world faithful;
  faithful.readings(2.0f, 1, 2.0f, 1);
  ASSERT_EQ(faithful.evaluate(), 0);
  EXPECT_GE(faithful.get("tone_score"), 4.5f);
  EXPECT_GE(faithful.get("speeking_speed"), 4.5f);

  imitation_world flat_slow;  // flat pitch at half speed
  flat_slow.readings(2.0f, 1, 0.0f, 2);
  ASSERT_EQ(flat_slow.evaluate(), 0);
  EXPECT_LT(flat_slow.get("tone_score"), faithful.get("tone_score"));
  EXPECT_LT(flat_slow.get("speeking_speed"), faithful.get("speeking_speed"));
}

// The alignment's silences between the words carry no verdict: they are no words of the
// reading, and the answer scores as without them.
TEST(ImitateReadSent, SilencesBetweenWordsAreNoWords) {
  imitation_world plain, with_silence;
  plain.readings(2.0f, 1, 2.0f, 1);
  with_silence.readings(2.0f, 1, 2.0f, 1, true, true);
  ASSERT_EQ(plain.evaluate(), 0);
  ASSERT_EQ(with_silence.evaluate(), 0);
  // Near 5 both: the random lowering of a 5 differs between the two.
  EXPECT_NEAR(with_silence.get("tone_score"), plain.get("tone_score"), 0.1f);
  EXPECT_NEAR(with_silence.get("speeking_speed"), plain.get("speeking_speed"), 0.1f);
  EXPECT_GE(with_silence.get("speeking_speed"), 4.5f);
}

TEST(ImitateReadSent, RejectionAndFaults) {
  for (bool ftr_reject : {true, false}) {
    SCOPED_TRACE(ftr_reject);
    imitation_world w;
    w.u.cfg.score_mapping.imitate_read_sent.ftr_reject = ftr_reject;
    for (auto& [n, item] : w.u.cfg.score_mapping.imitate_read_sent_items) item->ftr_reject = ftr_reject;
    w.readings(2.0f, 1, 2.0f, 1);
    // The verdict as the exception check writes it.
    put_private_attr_text(&w.t.heap, w.rec->get_root(), "is_rejected", "true");
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.get("tone_score") == -99, ftr_reject);  // rejected with ftr_reject: nothing written
  }
  {
    imitation_world w;  // "false" is no rejection (its first byte is no false bool)
    w.u.cfg.score_mapping.imitate_read_sent.ftr_reject = true;
    for (auto& [n, item] : w.u.cfg.score_mapping.imitate_read_sent_items) item->ftr_reject = true;
    w.readings(2.0f, 1, 2.0f, 1);
    put_private_attr_text(&w.t.heap, w.rec->get_root(), "is_rejected", "false");
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_NE(w.get("tone_score"), -99);
  }
  {
    imitation_world w;  // no mark in the content
    w.readings(2.0f, 1, 2.0f, 1, false);
    EXPECT_EQ(w.evaluate(), 6);
  }
  {
    imitation_world w;  // no frame statistics
    w.en.resources.clear();
    w.readings(2.0f, 1, 2.0f, 1);
    EXPECT_EQ(w.evaluate(), 1294);
  }
}

}  // namespace
