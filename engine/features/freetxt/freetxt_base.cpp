/*
 * Compares the words of standard answers with recognised words and turns the agreement into rates.
 * check finds the named filter in the factory, so load_res must have supplied the factory by then;
 * each step tests the filter before using it. The hit-rate steps build the keys of one answer,
 * place word values on them and reduce them to a rate, while the tf-idf and unmatched-share steps
 * use filtered sets instead. Each answer is scored on its own and the best score is returned,
 * starting from 0, so an empty answer list scores 0 before any clamping.
 */
#include "engine/features/freetxt/freetxt_base.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "engine/features/alg/rbm.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/freetxt/edit_distance.h"
#include "engine/features/freetxt/filtered_tables.h"
#include "engine/framework/log.h"

namespace eftr {

// The original spellings are kept beside the normalised keys because place offers the filter the
// answer word as written when no key fits directly.
struct freetxt_calculator_base::answer_keys {
  std::set<std::string> raw;                        // the kept answer words, sorted
  std::map<std::string, std::vector<float>> keys;   // normalised form -> values placed there
  std::map<std::string, int> freq;                  // normalised form -> count among the kept words
};

// The cast from void checks nothing: the pointer must have been an eftr_filter_factory pointer
// when it was passed in. It is kept, not owned.
int freetxt_calculator_base::load_res(void* filter_factory) {
  filter_factory_ = static_cast<eftr_filter_factory*>(filter_factory);
  return filter_factory_ ? 0 : -1;
}

int freetxt_calculator_base::set_input(void* input) {
  input_ = static_cast<freetxt_input*>(input);
  return input_ ? 0 : -1;
}

void freetxt_calculator_base::register_keys(cfg_keys k) {
  k.add_optional("rec_threshold", &rec_threshold_, rec_threshold_, "a recognised word below this confidence is not heard")
      .within(0, 1);
  k.add_optional("filter", &filter_name_, std::string(), "the filter factory's filter (a name or a \"-\"-joined group)");
}

int freetxt_calculator_base::check() {
  filter_name_.clear();  // a section without the key finds the filter of no name
  // The result is held back until the filter has been looked up, so filter_ is refreshed even when
  // reading the keys fails.
  const int rc = read_own_keys();
  const std::string& name = filter_name_;
  filter_ = filter_factory_ ? filter_factory_->find(name.c_str()) : nullptr;
  if (!filter_) log_error("freetxt_calculator_base::check %s cannot find filter \"%s\"", name_.c_str(), name.c_str());
  return rc;
}

// Uses filter_ without a test, so callers must have established that it is there.
bool freetxt_calculator_base::eligible(const std::string& word) {
  return word != "<s>" && word != "</s>" && !filter_->drop(word);
}

bool freetxt_calculator_base::need_filter(const char* step) {
  if (filter_) return true;
  no_value(step, "no filter");
  return false;
}

std::vector<onebest_rec> freetxt_calculator_base::heard_words(float threshold) {
  std::vector<onebest_rec> out;
  if (!input_) return out;
  // The comparison is strict: with a threshold of 0.85, a confidence of exactly 0.85 is not heard.
  for (const onebest_rec& w : input_->onebest_words)
    if (eligible(w.content) && w.gwpp > threshold) out.push_back(w);
  return out;
}

word_list freetxt_calculator_base::kept_words(const word_list& answer) {
  word_list out;
  for (const std::string& w : answer)
    if (!filter_->drop(w)) out.push_back(w);
  return out;
}

// Lets several lists be scored as a single answer. The result has one element even for empty
// input, namely an empty answer.
std::vector<word_list> freetxt_calculator_base::joined(const std::vector<word_list>& lists) {
  word_list all;
  for (const word_list& l : lists) all.insert(all.end(), l.begin(), l.end());
  return {all};
}

// Returns the 0 itself so that a step can log, clear the flag and leave in one statement. Nothing
// here sets the flag again.
float freetxt_calculator_base::no_value(const char* step, const char* why) {
  log_error("freetxt_calculator_base::%s %s: %s", step, name_.c_str(), why);
  valid_ = false;
  return 0.0f;
}

// ---- answer keys ------------------------------------------------------------------------------

freetxt_calculator_base::answer_keys freetxt_calculator_base::make_keys(const word_list& answer, bool count) {
  answer_keys k;
  for (const std::string& w : answer) {
    if (filter_->drop(w)) continue;
    k.raw.insert(w);
    const std::string form = filter_->normalise(w);
    // Creates the key with no values, so an answer word nobody said still counts in the
    // denominator. Words with the same form share one key, which is why two inflections under a
    // stemmer count once in the plain rate.
    k.keys[form];
    if (count) ++k.freq[form];
  }
  return k;
}

// The direct key is tried first because it needs no scan of the answer. Otherwise the filter is
// asked about each kept answer word, and a word that matches none leaves the keys unchanged.
void freetxt_calculator_base::place(answer_keys* k, const std::string& word, float value) {
  const std::string form = filter_->normalise(word);
  auto it = k->keys.find(form);
  if (it == k->keys.end()) {
    word_list candidates;
    for (const std::string& a : k->raw)
      if (filter_->match(a, word)) candidates.push_back(filter_->normalise(a));
    if (candidates.empty()) return;
    // Candidates follow the sorted order of raw, which makes the choice among equally near forms
    // independent of the word order in the answer.
    const std::string chosen = candidates.size() == 1 ? candidates.front() : closest_candidate(candidates, form);
    if (chosen.empty()) return;
    it = k->keys.find(chosen);
    // closest_candidate is virtual, so an override could return text that is not a key; such a
    // word is ignored rather than given a new key, which would enlarge the denominator.
    if (it == k->keys.end()) return;
  }
  it->second.push_back(value);
}

// Repeating a word cannot raise the rate, since each key contributes its largest value. With two
// keys holding {0, 1} and {}, the result is (1 + 0) / 2 = 0.5.
float freetxt_calculator_base::hit_rate(const answer_keys& k) {
  if (k.keys.empty()) return 0.0f;
  float sum = 0.0f;
  for (const auto& [form, values] : k.keys)
    if (!values.empty()) sum += *std::max_element(values.begin(), values.end());
  return sum / static_cast<float>(k.keys.size());
}

// The logarithm makes each further repetition worth less. For a single key expected twice and
// heard once with value 1, the rate is ln 2 / ln 3, about 0.63. The counts come from make_keys
// with count set; without them every t is 0 and so is the rate.
float freetxt_calculator_base::wfre_rate(answer_keys* k) {
  double h = 0.0, t_sum = 0.0;
  for (auto& [form, values] : k->keys) {
    const std::size_t t = static_cast<std::size_t>(k->freq[form]);
    const std::size_t n = values.size();
    // Order matters only when there are more values than the t to be summed. For t = 1 and {0, 1}
    // the sort puts 1 first, so the word gets full credit; otherwise all values are summed anyway.
    if (n >= 2 && t < n) std::sort(values.begin(), values.end(), std::greater<float>());
    double s = 0.0;
    for (std::size_t i = 0; i < std::min(t, n); ++i) s += values[i];
    h += std::log(1.0 + s);
    t_sum += std::log(1.0 + static_cast<double>(t));
  }
  return t_sum == 0.0 ? 0.0f : static_cast<float>(h / t_sum);
}

// ---- the steps --------------------------------------------------------------------------------

float freetxt_calculator_base::answer_hit_rate(const std::vector<word_list>& answers,
                                               const std::vector<onebest_rec>& words, float threshold, int, float) {
  if (!filter_) return no_value("answer_hit_rate", "no filter");
  float best = 0.0f;
  for (const word_list& answer : answers) {
    answer_keys k = make_keys(answer, false);
    // A word at or below the threshold is still placed, with 0, which leaves the key's largest
    // value at 0 unless a confident occurrence adds 1.
    for (const onebest_rec& w : words)
      if (eligible(w.content)) place(&k, w.content, w.gwpp > threshold ? 1.0f : 0.0f);
    best = std::max(best, hit_rate(k));
  }
  return best;
}

float freetxt_calculator_base::answer_hit_rate_wfre(const std::vector<word_list>& answers,
                                                    const std::vector<onebest_rec>& words, float threshold) {
  if (!filter_) return no_value("answer_hit_rate_wfre", "no filter");
  float best = 0.0f;
  for (const word_list& answer : answers) {
    // Counting is switched on because wfre_rate needs to know how often each form occurs in the
    // answer.
    answer_keys k = make_keys(answer, true);
    for (const onebest_rec& w : words)
      if (eligible(w.content)) place(&k, w.content, w.gwpp > threshold ? 1.0f : 0.0f);
    best = std::max(best, wfre_rate(&k));
  }
  return best;
}

std::string freetxt_calculator_base::closest_candidate(const word_list& candidates, const std::string& target) {
  if (candidates.empty()) return std::string();
  std::size_t kept = 0;
  int best = 1024;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string& c = candidates[i];
    const int d = static_cast<int>(char_edit_distance(target.data(), static_cast<int>(target.size()), c.data(),
                                                      static_cast<int>(c.size()), nullptr));
    // Strictly smaller, so the first of equal distances stays. A distance of 1024 or more never
    // replaces the initial choice, and the first candidate is then returned.
    if (d < best) {
      best = d;
      kept = i;
    }
  }
  return candidates[kept];
}

