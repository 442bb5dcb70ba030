/*
 * Turns the recognised words into single feature values in two ways. One adds up the record's word
 * weights for the words heard, or scales them by confusion-network weights. The other fills a
 * vector with one confidence per name of an n-gram model, through tables whose lookups use the
 * filter, and passes it to rbm_regression with weights from the record or the binary paper. Both
 * regression families go through model_of and input_of, so the vector follows the name order of
 * the model it is used with. A missing input, vocabulary or weight list gives 0.
 */
#include "engine/features/freetxt/calc_wordvec.h"

#include <algorithm>

#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/freetxt/filtered_tables.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/seri_arrays.h"

namespace eftr {

namespace {

bool marker(const std::string& w) { return w == "<s>" || w == "</s>"; }
bool takes_part(const std::string& w, filter_i* filter) { return !marker(w) && !(filter && filter->drop(w)); }

// Stores value under the n-gram, keeping the larger of it and what the table finds there.
void keep_larger(filtered_ngram_table* t, const std::vector<std::string>& gram, float value) {
  // The hit may be another gram that the filter matches; its entry is then raised and this gram
  // gets no key of its own.
  if (t->contains(gram)) {
    float& s = t->score_at(gram);
    s = std::max(s, value);
  } else {
    t->add(gram, value);
  }
}

// Splits at each underscore and keeps empty parts, so "a__b" gives "a", "", "b". The result has at
// least one part, which keeps front() and back() valid.
std::vector<std::string> parts_of(const std::string& name) {
  std::vector<std::string> out(1);
  for (char c : name) {
    if (c == '_') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The n-gram input of order n (2 or 3).
std::vector<float> ngram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter,
                               std::size_t n) {
  std::vector<float> out(names.size(), 0.0f);
  if (words.size() < n) return out;
  filtered_ngram_table table(filter);
  // Starting at n - 1 keeps the unsigned i + 1 - n from wrapping. One marker or dropped word
  // rejects each window that holds it, so "a uh b" with "uh" dropped yields no pair a_b.
  for (std::size_t i = n - 1; i < words.size(); ++i) {
    std::vector<std::string> gram;
    float sum = 0.0f;
    bool ok = true;
    for (std::size_t k = i + 1 - n; k <= i; ++k) {
      ok = ok && takes_part(words[k].content, filter);
      gram.push_back(words[k].content);
      sum += words[k].gwpp;
    }
    // Confidences 0.8 and 0.6 store a mean of 0.7; a later 0.9 for the same pair replaces it, a
    // later 0.5 does not.
    if (ok) keep_larger(&table, gram, n == 2 ? sum * 0.5f : sum / 3.0f);
  }
  for (std::size_t v = 0; v < names.size(); ++v) {
    const std::vector<std::string> p = parts_of(names[v]);
    if (p.size() < n) continue;
    std::vector<std::string> q{p.front()};
    if (n == 3) q.push_back(p[1]);
    q.push_back(p.back());
    // The contains test must come first, because score_at would add a zero entry for a name that
    // was not heard.
    if (table.contains(q)) out[v] = table.score_at(q);
  }
  return out;
}

const rbm_ww_model& model_of(const freetxt_input& in, int order) {
  return order == 1 ? in.rbm_uni : order == 2 ? in.rbm_bi : in.rbm_tri;
}

std::vector<float> input_of(const freetxt_input& in, int order, filter_i* filter) {
  const word_list& names = model_of(in, order).names;
  if (order == 1) return unigram_input(in.onebest_words, names, filter);
  if (order == 2) return bigram_input(in.onebest_words, names, filter);
  return trigram_input(in.onebest_words, names, filter);
}

}  // namespace

// ---- word weights -----------------------------------------------------------------------------

float freetxt_onebest_res_ww_hit::compute() {
  if (!input_ || !need_filter("res_ww_hit")) return 0.0f;
  filtered_word_set heard(filter_);
  for (const onebest_rec& w : heard_words(rec_threshold_)) heard.insert(w.content);
  double sum = 0.0;
  // A list entry counts once however often its word was heard. With bias 0.5, a heard word of
  // weight 1.2 and an unheard one of -0.3, the sum is 1.7.
  for (const auto& [word, weight] : input_->word_weights)
    if (word == k_ww_bias || heard.contains(word)) sum += weight;
  return static_cast<float>(sum);
}

float freetxt_cn_res_ww_hit::compute() {
  if (!input_ || !need_filter("cn_res_ww_hit")) return 0.0f;
  filtered_word_map<float> best(filter_);
  for (const cn_cell_list& cell : input_->cn_cells)
    for (const cn_candidate& c : cell) {
      // Keeps one weight per word over all cells, the largest. Weights 0.4 and 0.7 for a word with
      // list weight 2.0 add 1.4 to the sum, while the bias is added unscaled.
      if (!filter_->drop(c.word)) best.keep_larger(c.word, c.weight);
    }
  double sum = 0.0;
  for (const auto& [word, weight] : input_->word_weights) {
    if (word == k_ww_bias) sum += weight;
    else if (best.contains(word)) sum += static_cast<double>(weight) * best.at(word);
  }
  return static_cast<float>(sum);
}

// ---- input vectors ----------------------------------------------------------------------------

std::vector<float> unigram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter) {
  filtered_word_map<float> g(filter);
  for (const onebest_rec& w : words) {
    if (takes_part(w.content, filter)) g.keep_larger(w.content, w.gwpp);
  }
  std::vector<float> out(names.size(), 0.0f);
  for (std::size_t v = 0; v < names.size(); ++v)
    if (g.contains(names[v])) out[v] = g.at(names[v]);
  return out;
}

std::vector<float> bigram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter) {
  return ngram_input(words, names, filter, 2);
}

