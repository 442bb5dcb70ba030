#pragma once
// Tests only: the imitation-reading category over the data-tree plug-in's paper managers: a
// student's recognised paper and the standard's image (after the mark, 16 bytes of tail) in the
// standard paper's content, on an evaluation tree in memory with the shipped units.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/framework/module.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/category/score_imitate_read_sent.h"
#include "engine/scoring/category/score_regression.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace imitation_test {

// A sentence of `words` words (four unless told) of 20 frames each with vowel "ah" [b + 4, b + 16)
// and "t" around it; pitch rising by slope from base, timed by scale; with silence, the
// alignment's silence after the first word (no verdict, no pitch, no frames).
inline void build(paper_info_mgr_i* p, heap_mgr* heap, float slope, int scale, bool silence = false, int words = 4) {
  DOMElement* r = nullptr;
  p->create_root("rec", &r, heap);
  DOMElement* s = p->create_child(r, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  auto put = [heap](DOMElement* n, const char* name, std::int32_t v) { put_private_value(heap, n, name, v, 1); };
  const int len = 20 * scale;
  put(s, "beg_pos", 0);
  put(s, "end_pos", words * len);
  for (int i = 0; i < words; ++i) {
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

inline sp::lib_loader* plugin() {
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
  void readings(float std_slope, int std_scale, float slope, int scale, bool mark = true, bool silence = false,
                int words = 4) {
    build(rec, &t.heap, slope, scale, silence, words);
    eftr.push_back({"x", {1.0f, true}});
    put_private_record(&t.heap, rec->get_root(), "score_eftr", &eftr, 0, 0x101, 4, false);
    paper_info_mgr standard;
    build(&standard, &t.heap, std_slope, std_scale, false, words);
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

}  // namespace imitation_test
