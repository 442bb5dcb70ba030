#pragma once
// Tests and benchmarks only: one item for the segmenting alignment and recognition ("sfr") on real
// inputs: the engine's MFCC of espeak-ng readings one after the other, the staged CI model, error
// list and embedded dictionary (also as "search_dict") in package "en", a customer dictionary,
// the item's binary paper with or without new words, the sub-module's settings and an empty
// recognition tree as the Trellis recognition publishes it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/submods/segment_fa_rec.h"
#include "tests/engine/decode/submods/testutil/bin_paper.h"
#include "tests/engine/decode/submods/testutil/fa_item.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/acmodel/refalign/features.h"

namespace submods_test {

template <class R>
inline int load_staged(R* res, const char* file) {
  sres::sr_res_cfg c;
  const std::string path = (search_test::staged_dir() / file).string();
  c.set_file(path.c_str());
  c.set_mode(sres::res_mode_text);
  return res->load(&c);
}

// The staged resources the sub-module reads, loaded once for the program.
struct staged_res {
  sres::err_list_res errors;
  sres::dict_res embedded, customer;
  bool ok = false;
  staged_res() {
    ok = load_staged(&errors, "error_list.txt") == 0 && load_staged(&embedded, "embed_dict.txt") == 0 &&
         sres::test::load_text_lines(&customer, "dict_customer", "zork|z ao r k\n") == 0;
  }
};
inline staged_res& staged() {
  static staged_res r;
  return r;
}

// One word of a recognised sentence; a missing value is left off the node.
struct rec_word {
  std::string content;
  std::optional<float> gwpp;
  std::int32_t beg, end;
};

// An item of readings one after the other (each a recording of a list's text), the sub-module's
// settings, resources registered in package "en" and the paper's new words, and a recognition
// tree the caller fills.
struct sfr_item {
  fa_item item{"good morning"};
  std::size_t first_frames = 0;  // the first reading's
  std::vector<std::size_t> clip_frames;
  paper_info_mgr_i* rec = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  bin_paper::bytes paper;
  testutil::ScratchDir debug{"/tmp/sfr_debug_XXXXXX"};

  // clips: (list, text) pairs; new_words: the paper carries a "NEW_WORDS" entry ("blorp").
  explicit sfr_item(const std::vector<std::pair<std::string, std::string>>& clips, bool new_words = true) {
    paper = new_words ? bin_paper::make_paper({{"NEW_WORDS", bin_paper::new_words_block({{"blorp", "b l ao r p"}})}})
                      : bin_paper::make_paper({{"FORWARD_LM", {}}});
    if (!item.ready || !staged().ok) return;
    item.frames.clear();
    for (const auto& [list, text] : clips) {
      refalign::Frames more;
      std::string error;
      if (!refalign::engine_features(search_test::speak(list, text), &more, &error) || more.empty()) return;
      clip_frames.push_back(more.size());
      item.frames.insert(item.frames.end(), more.begin(), more.end());
    }
    first_frames = clip_frames.front();
    item.put_frames(0, item.frames.size());
    item.cfg.sub_module.tree_maker = "tree_en_common";
    item.cfg.sub_module.seri_level = 1;
    item.cfg.sub_module_res.error_list = "error_list";
    item.cfg.sub_module_res.embed_dict = "embed_dict";
    item.cfg.sub_module_res.customer_dict = "dict_customer";
    item.cfg.sfr_strategy.scale_factor = 1.0f;
    item.cfg.sfr_strategy.beam_thre = 300;
    item.pack->resources["error_list"] = &staged().errors;
    item.pack->resources["embed_dict"] = &staged().embedded;
    item.pack->resources["search_dict"] = &staged().embedded;
    item.pack->resources["dict_customer"] = &staged().customer;
    DOMElement* node = dm()->create_by_path("NODE_PAPER", dm()->current_item(), 0, 0, 0);
    put_bin_paper_data(heap(), node, paper.data());
    put_heap_value(heap(), "ATTR_BIN_PAPER_SIZE", node, static_cast<std::int32_t>(paper.size()), 1);
    DOMElement* root = nullptr;
    rec->create_root("trvd_rec", &root, heap());
    item.data.trvd_tree = rec;
  }
  ~sfr_item() {
    if (item.pack)
      for (const char* n : {"error_list", "embed_dict", "search_dict", "dict_customer"}) item.pack->resources.erase(n);
    rec->clear_paper();
    scom::data_mngr_release("paper_info_mgr", rec);
  }
  bool ready() const { return item.ready && staged().ok && first_frames > 0; }
  heap_mgr* heap() { return &item.paper->w.heap; }
  eva_data_mgr_i* dm() { return item.paper->w.data; }
  void sentence(const std::vector<rec_word>& words) {
    DOMElement* s = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
    for (const rec_word& w : words) {
      DOMElement* n = rec->create_child(s, -1, "word", 1, 1, 1);
      put_private_attr_text(heap(), n, "content", w.content.c_str());
      if (w.gwpp) put_private_value(heap(), n, "gwpp", *w.gwpp, 0x101);
      put_heap_value(heap(), "beg_pos", n, w.beg, 0x101);
      put_heap_value(heap(), "end_pos", n, w.end, 0x101);
    }
  }
  std::int32_t last_frame() const { return static_cast<std::int32_t>(item.frames.size()) - 1; }
  std::int32_t split() const { return static_cast<std::int32_t>(first_frames); }
  std::unique_ptr<decinvoke::segment_fa_rec> make() {
    auto m = std::make_unique<decinvoke::segment_fa_rec>("sfr");
    m->set_submod_data(&item.data);
    m->set_debug_folder(debug.path());
    return m;
  }
};

}  // namespace submods_test