std::vector<float> trigram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter) {
  return ngram_input(words, names, filter, 3);
}

// ---- regressions ------------------------------------------------------------------------------

void freetxt_rbm_ww_hit_base::register_keys(cfg_keys k) {
  k.add_optional("reg_res_type", &reg_res_type_, reg_res_type_, "which of the record's regressions gives the weights: 0 word weights, 1 lasso")
      .within(0, 1);
  freetxt_calculator_base::register_keys(k);
}

float freetxt_rbm_ww_hit_base::compute() {
  // No filter is demanded here: with a null one the input builders leave out only the sentence
  // markers and match names exactly.
  if (!input_) return 0.0f;
  const std::vector<float>* weights = nullptr;
  if (reg_res_type_ == 0) weights = order_ == 1 ? &input_->ww_uni : order_ == 2 ? &input_->ww_bi : &input_->ww_tri;
  else if (reg_res_type_ == 1) weights = order_ == 1 ? &input_->lso_uni : order_ == 2 ? &input_->lso_bi : &input_->lso_tri;
  const rbm_ww_model& model = model_of(*input_, order_);
  if (!weights || weights->empty() || model.names.empty()) return 0.0f;
  return rbm_regression(input_of(*input_, order_, filter_), model, *weights);
}

void freetxt_onebest_rbm_ww_hit_order::register_keys(cfg_keys k) {
  k.add_optional("rbm_ww_name", &rbm_ww_name_, rbm_ww_name_,
                 "the binary paper's entry that holds the regression's weights");
  freetxt_calculator_base::register_keys(k);
}

int freetxt_onebest_rbm_ww_hit_order::load_paper_weights(const std::string& name, std::vector<float>* out) {
  const char* data = nullptr;
  std::int32_t size = 0;
  const char* at = nullptr;
  std::int32_t len = 0;
  bin_paper_of(input_ ? input_->data_mgr : nullptr, &data, &size, nullptr);
  if (!find_bin_paper_entry(data, size, name, &at, &len)) {
    log_error("eftr_freetxt_factory::gen_rbm_ww_res rbm_model_head or (rbm_ww_head and rbm_lso_head) isn't in paper "
              "head !");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  seri::float_arr v;
  if (len > 0) v.unserialize(at, len);
  // Appends to *out, and the emptiness test below looks at the whole vector, so the caller has to
  // pass an empty one for an entry without values to be reported.
  out->insert(out->end(), v.items.begin(), v.items.end());
  if (out->empty()) {
    log_error("eftr_freetxt_factory::gen_rbm_ww_res the word weight model and lasso model is empty!");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

float freetxt_onebest_rbm_ww_hit_order::order_value(int order) {
  if (!input_) return 0.0f;
  std::vector<float> weights;
  // The entry is read again on each call. A failed load is logged by the loader, and its code ends
  // here as a feature value of 0.
  if (load_paper_weights(rbm_ww_name_, &weights) != 0) return 0.0f;
  const rbm_ww_model& model = model_of(*input_, order);
  if (model.names.empty() || weights.empty()) return 0.0f;
  return rbm_regression(input_of(*input_, order, filter_), model, weights);
}

}  // namespace eftr
