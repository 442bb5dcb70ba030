/*
 * Decides which words and frames of a recognised sentence are aligned, finds how those words are
 * pronounced, and measures an aligned phone. The measure comes either from competing decoded units
 * or from five network values per frame. No function keeps state between calls: results leave
 * through return values, out-parameters and the decoded units handed in. Both per-label sums
 * delegate to fa_helpers::sum_frame_values and differ only in the callback that supplies a frame's
 * values.
 */
#include "engine/decode/submods/sfr_steps.h"

#include <cmath>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/data_buffer.h"
#include "engine/decode/search/search_score.h"
#include "engine/decode/submods/fa_helpers.h"
#include "engine/decode/submods/trvd_paper.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/text/textproc/seri_arrays.h"

namespace sfr {

// Once taking goes off the walk continues only to move the last frame. For words A (gwpp -1), B
// (gwpp -2) and C without a gwpp, the words are A and B, the mean is -1.5, and last is still C's
// end_pos.
sentence_pick select_sentence(paper_info_mgr_i* tree, DOMElement* sentence, bool sel_data, float threshold) {
  sentence_pick pick;
  if (!tree || !sentence) return pick;
  constexpr int k_any = paper_info_mgr_i::kind_node;
  bool taking = true, first_seen = false;
  double sum = 0.0;
  int count = 0;
  for (DOMElement* w = tree->first_at_level(sentence, "word", k_any); w; w = tree->next_of_kind(w, k_any, sentence)) {
    std::string content;
    std::int32_t end = 0;
    float gwpp = 0.0f;
    const bool has_content = read_node_text("content", &content, w) == 0;
    const bool has_end = get_private_value("end_pos", w, &end) == 0;
    const bool has_gwpp = get_private_value("gwpp", w, &gwpp) == 0;
    if (has_end) pick.last = end;
    if (!taking) continue;
    if (!has_content || !has_end || !has_gwpp) {
      taking = false;
      continue;
    }
    if (!first_seen) {
      first_seen = true;
      std::int32_t beg = 0;
      if (get_private_value("beg_pos", w, &beg) != 0) {
        beg = 0;
        taking = false;  // this word is taken, no later one
      }
      pick.first = beg;
    }
    // Tested after the first-frame step, so a leading "<s>" still supplies pick.first although its
    // gwpp stays out of the mean.
    if (content == "<s>" || content == "</s>") continue;
    sum += gwpp;
    ++count;
    pick.words.push_back(content);
  }
  pick.mean_gwpp = count ? static_cast<float>(sum / count) : 0.0f;
  pick.selected = count > 0 && (!sel_data || pick.mean_gwpp > threshold);
  return pick;
}

namespace {

// The pronunciation text of the first source holding the word, or false.
bool lookup(const vocabulary_sources& from, const std::string& word, std::string* text) {
  // A source that is missing or lacks the word passes the search on; the first hit wins and later
  // sources are not asked.
  if (from.customer && from.customer->Lookup(word.c_str(), text)) return true;
  if (from.new_words) {
    const auto it = from.new_words->find(word);
    if (it != from.new_words->end()) {
      log_debug("decinvoke::segment_fa_rec::get_vocabulary_from_res trvd word is \"%s\" - \"%s\"", word.c_str(),
                it->second.c_str());
      *text = it->second;
      return true;
    }
  }
  return from.embedded && from.embedded->Lookup(word.c_str(), text);
}

}  // namespace

int vocabulary(const vocabulary_sources& from, const std::string& word, std::vector<std::string>* prons) {
  prons->clear();
  std::string text;
  if (lookup(from, word, &text)) {
    scom::split_str("|", text.c_str(), prons, true, true);
    // An entry that splits to nothing ends the search here: neither a later source nor the hyphen
    // split is tried for it.
    if (!prons->empty()) return 0;
    log_error("decinvoke::segment_fa_rec::get_vocabulary_from_res word \"%s\" in res formate is error.", word.c_str());
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // Only reached when the whole word is unknown, so a listed hyphenated word keeps its own entry.
  // "a-b-c" splits into "a" and "b-c", and "b-c" may split again; the recursion ends because each
  // part is shorter than the word. If either part fails, its code is returned and prons stays
  // empty.
  const std::size_t dash = word.find('-');
  if (dash != std::string::npos) {
    std::vector<std::string> left, right;
    if (const int rc = vocabulary(from, word.substr(0, dash), &left)) return rc;
    if (const int rc = vocabulary(from, word.substr(dash + 1), &right)) return rc;
    // Left {x, y} and right {p, q} give "x p", "x q", "y p", "y q".
    for (const std::string& l : left)
      for (const std::string& r : right) prons->push_back(l + " " + r);
    return 0;
  }
  log_error("decinvoke::segment_fa_rec::get_vocabulary_from_res word \"%s\" in res formate is error.", word.c_str());
  return scom::ret_code(scom::ec::data_not_found);
}

int load_new_words(const char* paper, std::int32_t size, std::map<std::string, std::string>* out) {
  trvd_paper::block b;
  if (!trvd_paper::find_entry(paper, size, "NEW_WORDS", &b)) {
    log_error("prepare_map::load_paper_trvd_exword new_words_head isn't in paper head !");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  seri::str_pair_arr words;
  // An entry of size 0 is a valid empty list: nothing is added and the call succeeds.
  if (b.size > 0)
    if (const int rc = words.unserialize(b.data, b.size)) return rc;
  // emplace does not overwrite, so a word already in out keeps its pronunciations, and the first
  // of two equal words in the list wins.
  for (auto& [w, p] : words.items) out->emplace(w, p);
  return 0;
}

// Example with n = 10 and a cap of 0: the target totals -50 and one other competitor -70, so r =
// -5, the sum is exp(0) + exp(-2) = 1.135 and the result about -0.127. With a cap of 0 or more the
// target itself adds 1, so the result cannot rise above 0.
int calc_gwpp(std::vector<decinvoke::decoded_unit>* competitors, std::uint8_t target, float* result, float cap) {
  if (!competitors || !result) return scom::ret_code(scom::ec::null_pointer);
  if (competitors->empty()) {
    log_error("segment_fa_rec::calc_gwpp rec_label is empty!");
    return scom::ret_code(scom::ec::fail);
  }
  const decinvoke::decoded_unit* ref = nullptr;
  for (const decinvoke::decoded_unit& c : *competitors)
    if (c.mark[1] == target) {
      ref = &c;
      break;
    }
  if (!ref) {
    log_error("segment_fa_rec::calc_gwpp fa id is not in the rec label!");
    return scom::ret_code(scom::ec::fail);
  }
  decinvoke::decoded_unit& first = competitors->front();
  const std::int32_t n = first.end - first.start;
  if (n <= 0) {
    // No frame to share the scores out: nothing to measure.
    log_error("segment_fa_rec::calc_gwpp the first competitor spans no frame; gwpp 0.");
    *result = first.gwpp = 0.0f;
    return 0;
  }
  const double r = static_cast<double>(ref->total_likelihood) / n;
  double sum = 0.0;
  // Every total is divided by the first competitor's frame count, not by its own. The cap bounds
  // what a single better-scoring competitor can add to the sum.
  for (const decinvoke::decoded_unit& c : *competitors)
    sum += std::exp(std::min(static_cast<double>(c.total_likelihood) / n - r, static_cast<double>(cap)));
  *result = first.gwpp = static_cast<float>(-std::log(sum));
  return 0;
}

void sum_neural_rows(std::vector<decinvoke::decoded_unit>* path, int offset, int outputs,
                     const std::function<const float*(int)>& row_of) {
  constexpr int k_outputs = 3999, k_first = 3993;
  if (outputs != k_outputs) return;
  fa_helpers::sum_frame_values(path, offset, [&](int j, float* v) {
    const float* row = row_of(j);
    if (!row) return false;
    // Index k_first + 5 is 3998, the last of the 3999 outputs, which is why the count is checked
    // before any row is read.
    for (int k = 0; k < 5; ++k) v[k] = row[k_first + k] - row[k_first + 5];
    return true;
  });
}

bool hidden_frame_values(const hid_layer_record& layer, const float* priors, int prior_count,
                         const std::int16_t* hidden, int count, int j, bool dnn_skip, float* v) {
  constexpr int k_first = 3993, k_rows = 6;
  const int n = layer.hidden_dim;
  // count < n guards the dot product against reading past the hidden vector; the prior check
  // covers all six entries used below.
  if (!hidden || !priors || !layer.weights || !layer.bias || n <= 0 || count < n || prior_count < k_first + k_rows)
    return false;
  long long r = 0;
  const long long half = layer.ring_length / 2;
  // Example: ring_length 100, units_per_block 12, block_count 4, j = 57 with DNN skip. t = 7
  // becomes 6, 6 mod 4 = 2, r = 12 * 2 / 4 = 6, so rows 3999 to 4004 are used.
  if (j >= half && layer.block_count > 0) {
    long long t = j - half;
    if (dnn_skip) t -= t % 2;
    r = static_cast<long long>(layer.units_per_block) * (t % layer.block_count) / layer.block_count;
  }
  if (r < 0 || k_first + r + k_rows > layer.unit_count) return false;
  double z[k_rows];
  for (int k = 0; k < k_rows; ++k) {
    const long long u = k_first + r + k;
    const float a = output_unit_score(hidden, n, layer.weights + u * n, layer.bias[u], layer.multiplier, layer.scale);
    z[k] = 1.2 * (static_cast<double>(a) - priors[k_first + k] - 30.0);
  }
  // The constant 30 cancels in this difference; what remains is 1.2 times the gap between the two
  // prior-corrected scores.
  for (int k = 0; k < 5; ++k) v[k] = static_cast<float>(z[k] - z[5]);
  return true;
}

void sum_hidden_rows(std::vector<decinvoke::decoded_unit>* path, int offset, const hid_layer_record& layer,
                     const float* priors, int prior_count, bool dnn_skip,
                     const std::function<bool(int, std::vector<std::int16_t>*)>& hidden_of) {
  // Lives outside the callback so its storage is reused from frame to frame; it is cleared each
  // time so that its size reflects the current frame only.
  std::vector<std::int16_t> hidden;
  fa_helpers::sum_frame_values(path, offset, [&](int j, float* v) {
    hidden.clear();
    if (!hidden_of(j, &hidden)) return false;
    return hidden_frame_values(layer, priors, prior_count, hidden.data(), static_cast<int>(hidden.size()), j,
                               dnn_skip, v);
  });
}

void release_score_rows(ring_reader<float>* scores, const ring_reader<float>* features, std::int32_t last,
                        bool dnn_skip) {
  if (!scores) return;
  long long end = last;
  // With a negative last and no feature reader the limit is 0, so nothing is released.
  if (end < 0)
    end = features ? static_cast<long long>(features->frames_advanced()) + features->frames_available() : 0;
  if (dnn_skip) end /= 2;
  // The limit is compared with the running total of frames passed, so repeating a call with the
  // same limit releases nothing more. A refused advance ends the loop even when the limit is not
  // reached.
  while (static_cast<long long>(scores->frames_advanced()) < end && scores->advance() == 0) {
  }
}

// With skip and q = 0, frames 4 and 5 both use row 4; with q = 1, frames 5 and 6 both use row 5.
int neural_vector_row(int j, bool dnn_skip, int q) {
  if (!dnn_skip || (j % 2) == (q % 2)) return j;
  return j - 1;
}

}  // namespace sfr