float freetxt_calculator_base::answer_unhit_rate(const std::vector<word_list>& answers,
                                                 const std::vector<onebest_rec>& words, float low, int,
                                                 float ceiling) {
  if (!filter_) return no_value("answer_unhit_rate", "no filter");
  float best = 0.0f;
  for (const word_list& answer : answers) {
    // Built with the filter, so membership is decided by the filtered set and not by a plain text
    // comparison here.
    filtered_word_set set(filter_);
    for (const std::string& w : answer)
      if (!filter_->drop(w)) set.insert(w);
    int n = 0, c = 0;
    for (const onebest_rec& w : words) {
      // Words not above low are left out of both counts, so they neither raise nor lower the
      // share.
      if (!eligible(w.content) || !(w.gwpp > low)) continue;
      ++n;
      // With four words above low, one outside the answer and one inside it at or below ceiling,
      // the share is 2 / 4 = 0.5.
      if (!set.contains(w.content) || w.gwpp <= ceiling) ++c;
    }
    // Without a single counted word there is no share to compute, and the test also prevents a
    // division by zero.
    if (n > 0) best = std::max(best, static_cast<float>(c) / static_cast<float>(n));
  }
  return best;
}

float freetxt_calculator_base::cn_answer_hit_rate(const std::vector<word_list>& answers,
                                                  const std::vector<cn_cell_list>& cells, float) {
  if (!filter_) return no_value("cn_answer_hit_rate", "no filter");
  float best = 0.0f;
  for (const word_list& answer : answers) {
    answer_keys k = make_keys(answer, false);
    for (const cn_cell_list& cell : cells)
      for (const cn_candidate& c : cell)
        if (eligible(c.word)) place(&k, c.word, c.weight);
    best = std::max(best, hit_rate(k));
  }
  return best;
}

