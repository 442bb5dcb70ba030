// The Trellis recognition's item heard by the pretrained speech network (trvd_rec.h): the
// network's words in place of the decoder's one-best, confusion bins and sentences.
#include <algorithm>
#include <chrono>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/decode/submods/trvd_neural.h"
#include "engine/decode/submods/trvd_rec.h"
#include "engine/decode/submods/w2v_shared_model.h"
#include "engine/framework/log.h"
#include "engine/res/models/w2v_model_res.h"

namespace decinvoke {

bool trvd_rec::hear_by_network() {
  // The network writes English letters: only the English tree maker's items.
  if (!dynamic_cast<tree_en_common*>(tree_maker_.get()) || !dict_ || !tree_) return false;
  auto* res = dynamic_cast<sres::w2v_model_res_i*>(find_package_if(package_, model_res_));
  if (!res) {
    if (!told_no_model_)
      log_info("decinvoke::trvd_rec package \"%s\" has no speech model resource \"%s\": answers are recognised by the "
               "decoder alone.",
               package_.c_str(), model_res_.c_str());
    told_no_model_ = true;
    return false;
  }
  const w2v::model* net = w2v_shared_model::get(res->source(), nullptr);
  if (!net) return false;  // its reason logged once by the holder
  submod_data* d = data();
  std::vector<float> samples;
  if (!trvd_item_samples(d ? d->this_eva_data : nullptr, &samples)) {
    log_warning("decinvoke::trvd_rec the item has no recording: the decoder's words stand.");
    return false;
  }
  const auto begun = std::chrono::steady_clock::now();
  trvd_neural_result heard;
  std::string error;
  if (const int rc = trvd_neural_recognise(*net, samples, net_threads_, dict_, final_fwd_, ctc::beam_options{}, &heard, &error)) {
    log_error("decinvoke::trvd_rec the speech network's recognition failed (%d): %s; the decoder's words stand.", rc,
              error.c_str());
    return false;
  }
  one_best_ = heard.words;
  cn_.clear();
  cn_cells_.clear();
  for (const trvd_cn_bin& bin : heard.bins) {
    trvd_cn_bin copy;
    for (const trvd_cn_entry* e : bin) {
      cn_cells_.push_back(*e);
      copy.push_back(&cn_cells_.back());
    }
    cn_.push_back(std::move(copy));
  }
  if (const int rc = remake_sentences()) {
    log_error("decinvoke::trvd_rec the tree of the network's words was not made (%d).", rc);
    return false;
  }
  log_info("decinvoke::trvd_rec the speech network heard %zu words in %.3f s of audio (%.0f ms).", one_best_.size(),
           samples.size() / 16000.0,
           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count());
  return true;
}

int trvd_rec::remake_sentences() {
  tree_->clear_paper();
  // Each word goes to the utterance its first frame falls in (before the first: the first).
  const std::size_t parts = std::max<std::size_t>(1, utterance_offsets_.size());
  std::vector<std::vector<trvd_word_result>> words(parts);
  std::vector<std::vector<trvd_cn_bin>> bins(parts);
  for (std::size_t i = 0; i < one_best_.size(); ++i) {
    std::size_t k = 0;
    while (k + 1 < utterance_offsets_.size() && one_best_[i].start >= utterance_offsets_[k + 1]) ++k;
    words[k].push_back(one_best_[i]);
    bins[k].push_back(i < cn_.size() ? cn_[i] : trvd_cn_bin{});
  }
  for (std::size_t k = 0; k < parts; ++k) {
    if (words[k].empty()) continue;
    const std::vector<onebest_word> tree_words = onebest_for_tree(words[k], bins[k], 0);
    const std::vector<cn_slot> tree_slots = slots_for_tree(bins[k], 0);
    tree_maker_->set_onebest(&tree_words, &tree_slots);
    const int rc = tree_maker_->create_rec_paper_by_onebest();
    tree_maker_->set_onebest(nullptr, nullptr);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace decinvoke
