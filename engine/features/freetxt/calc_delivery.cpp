/*
 * Scores how an answer was spoken, and how it reads to a language model, taggers, an answer
 * network and a topic classifier, from the one-best words of the input record. Each compute()
 * stands alone: it reads input_ (and filter_ where words are filtered), keeps its working data in
 * locals and returns one float. Without an input record they all return 0. Most of them start from
 * speech_words, which strips the sentence markers; the others walk the raw list because they
 * filter words themselves or need the original neighbours.
 */
#include "engine/features/freetxt/calc_delivery.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/features/alg/crf_helper.h"
#include "engine/features/alg/std_net.h"
#include "engine/features/freetxt/filtered_tables.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"
#include "engine/res/trvd_res_if.h"
#include "engine/res/svm/multic_svm_classifier.h"

namespace eftr {

namespace {

bool marker(const std::string& w) { return w == "<s>" || w == "</s>"; }

// The pointers refer into in.onebest_words, so they hold only while the record lives and that
// vector is not changed.
std::vector<const onebest_rec*> speech_words(const freetxt_input& in) {
  std::vector<const onebest_rec*> out;
  for (const onebest_rec& w : in.onebest_words)
    if (!marker(w.content)) out.push_back(&w);
  return out;
}

}  // namespace

float freetxt_onebest_wpp::compute() {
  if (!input_ || !need_filter("wpp")) return 0.0f;
  // The answers' words go into a filtered set first, so each heard word is looked up once instead
  // of being compared with every answer word. A word heard twice counts twice in the mean.
  filtered_word_set answer_words(filter_);
  for (const word_list& a : joined(input_->answers))
    for (const std::string& w : a)
      if (!filter_->drop(w)) answer_words.insert(w);
  double sum = 0.0;
  int n = 0;
  for (const onebest_rec& w : input_->onebest_words)
    if (eligible(w.content) && answer_words.contains(w.content)) {
      sum += w.gwpp;
      ++n;
    }
  return n ? static_cast<float>(sum / n) : 0.0f;
}

float freetxt_onebest_word_ave_wpp::compute() {
  if (!input_) return 0.0f;
  const auto words = speech_words(*input_);
  if (words.empty()) return 0.0f;
  double sum = 0.0;
  // The limits keep one badly heard word from pulling the mean down far: confidences 0.5 and 0.9
  // give (0.8 + 0.9) / 2 = 0.85. With at least one word the result is thus never below 0.8, and 0
  // can only mean no words.
  for (const onebest_rec* w : words) sum += std::clamp(w->gwpp, 0.8f, 1.0f);
  return static_cast<float>(sum / static_cast<double>(words.size()));
}

float freetxt_onebest_good_word_ratio::compute() {
  if (!input_) return 0.0f;
  const auto words = speech_words(*input_);
  if (words.empty()) return 0.0f;
  const auto good = std::count_if(words.begin(), words.end(), [](const onebest_rec* w) { return w->gwpp > 0.93f; });
  return static_cast<float>(good) / static_cast<float>(words.size());
}

float freetxt_onebest_speed::compute() {
  if (!input_) return 0.0f;
  const auto words = speech_words(*input_);
  double frames = 0.0;
  // The subtraction is done in double, so an end before its start gives a negative length and not
  // a wrapped one. Pauses between words are not part of the sum.
  for (const onebest_rec* w : words) frames += static_cast<double>(w->end_pos) - w->beg_pos;
  // Catches an empty list as well as times that cancel out or go negative, before the division.
  // Three words lasting 150 frames give 3 x 60000 / 1500 = 120.
  if (!(frames > 0.0)) return 0.0f;
  return static_cast<float>(static_cast<double>(words.size()) * 60.0 * 1000.0 / (frames * 10.0));
}

float freetxt_onebest_pause_cnt::compute() {
  if (!input_) return 0.0f;
  int pauses = 0;
  std::int64_t previous_end = 0;
  for (const onebest_rec* w : speech_words(*input_)) {
    // The limit is strict, so a gap of exactly 10 frames is no pause. Words at 15-40, 48-70 and
    // 90-100 give gaps of 15, 8 and 20, hence 2.
    if (static_cast<std::int64_t>(w->beg_pos) - previous_end > 10) ++pauses;
    previous_end = w->end_pos;
  }
  return static_cast<float>(pauses);
}

float freetxt_onebest_word_count::compute() {
  if (!input_ || !need_filter("word_count")) return 0.0f;
  // The set compares exact strings, so two spellings that the filter would match still count as
  // two.
  std::set<std::string> distinct;
  for (const onebest_rec& w : input_->onebest_words)
    if (eligible(w.content)) distinct.insert(w.content);
  return static_cast<float>(distinct.size());
}

float freetxt_onebest_ori_word_count::compute() {
  if (!input_) return 0.0f;
  int n = 0;
  // Repeated words count each time here, and the filter is optional: without one, only the markers
  // are left out.
  for (const onebest_rec& w : input_->onebest_words)
    if (!marker(w.content) && !(filter_ && filter_->drop(w.content))) ++n;
  return static_cast<float>(n);
}

float freetxt_onebest_tri_gram_sacle::compute() {
  if (!input_) return 0.0f;
  sres::trvd_lm_res_i* lm = input_->res.lm_special;
  if (!lm) return no_value("tri_gram_sacle", "no special language model");
  // The test of the trigram (the word before that, previous word, word).
  auto known = [lm](const std::string& word, const std::string& previous, const std::string& before) {
    return lm->contains(before.c_str(), previous.c_str(), word.c_str()) == 1;
  };
  // The history starts as sentence starts, so the second word is tested as ("<s>", first, second).
  std::string h1 = "<s>", h2 = "<s>", current = "<s>";
  int n = 0, c = 0;
  for (const onebest_rec* w : speech_words(*input_)) {
    h1 = h2;
    h2 = current;
    current = w->content;
    ++n;
    // h2 is still "<s>" only at the first word, which is counted in n but not tested. The closing
    // test after the loop makes up for it: n words give n tests, and the share stays within 0 to
    // 1.
    if (h2 != "<s>" && known(current, h2, h1)) ++c;
  }
  if (n == 0) return 0.0f;
  if (known("</s>", current, h2)) ++c;
  return static_cast<float>(c) / static_cast<float>(n);
}

float freetxt_onebest_nlp_sent_ros::compute() {
  if (!input_) return 0.0f;
  const auto words = speech_words(*input_);
  if (words.empty()) return 0.0f;
  sres::trvd_dict_res_i* dict = input_->res.trvd_dict;
  // Without a dictionary each word has 0 units, so u stays 0 and the result is 0.
  auto units = [dict](const std::string& w) { return dict ? dict->unit_count(w.c_str()) : 0; };
  std::vector<std::string> texts;
  double u = 0.0;
  for (const onebest_rec* w : words) {
    texts.push_back(w->content);
    const int k = units(w->content);
    if (k > 0) u += k;
  }
  crf_helper_impl crf;
  if (const int rc = crf.init(input_->res.crf_pos, input_->res.crf_sent_boundary)) {
    log_error("onebest_nlp_sent_ros::calc crf_obj init failed 0x%x", rc);
    return 0.0f;
  }
  std::vector<std::string> tags;
  // The boundary tagger takes these tags as input, so this step has to come first. texts runs
  // parallel to words, which lets an index into one serve for the other.
  if (const int rc = crf_pos_tagging(&crf, texts, &tags)) {
    log_error("onebest_nlp_sent_ros::calc pos_tagging failed 0x%x", rc);
    return 0.0f;
  }
  std::vector<int> ends;
  if (const int rc = crf_sent_boundary_tagging(&crf, texts, tags, &ends, 0.5)) {
    log_error("onebest_nlp_sent_ros::calc sent_boundary_tagging failed 0x%x", rc);
    return 0.0f;
  }
  double t = 0.0;
  if (ends.empty()) {
    t = static_cast<double>(words.back()->end_pos) - words.front()->beg_pos;
  } else {
    std::int64_t start = words.front()->beg_pos;
    for (int i : ends) {
      // Example: words at 0-30, 30-50 and 50-90 with 2, 1 and 1 units and one end at index 2 give
      // t = 50 - 0 and u = 4 - 1, so 50 / 3 = 16.7 frames per unit.
      const std::size_t k = static_cast<std::size_t>(i);
      // A sentence whose last word starts before the sentence does (damaged times) adds nothing.
      t += static_cast<double>(std::max<std::int64_t>(0, words[k]->beg_pos - start));
      const int units_i = units(words[k]->content);
      // The same test as when the units were added, so only a count that went in is taken out
      // again.
      if (units_i > 0) u -= units_i;
      if (k + 1 < words.size()) start = words[k + 1]->beg_pos;
    }
  }
  // u is 0 when no word outside the sentence ends has units; the test keeps that from dividing by
  // zero.
  return u > 0.0 ? static_cast<float>(t / u) : 0.0f;
}

float freetxt_onebest_match_rate::compute() {
  if (!input_ || input_->fsm.empty()) return 0.0f;
  alg::std_net net;
  if (!net.load(input_->fsm.c_str())) return 0.0f;
  std::vector<std::string> words;
  // The markers stay in: the network gets the whole one-best list, unfiltered.
  for (const onebest_rec& w : input_->onebest_words) words.push_back(w.content);
  return net.match_rate(words);
}

// values must hold at least count entries, since only its data pointer is handed on. *probability
// is written on success only, so callers have to look at the return code first.
int freetxt_onebest_off_topic::topic_probability(const std::vector<float>& values, int count, double* probability) {
  sres::svm_res_i* svm = input_ ? input_->res.paper_svm : nullptr;
  multic_svm_classifier c;
  c.set_sample(values.data(), count);
  if (const int rc = c.set_modul(svm)) return rc;
  if (const int rc = c.predict()) return rc;
  *probability = c.prob_result();
  return 0;
}

float freetxt_onebest_off_topic::compute() {
  // A missing input record also gives a null classifier, so the one test below covers both.
  sres::svm_res_i* svm = input_ ? input_->res.paper_svm : nullptr;
  if (!svm) return 0.0f;
  filtered_word_map<float> present(filter_);
  const std::vector<onebest_rec>& w = input_->onebest_words;
  auto takes_part = [this](const std::string& s) { return !marker(s) && !(filter_ && filter_->drop(s)); };
  for (const onebest_rec& r : w)
    if (takes_part(r.content)) present[r.content] = 1.0f;
  // Pairs are taken from neighbours in the raw list. A marker or dropped word between two kept
  // words therefore prevents their pair instead of joining them across the gap.
  for (std::size_t i = 1; i < w.size(); ++i)
    if (takes_part(w[i - 1].content) && takes_part(w[i].content)) present[w[i - 1].content + "_" + w[i].content] = 1.0f;
  // A negative count is raised to 0, because it would turn into a huge size in the casts below.
  const int dim = std::max(0, svm->get_dim_count());
  const std::vector<std::string>& names = svm->get_ftrname();
  // Each of the dim values is looked up by its name, so a shorter name list would be read past its
  // end.
  if (static_cast<std::size_t>(dim) > names.size()) {
    log_error("freetxt_onebest_off_topic::calc the classifier has %d features and %zu names", dim, names.size());
    return 0.0f;
  }
  // Every feature starts as absent. With the names cat, cat_sat and dog, the heard words "cat sat"
  // give 1, 1, -1.
  std::vector<float> values(static_cast<std::size_t>(dim), -1.0f);
  for (int i = 0; i < dim; ++i)
    if (present.contains(names[static_cast<std::size_t>(i)])) values[static_cast<std::size_t>(i)] = 1.0f;
  double p = 0.0;
  if (topic_probability(values, dim, &p) != 0) return 0.0f;
  return static_cast<float>(p);
}

}  // namespace eftr