float freetxt_calculator_base::cn_answer_hit_rate_wfre(const std::vector<word_list>& answers,
                                                       const std::vector<cn_cell_list>& cells) {
  if (!filter_) return no_value("cn_answer_hit_rate_wfre", "no filter");
  float best = 0.0f;
  for (const word_list& answer : answers) {
    answer_keys k = make_keys(answer, true);
    for (const cn_cell_list& cell : cells)
      for (const cn_candidate& c : cell)
        if (eligible(c.word)) place(&k, c.word, c.weight);
    best = std::max(best, wfre_rate(&k));
  }
  return best;
}

float freetxt_calculator_base::rbm_regression(const std::vector<float>& inputs, const rbm_ww_model& model,
                                              const std::vector<float>& weights) {
  // Empty input is an ordinary case: it returns a plain 0, unclamped, and leaves the valid flag
  // alone.
  if (inputs.empty()) return 0.0f;
  const std::size_t hidden = model.weights.size();
  if (model.bias.size() < hidden) return no_value("rbm_regression", "fewer biases than hidden units");
  for (const std::vector<float>& row : model.weights)
    if (row.size() != inputs.size()) return no_value("rbm_regression", "a weight row unlike the input in length");
  // The length of the weight list selects the layout. With 3 inputs and 2 hidden units, 6 weights
  // mean raw inputs plus activations, while 3 weights mean activations alone.
  const bool raw = weights.size() == hidden + inputs.size() + 1;
  std::vector<float> features;
  if (raw) features = inputs;
  const std::vector<float> h = alg::rbm<alg::sigmoid>().propagate_up(model, inputs);
  features.insert(features.end(), h.begin(), h.end());
  // Longer lists are accepted and their surplus ignored; the extra 1 is the constant term in
  // weights[0], which shifts every feature weight by one place.
  if (weights.size() < features.size() + 1) return no_value("rbm_regression", "too few regression weights");
  double v = weights[0];
  for (std::size_t k = 0; k < features.size(); ++k) v += static_cast<double>(features[k]) * weights[k + 1];
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; if max_ is below min_, the result is min_.
  return std::clamp(static_cast<float>(v), min_, std::max(min_, max_));
}

