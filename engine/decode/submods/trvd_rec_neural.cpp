// The Trellis recognition's item heard by the pretrained speech network (trvd_rec.h): the
// network's words in place of the decoder's one-best, confusion bins and sentences.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "audio/format/audio_format.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/decode/submods/item_samples.h"
#include "engine/decode/submods/network_pass.h"
#include "engine/decode/submods/trvd_neural.h"
#include "engine/decode/submods/trvd_rec.h"
#include "engine/decode/submods/w2v_shared_model.h"
#include "engine/framework/log.h"
#include "engine/res/models/w2v_model_res.h"

namespace decinvoke {

namespace {

// The package's speech network, or null.
const w2v::model* package_network(const std::string& package, const std::string& name, const decinvoke_ctc_load_options& how,
                                  bool* told) {
  auto* res = dynamic_cast<sres::w2v_model_res_i*>(find_package_if(package, name));
  if (!res) {
    if (!*told)
      log_info("decinvoke::trvd_rec package \"%s\" has no speech model resource \"%s\": answers are recognised by the "
               "decoder alone.",
               package.c_str(), name.c_str());
    *told = true;
    return nullptr;
  }
  return w2v_shared_model::get(res->source(), how, nullptr);  // a reason logged once by the holder
}

}  // namespace

bool trvd_rec::network_ready() {
  // The network writes English letters: only the English tree maker's items.
  if (!use_network_ || !dynamic_cast<tree_en_common*>(tree_maker_.get()) || !dict_ || !tree_) return false;
  return package_network(package_, model_res_, net_load_, &told_no_model_) != nullptr;
}

void trvd_rec::feed_network() {
  const w2v::model* net = package_network(package_, model_res_, net_load_, &told_no_model_);
  submod_data* d = data();
  if (net && d) net_stream_.feed(*net, net_pass_, net_cut_, d->this_eva_data);
}

bool trvd_rec::hear_by_network() {
  if (!use_network_ || !dynamic_cast<tree_en_common*>(tree_maker_.get()) || !dict_ || !tree_) return false;
  const w2v::model* net = package_network(package_, model_res_, net_load_, &told_no_model_);
  if (!net) return false;
  submod_data* d = data();
  std::vector<float> samples;
  if (!item_samples(d ? d->this_eva_data : nullptr, &samples)) {
    log_warning("decinvoke::trvd_rec the item has no recording: the decoder's words stand.");
    return false;
  }
  const auto begun = std::chrono::steady_clock::now();
  trvd_neural_result heard;
  std::string error;
  if (const int rc = trvd_neural_recognise(*net, samples, item_network_pass(net_pass_, d ? d->this_eva_data : nullptr), dict_, final_fwd_, beam_, &heard, &error,
                                              &net_stream_)) {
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
    // Nothing half made stays: the item goes to the decoder again (trvd_rec::final_run).
    log_error("decinvoke::trvd_rec the tree of the network's words was not made (%d).", rc);
    one_best_.clear();
    cn_.clear();
    cn_cells_.clear();
    tree_->clear_paper();
    skip_decoder_ = true;
    return false;
  }
  // The answer as a whole: the network heard it, and how many words (the checks fitted on its
  // words choose their models and thresholds by this; a silent answer gets a root too).
  if (DOMElement* root = tree_root())
    put_heap_value(content_heap(), netev::k_heard_words_attr, root, static_cast<std::int32_t>(heard.words.size()), 257);
  log_info("decinvoke::trvd_rec the speech network heard %zu words in %.3f s of audio (%.0f ms).", heard.words.size(),
           samples.size() / static_cast<double>(audio::kSpeechRate),
           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count());
  return true;
}

namespace {

// A sentence mark ("<s>", "</s>") as the decoder gives it: a word over [start, end) certain of
// itself, with its own confusion bin.
trvd_word_result sentence_mark(const char* text, int start, int end) {
  trvd_word_result w{};
  std::strncpy(w.text, text, sizeof w.text - 1);
  w.start = start;
  w.end = std::max(start + 1, end);
  w.confidence = 1.0f;
  return w;
}

}  // namespace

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
  // The sentences in the decoder's form: "<s>" from the utterance's first frame to the first
  // word, the words, "</s>" after the last; the one-best and the bins of the item likewise.
  one_best_.clear();
  cn_.clear();
  for (std::size_t k = 0; k < parts; ++k) {
    if (words[k].empty()) continue;
    const int from = utterance_offsets_.empty() ? 0 : std::min(utterance_offsets_[k], words[k].front().start);
    const trvd_word_result marks[2] = {sentence_mark("<s>", from, words[k].front().start),
                                       sentence_mark("</s>", words[k].back().end, words[k].back().end + 1)};
    for (int m = 0; m < 2; ++m) {
      trvd_cn_entry e{};
      // The mark's text cut to the word field, which stays terminated (the entry starts zeroed).
      std::memcpy(e.word, marks[m].text, strnlen(marks[m].text, sizeof e.word - 1));
      e.posterior = 1.0f;
      e.start_time = marks[m].start;
      e.end_time = marks[m].end;
      cn_cells_.push_back(e);
    }
    trvd_cn_entry* end_cell = &cn_cells_.back();
    trvd_cn_entry* start_cell = &cn_cells_[cn_cells_.size() - 2];
    words[k].insert(words[k].begin(), marks[0]);
    words[k].push_back(marks[1]);
    bins[k].insert(bins[k].begin(), trvd_cn_bin{start_cell});
    bins[k].push_back(trvd_cn_bin{end_cell});
    one_best_.insert(one_best_.end(), words[k].begin(), words[k].end());
    cn_.insert(cn_.end(), bins[k].begin(), bins[k].end());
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
