/*
 * Rates how much of the paper's answers, keywords and key points was heard, by handing the
 * matching lists of the input record to shared rate functions. The compute() methods differ in
 * which lists they pass, in the threshold, and in whether they read one-best words or confusion
 * network cells. Two do more work of their own: the windowed unhit rate, which looks for the
 * on-topic stretch of an answer, and the incremental key point rate, which carries state from one
 * key point to the next. Without an input record they all return 0.
 */
#include "engine/features/freetxt/calc_hits.h"

#include <algorithm>
#include <cfloat>

#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/features/freetxt/filtered_tables.h"

namespace eftr {

namespace {

constexpr float k_every = -3.4028235e38f;  // a low threshold every confidence passes

}  // namespace

float freetxt_onebest_word_hit::compute() {
  if (!input_) return 0.0f;
  return answer_hit_rate_wfre(input_->answers, input_->onebest_words, rec_threshold_);
}

void freetxt_keyword_base::register_keys(cfg_keys k) {
  // The key's default is the member's current value, so the initialiser in the class is the one
  // place that sets it.
  k.add_optional("is_check_halfkeyword", &is_check_halfkeyword_, is_check_halfkeyword_,
                 "the half-keyword lists count too: the larger of the two rates");
  freetxt_calculator_base::register_keys(k);
}

float freetxt_onebest_keyword_hit::compute() {
  if (!input_) return 0.0f;
  const float r = answer_hit_rate(input_->keywords, input_->onebest_words, rec_threshold_, 0, 1.0f);
  if (!is_check_halfkeyword_ || input_->halfkeywords.empty()) return r;
  // Taking the larger rate and not a sum means that the option can raise the result but never
  // lower it. The half lists are rated with 0.5 where the full lists get 1.0.
  return std::max(r, answer_hit_rate(input_->halfkeywords, input_->onebest_words, rec_threshold_, 0, 0.5f));
}

float freetxt_onebest_antikeyword_hit::compute() {
  if (!input_) return 0.0f;
  // Only the anti-keyword lists are read; the half-keyword switch has no effect on this value.
  return answer_hit_rate(input_->antikeywords, input_->onebest_words, rec_threshold_);
}

float freetxt_cn_weight_keyword_hit::compute() {
  if (!input_) return 0.0f;
  // The cells carry weights of their own, so rec_threshold_ is not applied here.
  const float r = cn_answer_hit_rate(input_->keywords, input_->cn_cells, 1.0f);
  if (!is_check_halfkeyword_ || input_->halfkeywords.empty()) return r;
  return std::max(r, cn_answer_hit_rate(input_->halfkeywords, input_->cn_cells, 0.5f));
}

float freetxt_onebest_all_word_hit::compute() {
  if (!input_) return 0.0f;
  return answer_hit_rate(joined(input_->answers), input_->onebest_words, rec_threshold_);
}

float freetxt_onebest_all_word_unhit::compute() {
  if (!input_) return 0.0f;
  // With k_every, words heard with low confidence count too, so unsure speech outside the answers
  // is not hidden.
  return answer_unhit_rate(joined(input_->answers), input_->onebest_words, k_every, 0, 0.0f);
}

std::vector<std::vector<onebest_rec>> freetxt_onebest_mid_word_unhit::windows(const std::vector<onebest_rec>& words) {
  std::vector<std::vector<onebest_rec>> out;
  std::vector<onebest_rec> current;
  for (std::size_t i = 0; i < words.size(); ++i) {
    current.push_back(words[i]);
    // A full window is emitted only while at least 5 words, this one included, remain. Ten words
    // give windows 0-4 and 1-5, then 2-9 with the leftover 8 words; eight words or fewer give a
    // single window.
    if (current.size() >= 5 && words.size() - i >= 5) {
      out.push_back(current);
      current.erase(current.begin());
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

float freetxt_onebest_mid_word_unhit::compute() {
  if (!input_) return 0.0f;
  const std::vector<word_list> answer = joined(input_->answers);
  const float whole = answer_unhit_rate(answer, input_->onebest_words, k_every, 0, 0.0f);
  const std::vector<std::vector<onebest_rec>> w = windows(input_->onebest_words);
  // Three windows need at least 10 words. Shorter answers, and those without a filter, keep the
  // plain rate.
  if (w.size() < 3 || !filter_) return whole;
  std::vector<float> u;
  for (const auto& window : w) u.push_back(answer_unhit_rate(answer, window, k_every, 0, 0.6f));
  std::size_t first = u.size();
  for (std::size_t i = 0; i < u.size(); ++i)
    if (u[i] < 0.1f) {
      first = i;
      break;
    }
  std::size_t last = 0;
  // The search runs backwards and stops at window 1, so last == 0 means that no window after the
  // first is below 0.1. Once last is set, first is at most last, because the forward search would
  // have stopped there too.
  for (std::size_t i = u.size(); i-- > 1;)
    if (u[i] < 0.1f) {
      last = i;
      break;
    }
  if (last == 0) return whole;
  double sum = 0.0, count = 0.0;
  for (std::size_t i = first; i <= last; ++i) {
    // The final window can hold more than 5 words and is weighted by its real size. Rates 0.4,
    // 0.0, 0.2 and 0.0 with 8 words at the end use windows 1 to 3: (0 + 0.2 x 5 + 0) / 18 = 0.056.
    const double n = i + 1 == w.size() ? static_cast<double>(w[i].size()) : 5.0;
    sum += u[i] * n;
    count += n;
  }
  return count > 0.0 ? static_cast<float>(sum / count) : whole;
}

float freetxt_cn_weight_word_hit::compute() {
  if (!input_) return 0.0f;
  return cn_answer_hit_rate_wfre(input_->answers, input_->cn_cells);
}

namespace {

// The mean of rate over the key points; 0 without key points.
template <class Rate>
float keypoint_mean(const std::vector<keypoint>& points, Rate rate) {
  // Key points rated 0 still count in the divisor; only an empty list is special, as it would
  // divide by zero.
  if (points.empty()) return 0.0f;
  double sum = 0.0;
  for (const keypoint& k : points) sum += rate(k);
  return static_cast<float>(sum / static_cast<double>(points.size()));
}

}  // namespace

float freetxt_onebest_kp_word_hit::compute() {
  if (!input_) return 0.0f;
  return keypoint_mean(input_->keypoints, [this](const keypoint& k) {
    return answer_hit_rate(k.words, input_->onebest_words, rec_threshold_);
  });
}

float freetxt_onebest_kp_keyword_hit::compute() {
  if (!input_) return 0.0f;
  return keypoint_mean(input_->keypoints, [this](const keypoint& k) {
    return answer_hit_rate(k.keywords, input_->onebest_words, rec_threshold_);
  });
}

float freetxt_onebest_kp_all_word_hit::compute() {
  if (!input_) return 0.0f;
  return keypoint_mean(input_->keypoints, [this](const keypoint& k) {
    return answer_hit_rate(joined(k.words), input_->onebest_words, rec_threshold_);
  });
}

float freetxt_onebest_kp_inc_word_hit::compute() {
  if (!input_) return 0.0f;
  // Declared outside the lambda so that it lasts across key points. The result depends on their
  // order, and keypoint_mean must keep visiting them from first to last.
  filtered_word_set taken(filter_);
  return keypoint_mean(input_->keypoints, [&](const keypoint& k) {
    const double n = static_cast<double>(k.keywords.size());
    filtered_word_map<int> counts(filter_);
    for (const word_list& list : k.keywords) {
      // Counts a word once per list however often the list repeats it, so the count is the number
      // of lists holding it.
      filtered_word_set distinct(filter_);
      for (const std::string& w : list) distinct.insert(w);
      for (const std::string& w : distinct.members()) ++counts.at(w);
    }
    word_list fresh;
    for (const auto& [w, c] : counts.entries()) {
      // With three lists a word in two of them passes (0.67) and a word in one does not (0.33). A
      // word that fails is not marked as taken, so a later key point can still claim it.
      if (taken.contains(w) || !(n > 0.0 && c / n >= 0.5)) continue;
      // The word is taken whether or not it was heard.
      taken.insert(w);
      fresh.push_back(w);
    }
    return answer_hit_rate({fresh}, input_->onebest_words, rec_threshold_);
  });
}

float freetxt_onebest_tf_idf_word_hit::compute() {
  if (!input_) return 0.0f;
  return tf_idf_hit(input_->answers, input_->onebest_words, &input_->answer_tfidf, input_->tfidf_norms,
                    fixed_threshold_);
}

float freetxt_onebest_tf_idf_all_word_hit::compute() {
  if (!input_) return 0.0f;
  // back() below needs a non-empty list.
  if (input_->tfidf_norms.empty()) return no_value("tf_idf_all_word_hit", "no norm of all answers");
  tfidf_maps all{input_->all_tfidf};
  // The joined answers form one list, so the map and the norm are wrapped as single-element lists
  // to match it; the last norm serves for all answers together.
  return tf_idf_hit(joined(input_->answers), input_->onebest_words, &all, {input_->tfidf_norms.back()},
                    fixed_threshold_);
}

float freetxt_cn_weight_tf_idf_word_hit::compute() {
  if (!input_) return 0.0f;
  return cn_tf_idf_hit(input_->answers, input_->cn_cells, &input_->answer_tfidf, input_->tfidf_norms, 1.0f);
}

}  // namespace eftr