float freetxt_calculator_base::cn_tf_idf_hit(const std::vector<word_list>& answers,
                                             const std::vector<cn_cell_list>& cells, tfidf_maps* tfidf,
                                             const std::vector<float>& norms, float scale) {
  if (!filter_) return no_value("cn_tf_idf_hit", "no filter");
  // The three lists are read with the same index, so the maps and norms must cover every answer;
  // extra entries are not used.
  if (!tfidf || tfidf->size() < answers.size() || norms.size() < answers.size())
    return no_value("cn_tf_idf_hit", "fewer tf-idf maps or norms than answers");
  float best = 0.0f;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    filtered_word_set a(filter_);
    for (const std::string& w : answers[i])
      if (!filter_->drop(w)) a.insert(w);
    filtered_word_map<float> b(filter_);
    for (const cn_cell_list& cell : cells)
      for (const cn_candidate& c : cell) {
        // Candidates outside the answer cannot add to the sum, so they never enter the weight map.
        if (!a.contains(c.word)) continue;
        b.keep_larger(c.word, c.weight);
      }
    double s = 0.0;
    for (const std::string& w : a.members())
      if (b.contains(w)) s += static_cast<double>((*tfidf)[i][w]) * b.at(w);
    // The norm is a divisor, so an answer with norm 0 is passed over and cannot improve on the
    // best so far.
    if (norms[i] != 0.0f) best = std::max(best, static_cast<float>(s / norms[i] * scale));
  }
  return std::clamp(best, min_, std::max(min_, max_));
}

float freetxt_calculator_base::tf_idf_hit(const std::vector<word_list>& answers, const std::vector<onebest_rec>& words,
                                          tfidf_maps* tfidf, const std::vector<float>& norms, float threshold, int,
                                          float) {
  if (!filter_) return no_value("tf_idf_hit", "no filter");
  if (!tfidf || tfidf->size() < answers.size() || norms.size() < answers.size())
    return no_value("tf_idf_hit", "fewer tf-idf maps or norms than answers");
  // Built once before the loop, since the heard words do not depend on which answer is being
  // scored.
  filtered_word_set heard(filter_);
  for (const onebest_rec& w : words)
    if (eligible(w.content) && w.gwpp > threshold) heard.insert(w.content);
  float best = 0.0f;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    filtered_word_set a(filter_);
    for (const std::string& w : answers[i])
      if (!filter_->drop(w)) a.insert(w);
    if (a.empty() || norms[i] == 0.0f) continue;
    double s = 0.0;
    for (const std::string& w : a.members())
      if (heard.contains(w)) {
        // find leaves the caller's map as it is, and a word without an entry adds nothing. With
        // entries 2 and 3 both heard and a norm of 10, the rate is 0.5.
        auto it = (*tfidf)[i].find(w);
        if (it != (*tfidf)[i].end()) s += it->second;
      }
    best = std::max(best, static_cast<float>(s / norms[i]));
  }
  // The lower bound applies even when nothing matched, so a positive min_ lifts a best of 0; the
  // early returns above are not clamped.
  return std::clamp(best, min_, std::max(min_, max_));
}

}  // namespace eftr
