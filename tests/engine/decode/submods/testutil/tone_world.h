#pragma once
// Tests and benchmarks only: the tone evaluation over a small generated tone set (or the engine
// home's fitted one, read from its folder). The package
// "zh-cn" of a package manager the engine code sees holds "tone_hmm" (five three-state contour
// models over pitch, delta and acceleration in silence context, "TONEs-<t>+s": 1 high level,
// 2 rising, 3 low, 4 falling, 0 neutral) and "tone_err" (each of the four the others'
// alternative); the world makes a recognition tree of syllables (an initial and a final each),
// the item's pitch track and the sub-module on them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/decode/submods/tone_evaluate.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/hmmimage/hmmimage.h"

namespace submods_test {

// A final: its tone text, frames, dp_message (0: none).
struct final_def {
  std::string tone;
  int beg, end;
  int dp = 0;
};

// The tone resources of package "zh-cn": four three-state contour models over (pitch, delta,
// acceleration) in silence context, "TONEs-<t>+s", and the list that makes each the others'
// alternative.
struct tone_pack {
  sres::test::temp_folder dir;
  fake_res::pack pack{decinvoke::tone_rec_base::k_package};
  fake_res::pack_mngr mngr{&pack};
  sres::hmm_res set;
  sres::err_list_res errors;
  void* saved = nullptr;
  int errors_rc = -1;

  // With `home_dir`, the engine home's tone set and error list from that folder instead.
  explicit tone_pack(const std::string& home_dir = "") {
    if (!home_dir.empty()) {
      EXPECT_EQ(load_text(&set, home_dir + "/tone_hmm.txt"), 0);
      set.set_package(&pack);
      errors_rc = load_text(&errors, home_dir + "/tone_err.txt");
      install();
      return;
    }
    hmmimage::Desc desc;
    desc.form = 0;
    desc.vec = 3;
    desc.packed = 4;
    // Tone contours with the speaker's offset removed: 1 high level, 2 rising, 3 low, 4 falling.
    const float level[] = {30.0f, 0.0f, -40.0f, 0.0f, 0.0f}, slope[] = {0.0f, 2.0f, 0.0f, -2.0f, 0.0f};
    for (int t = 0; t < 5; ++t) {
      hmmimage::Hmm h;
      // The fifth: the neutral tone.
      h.name = "TONEs-" + std::to_string(t < 4 ? t + 1 : 0) + "+s";
      for (int s = 0; s < 3; ++s) {
        hmmimage::State st;
        st.self = 0.8f;
        st.forward = 0.2f;
        hmmimage::Mixture m;
        m.mean = {level[t] + slope[t] * 12.0f * (s - 1), slope[t], 0.0f};
        m.var = {400.0f, 1.0f, 1.0f};
        st.mixes.push_back(m);
        h.states.push_back(st);
      }
      desc.hmms.push_back(h);
    }
    EXPECT_EQ(acoustic_test::load_file(set, dir.file("tone.bin"), hmmimage::write_resource(desc)), 0);
    set.set_name("tone_hmm");
    set.set_type(1);
    set.set_package(&pack);
    std::string lines;
    for (int t = 1; t <= 4; ++t) {
      lines += "TONEs-" + std::to_string(t) + "+s";
      for (int o = 1; o <= 4; ++o) lines += "|TONEs-" + std::to_string(o) + "+s";
      lines += "\n";
    }
    const std::string path = dir.file("errors.txt");
    sres::test::write_file(path, "[head]\nname = tone_err\n[data]\n" + lines);
    errors_rc = load_text(&errors, path);
    install();
  }
  template <class R>
  static int load_text(R* res, const std::string& path) {
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_text);
    return res->load(&cfg);
  }
  void install() {
    pack.resources["tone_hmm"] = &set;
    pack.resources["tone_err"] = &errors;
    pack.make_typed = [](const char*, int) { return std::make_unique<sres::hmm_res>(); };
    saved = *pexa::get_res_pack_mngr();
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  }
  ~tone_pack() {
    *pexa::get_res_pack_mngr() = saved;
    set.set_package(nullptr);
  }
};

struct tone_world {
  tone_pack res;
  decinvoke_test::world w;
  decinvoke::submod_data d;
  paper_info_mgr* rec = nullptr;
  std::vector<DOMElement*> finals;
  feature_buffer<float>* pitch = nullptr;
  std::unique_ptr<decinvoke::tone_evaluate> m;

  explicit tone_world(const std::string& type = "zp", const std::string& home_dir = "") : res(home_dir) {
    w.set("tone_evaluate", "tone_type", type);
    w.set("tone_evaluate", "tone_hmm_res", "tone_hmm");
    w.set("tone_evaluate", "tone_err_list", "tone_err");
    w.set("tone_evaluate", "using_rec_module", "on_1st_rec");
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
  }
  // One word of syllables, each an initial and a final.
  void paper(const std::vector<final_def>& defs) {
    rec = w.make_tree(true, true, "rec");
    DOMElement* s = rec->first_at_level(rec->get_root(), "sentence", 0);
    DOMElement* wd = rec->create_child(s, -1, "word", 1, 1, 1);
    for (const final_def& f : defs) {
      DOMElement* syll = rec->create_child(wd, -1, "syll", 1, 1, 1);
      DOMElement* ini = rec->create_child(syll, -1, "phone", 1, 1, 1);
      put_heap_value(&w.heap, "is_yun", ini, std::int32_t{0}, 257);
      DOMElement* fin = rec->create_child(syll, -1, "phone", 1, 1, 1);
      put_heap_value(&w.heap, "is_yun", fin, std::int32_t{1}, 257);
      put_private_attr_text(&w.heap, fin, "tone", f.tone.c_str());
      put_heap_value(&w.heap, "beg_pos", fin, std::int32_t{f.beg}, 257);
      put_heap_value(&w.heap, "end_pos", fin, std::int32_t{f.end}, 257);
      if (f.dp) put_heap_value(&w.heap, "dp_message", fin, std::int32_t{f.dp}, 257);
      finals.push_back(fin);
    }
    d.rec_trees.push_back({"on_1st_rec", rec, 1, false});
  }
  // The pitch track: value(frame) for n frames (deltas 0; the evaluation computes its own).
  template <class F>
  void track(int n, F value) {
    alloc_pooled(&w.heap, &pitch);
    pitch->set_dims(1, 3, 6000);
    for (int f = 0; f < n; ++f) {
      const float v[3] = {value(f), 0.0f, 0.0f};
      pitch->write(v, sizeof v);
    }
    put_slot_data(&w.heap, w.make_node("NODE_PITCH"), &w.tree, pitch);
  }
  int run() {
    m = std::make_unique<decinvoke::tone_evaluate>("tone_evaluate");
    m->set_submod_data(&d);
    if (const int rc = m->init()) return rc;
    return m->final_run(0);
  }
  std::string text(int i, const char* name) {
    std::string v = "<none>";
    get_private_attr_text(name, finals[static_cast<std::size_t>(i)], &v);
    return v;
  }
  bool has(int i, const char* name) {
    float f;
    std::int32_t n;
    bool b;
    DOMElement* p = finals[static_cast<std::size_t>(i)];
    return get_private_value(name, p, &f) == 0 || get_private_value(name, p, &n) == 0 || get_private_value(name, p, &b) == 0;
  }
};

}  // namespace submods_test
