#pragma once
// Tests and benchmarks only: one item for the decoding sub-modules on real inputs: the text
// module's paper of a text with the staged dictionary's readings, the staged English CI model as
// "hmm_main" of the package "en", the engine's MFCC of the build's espeak-ng reading of the text
// (list "fa_submods"), the module's settings for the streaming and whole-item aligners and the
// shared record bound to them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/framework/getters.h"
#include "engine/res/models/matrix_res.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace submods_test {

// One item: the paper of `text`, its frames, the module's settings and the shared record. With
// `spoken`, the recording is the list's readings of those texts one after another (0.3 s of
// silence after each) instead of the reading of `text`.
struct fa_item {
  explicit fa_item(const std::string& text = "good morning", const std::vector<std::string>& spoken = {}) {
    model = search_test::staged_model();
    paper = std::make_unique<search_test::parsed_paper>("[content]" + text + ".");
    if (!model || !paper->tree || !paper->give_readings()) return;
    auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
    pack = mngr ? static_cast<fake_res::pack*>(mngr->find_package("en")) : nullptr;
    if (!pack) return;
    pack->resources["hmm_main"] = model.get();
    std::string error;
    std::vector<std::int16_t> samples;
    if (spoken.empty()) samples = search_test::speak("fa_submods", text);
    for (const std::string& s : spoken) {
      const std::vector<std::int16_t> one = search_test::speak("fa_submods", s);
      if (one.empty()) return;
      samples.insert(samples.end(), one.begin(), one.end());
      samples.insert(samples.end(), 4800, 0);
    }
    if (!refalign::engine_features(samples, &frames, &error) || frames.empty()) return;
    buffer.set_dims(13, 3, 6000);
    cfg.res.package = "en";
    cfg.res.hmm_res = "hmm_main";
    cfg.res.hmm_dict = "dict_main";
    cfg.flow.user_model_name = "user_model";
    cfg.sub_module_strategy.decode_type = 1;
    cfg.fa_strategy.scale_factor = 1.0f;
    cfg.fa_network.net_manager = "com_manager";
    cfg.fa_network.net_type = "track";
    cfg.online_fa_params.names = {"on_1st_fa", "on_2nd_fa"};
    cfg.online_fa_params.rebuild();
    for (auto& p : cfg.online_fa_params.instances) p.beam_thre = 300;
    cfg.offline_fa_params.names = {"off_1stfa_after_adp", "off_1stfa_before_adp", "off_2ndfa_after_adp"};
    cfg.offline_fa_params.rebuild();
    for (auto& p : cfg.offline_fa_params.instances) p.beam_thre = 300;
    bind();
    ready = true;
  }
  ~fa_item() {
    if (!pack) return;
    pack->resources.erase("hmm_main");
    if (adapting) {
      pack->make_typed = nullptr;
      model->set_package(nullptr);
    }
  }
  void bind() {
    data.params = &cfg;
    data.this_eva_data = paper->w.data;
    data.mfcc_buf_ = &buffer;
    data.paper_tree = paper->tree;
  }
  // Writes frames [from, to) into the feature buffer.
  void put_frames(std::size_t from, std::size_t to) {
    for (std::size_t f = from; f < to && f < frames.size(); ++f)
      buffer.write(frames[f].data(), static_cast<std::uint32_t>(frames[f].size() * sizeof(float)));
  }
  // The adaptation's settings ("sent_segment" over the tree of "on_1st_rec", gwpp above 0.5, one
  // global transform) and a package that makes matrices and HMM-set copies (undone at the end).
  void prepare_adaptation() {
    model->set_package(pack);
    model->set_type(1);
    pack->make_typed = [](const char*, int type) -> std::unique_ptr<sres::SRes_Resource> {
      if (type == 9) return std::make_unique<sres::matrix_res>();
      return std::make_unique<sres::hmm_res>();
    };
    cfg.adp_attribute.select_strategy = "sent_segment";
    cfg.adp_attribute.selete_label_gete = 0.5f;
    cfg.adp_strategy.global = true;
    cfg.adp_strategy.using_rec_module = "on_1st_rec";
    adapting = true;
  }
  // The tracking's settings (partial paths, "easy", the item's model) and its simplified stream
  // under the item's NODE_SIMP_MFCC, which put_simp fills.
  bool prepare_tracking() {
    cfg.auto_track.is_realtime_give_path = true;
    cfg.auto_track.track_type = "easy";
    cfg.auto_track.hmm_res_trk = "hmm_main";
    eva_data_mgr_i* dm = paper->w.data;
    simp.set_dims(13, 3, 6000);
    DOMElement* node = dm->create_by_path("NODE_SIMP_MFCC", dm->current_item(), 1, 0, 0);
    return node && put_slot_data(&paper->w.heap, node, dm, &simp) == 0;
  }
  void put_simp(std::size_t from, std::size_t to) {
    for (std::size_t f = from; f < to && f < frames.size(); ++f)
      simp.write(frames[f].data(), static_cast<std::uint32_t>(frames[f].size() * sizeof(float)));
  }
  template <class M>
  std::unique_ptr<M> make(const char* name) {
    auto m = std::make_unique<M>(name);
    m->set_submod_data(&data);
    EXPECT_EQ(m->init(), 0);
    return m;
  }

  std::unique_ptr<sres::hmm_res> model;
  std::unique_ptr<search_test::parsed_paper> paper;
  fake_res::pack* pack = nullptr;
  std::vector<std::vector<float>> frames;
  feature_buffer<float> buffer;
  feature_buffer<float> simp;
  cfghelper_decinvoke cfg;
  decinvoke::submod_data data;
  bool ready = false;
  bool adapting = false;
};

// A path's records as one sentence of a recognition tree read correctly (gwpp 1): a word and a
// syllable a record, pauses ("sil", "sp") as words, a phone below every other; frames moved by
// offset.
inline void add_read_sentence(paper_info_mgr_i* rec, heap_mgr* heap, const std::vector<TPathLabel>& path,
                              std::int32_t offset = 0) {
  DOMElement* sentence = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
  for (const auto& r : path) {
    const bool pause = std::string(r.label) == "sil" || std::string(r.label) == "sp";
    const std::int32_t b = r.start + offset, e = r.end + offset;
    DOMElement* w = rec->create_child(sentence, -1, "word", pause ? 2 : 1, 1, 1);
    DOMElement* syll = rec->create_child(w, -1, "syll", pause ? 2 : 1, 1, 1);
    for (DOMElement* n : {w, syll}) {
      put_private_attr_text(heap, n, "content", r.label);
      put_heap_value(heap, "beg_pos", n, b, 0x101);
      put_heap_value(heap, "end_pos", n, e, 0x101);
    }
    if (pause) continue;
    DOMElement* p = rec->create_child(syll, -1, "phone", 1, 1, 1);
    put_private_attr_text(heap, p, "content", r.label);
    put_private_value(heap, p, "gwpp", 1.0f, 0x101);
    put_heap_value(heap, "beg_pos", p, b, 0x101);
    put_heap_value(heap, "end_pos", p, e, 0x101);
  }
}

}  // namespace submods_test
