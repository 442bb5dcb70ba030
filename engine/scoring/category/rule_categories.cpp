/*
 * Turns features and scores already stored on the rec paper's nodes into further scores by fixed
 * arithmetic, and stores those back on the same nodes. Each category needs a successful
 * load_model() first, because it binds the papers; the chapter categories also fetch the root's
 * feature list there, while the word and syllable category fetches a list per node inside its own
 * calc(). Categories hand results to one another through attributes in the tree, so the order in
 * which they run matters: word totals have to exist before score_perc_rule_chpt averages them. The
 * standard paper supplies the paper type and the keyword ids.
 */
#include "engine/scoring/category/rule_categories.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <new>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/scoring/category/free_answer_rule.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"
#include "engine/text/textproc/seri_arrays.h"

namespace scorecalc {

namespace {

// The cfg() methods return a reference, so the fallback for a missing environment or configuration
// has to outlive the call; these constants do.
const score_percent_chpt_cfg k_no_percent_cfg{};
const score_sent_rule_chpt_cfg k_no_sent_rule_cfg{};



float clamp5(float v) { return v > 5.0f ? 5.0f : (v < 0.0f ? 0.0f : v); }

// The value stays 0 unless the read stores one. A caller that must tell a missing attribute from a
// stored 0 passes rc, as score_sent_rule_chpt does for "index".
std::int32_t int_attr(eva_data_mgr_i* dm, DOMElement* node, const char* name, int* rc = nullptr) {
  std::int32_t v = 0;
  const int r = get_ref_attr(dm, node, name, &v, nullptr);
  if (rc) *rc = r;
  return v;
}

// The read's code is dropped here, so a score no earlier step stored enters the sums and means
// below as 0.
float float_attr(eva_data_mgr_i* dm, DOMElement* node, const char* name) {
  float v = 0.0f;
  get_ref_attr(name, node, dm, &v);
  return v;
}

// A free answer is scored by what it means (free_answer_rule.h) when its paper carries the meaning
// features of the sentence-meaning model (without it "meaning_answer" is -2, below every cosine)
// and the speech network heard it; otherwise by the shares of words as before.
bool meaning_scored(const eftr::score_list* items, DOMElement* root, float* gap) {
  // *gap is written whatever the result (0 without the item), so a caller has to test the result
  // before using it.
  bool has_answer = false, has_gap = false;
  const float answer = item_value(items, "meaning_answer", &has_answer);
  *gap = item_value(items, "meaning_gap", &has_gap);
  // Finding the item is not enough, since the marker -2 is found as well; the bound turns it away
  // and still lets a cosine of exactly -1 through.
  return has_answer && has_gap && answer >= -1.0f && netev::read_answer_evidence(root).present;
}

// The share of the paper's points the answer covers ("meaning_points": the share, then each
// point's cover), -1 without it; the points' covers into *covers.
float point_share(const eftr::score_list* items, std::vector<float>* covers) {
  // Position gives the repeated items their meaning: 0.5, 0.95, 0.05 under this name yield share
  // 0.5 and covers 0.95 and 0.05. An invalid first item makes the share -1, though the covers
  // after it are still collected.
  float share = -1.0f;
  bool first = true;
  if (!items) return share;
  for (const auto& [n, item] : *items) {
    if (n != "meaning_points") continue;
    if (first) share = item.valid ? item.score : -1.0f;
    else covers->push_back(item.score);
    first = false;
  }
  return share;
}

// Each point's cover as "0.95|0.10", in the paper's order.
std::string cover_text(const std::vector<float>& covers) {
  std::string out;
  char one[32];
  for (float c : covers) {
    // The clamp comes before the printing so that the text stays far within the buffer; a cover of
    // -0.2 prints as 0.00.
    std::snprintf(one, sizeof one, "%.2f", static_cast<double>(std::clamp(c, 0.0f, 1.0f)));
    out += (out.empty() ? "" : "|") + std::string(one);
  }
  return out;
}

// The status is compared as a whole value, not as bits, and a node without the attribute reads as
// 0 and is kept.
bool skipped_status(eva_data_mgr_i* dm, DOMElement* node) {
  const std::int32_t dp = int_attr(dm, node, "dp_message");
  return dp == 32 || dp == 64;
}

// The answer ids of the paper's node "node" whose node_name is "keywords".
std::vector<int> keyword_ids(paper_info_mgr_i* paper) {
  DOMElement* root = paper ? paper->get_root() : nullptr;
  DOMElement* node = root ? paper->find_by_content(root, "node", "node_name", "keywords", 0) : nullptr;
  data_mgr_impl::private_attr* rec = node ? find_private_attr("answer_id", node) : nullptr;
  if (!rec || !rec->data) return {};
  // The stored value is either serialized bytes (dormant) or a live array object, and the cast
  // below is valid only for the latter, so this test has to come first. A missing node, record or
  // value has already given an empty list.
  if (paper->is_dormant(rec->data)) {
    seri::seri_arr<int> read;
    if (rec->size > 0) read.unserialize(static_cast<const char*>(rec->data), rec->size);
    return read.items;
  }
  return static_cast<const seri::seri_arr<int>*>(rec->data)->items;
}


}  // namespace

// The nodes of a level of a paper tree, in tree order.
std::vector<DOMElement*> nodes_below(paper_info_mgr_i* paper, DOMElement* parent, const char* level, int kind) {
  std::vector<DOMElement*> out;
  if (!paper || !parent) return out;
  // Counting and fetching must use the same level and kind, or i would index a different sequence.
  // Null results are dropped, so callers can use each pointer without a test.
  const int n = paper->count_descendants(parent, level, kind);
  for (int i = 0; i < n; ++i)
    if (DOMElement* e = paper->get_descendant(parent, i, level, kind)) out.push_back(e);
  return out;
}

std::vector<DOMElement*> nodes_at(paper_info_mgr_i* paper, const char* level) {
  return nodes_below(paper, paper ? paper->get_root() : nullptr, level);
}

// The first item of that name of a list (0 when absent or no list).
float item_value(const eftr::score_list* list, const char* name, bool* found) {
  // Cleared before the search so that a flag reused from an earlier lookup cannot keep its old
  // true. The item's valid mark is not consulted; its score is returned either way.
  if (found) *found = false;
  if (!list) return 0.0f;
  for (const auto& [n, item] : *list)
    if (n == name) {
      if (found) *found = true;
      return item.score;
    }
  return 0.0f;
}

// The root's own feature list for the chapter categories: -1 without one.
int root_features(paper_info_mgr_i* rec, const eftr::score_list** out) {
  *out = rec ? node_features(rec->get_root()) : nullptr;
  // On failure *out has been set to null, so no list from an earlier paper is left behind.
  return *out ? 0 : -1;
}

// The code is ORed in, not assigned, so that one variable can gather the outcome of several reads;
// the caller has to start it at 0.
std::int32_t paper_int(DOMElement* node, const char* name, int* rc) {
  std::int32_t v = 0;
  const int r = get_private_value(name, node, &v);
  if (rc) *rc |= r;
  return r == 0 ? v : 0;
}

std::string paper_text(DOMElement* node, const char* name) {
  std::string s;
  read_node_text(name, &s, node);
  return s;
}

std::string paper_type_of(paper_info_mgr_i* paper) {
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return {};
  // Zero-filled so that the result is an empty string if the call writes no name.
  char name[256] = {};
  paper->get_node_name(root, name, sizeof name);
  return name;
}

// ---- score_rule_syll_word -------------------------------------------------------------------

int score_rule_syll_word::calc() {
  // A type outside these three, such as "topic", leaves mode_ as it was, which is 0 on a fresh
  // object.
  const std::string type = paper_type_of(paper_node_);
  if (type == "read_word") mode_ = 0;
  else if (type == "read_sentence") mode_ = 1;
  else if (type == "read_chapter") mode_ = 2;
  const char* level = name_ == "score_rule_word" ? "word" : name_ == "score_rule_syll" ? "syll" : nullptr;
  if (!level) return scom::ret_code(scom::ec::fail);
  eva_data_mgr_i* dm = env_->data_mgr;
  for (DOMElement* node : nodes_at(rec_paper_, level)) {
    cur_node_ = node;
    // A syllable's status is its word's (the node above it in the rec paper).
    DOMElement* status = node;
    if (!words()) {
      // When the syllable has no element above it, its own dp_message decides.
      XERCES_CPP_NAMESPACE::DOMNode* p = rec_paper_->parent_of(node);
      if (p && p->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE) status = static_cast<DOMElement*>(p);
    }
    // A skipped node gets no score attribute at all, so whoever averages these scores has to leave
    // out the same nodes; score_perc_rule_chpt applies the same test to words.
    if (skipped_status(dm, status)) continue;
    eftr_items_ = node_features(node);
    if (!eftr_items_) return -1;
    // acquire_eftr() adds to features_ without emptying it, so the previous node's values have to
    // go first.
    features_.clear();
    int r = acquire_eftr();
    const char* step = "acquire_eftr";
    // Each step runs only if the one before returned 0, and step names the one that failed for the
    // log. Unlike the base calc(), this loop does not ask is_eftr_ready(), so an invalid feature
    // is still used. A failure ends the pass with the scores of earlier nodes already stored.
    if (r == 0 && (r = map_score()) != 0) step = "map_score";
    if (r == 0 && (r = adjust_score()) != 0) step = "adjust_score";
    if (r == 0 && (r = output_score()) != 0) step = "output_score";
    if (r != 0) {
      log_error("scorecalc::score_rule_syll_word::calc %s %s failed!", name_.c_str(), step);
      return r;
    }
  }
  return 0;
}

int score_rule_syll_word::map_score() {
  score_ = 0.0f;
  const float n = features_.get("std_paper_word_cnt");
  const bool w = words();
  const char* rule = w ? "word_accuracy_rule" : "syll_accuracy_rule";
  const char* plain = w ? "word_accuracy" : "syll_accuracy";
  switch (mode_) {
    case 0:
      score_ = features_.get(rule);
      // The reduction applies to syllables of a word paper alone: a syllable at 4.0 with the bit
      // set becomes 3.04.
      if (!w && (int_attr(env_->data_mgr, cur_node_, "serr_msg") & 0x800)) score_ *= 0.76f;
      break;
    // The length of the standard text decides: with 4 words the rule feature is taken, with 5 the
    // plain one.
    case 1: score_ = features_.get(n >= 5.0f ? plain : rule); break;
    case 2: score_ = features_.get(plain); break;
    default: break;
  }
  return 0;
}

int score_rule_syll_word::output_score() {
  return put_private_value(env_->attr_pools, cur_node_, words() ? "total_score" : "syll_score", score_,
                           k_attr_kind_output);
}

// ---- score_perc_rule_chpt -------------------------------------------------------------------

int score_perc_rule_chpt::load_model() {
  // The base has to run first, since it sets the rec_paper_ that root_features() reads.
  if (const int r = score_category_base::load_model()) return r;
  return root_features(rec_paper_, &eftr_items_);
}

// Stores each sentence's word count and total, then the root's word count. use_standard_ must be
// settled before the call, because it picks the formula. A sentence without a feature list ends
// the pass with -1 before the root's count is written.
int score_perc_rule_chpt::sentence_pass() {
  eva_data_mgr_i* dm = env_->data_mgr;
  heap_mgr* heap = env_->attr_pools;
  std::int32_t total = 0;
  for (DOMElement* s : nodes_at(rec_paper_, "sentence")) {
    const eftr::score_list* list = node_features(s);
    if (!list) return -1;
    const float c = item_value(list, "sent_word_cnt");
    put_private_value(heap, s, "word_count", static_cast<std::int32_t>(c), k_attr_kind_output);
    total = static_cast<std::int32_t>(static_cast<float>(total) + c);
    const float a = float_attr(dm, s, "accuracy_score"), f = float_attr(dm, s, "fluency_score");
    // With accuracy 4, fluency 3 and standard 5 the total is 4.0; without the standard score it is
    // 3.5. These sentence totals do not pass through adjust_score(), which works on score_ alone.
    const float t = use_standard_ ? (f + a + float_attr(dm, s, "standard_score")) / 3.0f : (f + a) * 0.5f;
    put_private_value(heap, s, "total_score", t, k_attr_kind_output);
  }
  put_private_value(heap, rec_paper_->get_root(), "word_count", total, k_attr_kind_output);
  return 0;
}

int score_perc_rule_chpt::map_score() {
  eva_data_mgr_i* dm = env_->data_mgr;
  heap_mgr* heap = env_->attr_pools;
  DOMElement* root = rec_paper_->get_root();
  const std::string type = paper_type_of(paper_node_);
  // Word totals of 4 and 2 beside one skipped word give 3.0, because the skipped word is left out
  // of the divisor too. A paper with no counted word scores 0. The early return means a word paper
  // gets no sentence pass.
  if (type == "read_word") {
    double sum = 0.0;
    int n = 0;
    for (DOMElement* w : nodes_at(rec_paper_, "word")) {
      if (skipped_status(dm, w)) continue;
      sum += float_attr(dm, w, "total_score");
      ++n;
    }
    score_ = n ? static_cast<float>(sum / n) : 0.0f;
    put_private_value(heap, root, "accuracy_score", score_, k_attr_kind_output);
    return 0;
  }
  const bool sentence = type == "read_sentence" || type == "topic";
  if (type != "read_chapter" && !sentence) return 0;
  // The count comes from the list "sent_score_eftr", not from the root list held in eftr_items_.
  // It has to be read before sentence_pass(), which goes by the flag.
  if (sentence && item_value(node_features(root, "sent_score_eftr"), "std_paper_word_cnt") >= 5.0f) use_standard_ = 1;
  if (const int r = sentence_pass()) return r;
  // On a topic paper score_perc_rule_chpt_1 is a writer of this accuracy_score, so it has to run
  // earlier for its value to count here.
  const float a = float_attr(dm, root, "accuracy_score");
  float f = float_attr(dm, root, "fluency_score");
  float gap = 0.0f;
  if (type == "topic" && meaning_scored(eftr_items_, root, &gap)) {
    // What the answer means decides; the delivery (rate, long pauses, confident words) weighs it.
    const free_answer_rule& rule = shipped_free_answer_rule();
    f = rule.fluency(item_value(eftr_items_, "speeking_speed"), item_value(eftr_items_, "long_pause"),
                     item_value(eftr_items_, "good_word_ratio"));
    // The stored fluency is replaced as well, so that the root's fluency_score is the one its
    // total was built from.
    put_private_value(heap, root, "fluency_score", f, k_attr_kind_output);
    score_ = rule.total(a, f);
    return 0;
  }
  put_private_value(heap, root, "fluency_score", f, k_attr_kind_output);
  // The extra test for sentence keeps a chapter's root on the two-part mean even if the flag is
  // still set from an earlier paper.
  score_ = sentence && use_standard_ ? (f + a + float_attr(dm, root, "standard_score")) / 3.0f : (f + a) * 0.5f;
  return 0;
}

int score_perc_rule_chpt::output_score() {
  return put_private_value(env_->attr_pools, rec_paper_->get_root(), "total_score", score_, k_attr_kind_output);
}

int score_perc_rule_chpt::reset() {
  score_ = 0.0f;
  return clear_eftr();
}

// ---- score_perc_rule_chpt_1 -----------------------------------------------------------------

int score_perc_rule_chpt_1::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  return root_features(rec_paper_, &eftr_items_);
}

// Stores its results directly and leaves score_ alone, so the scale, offset and limits of
// adjust_score() do not reach them; that is why the values computed here are clamped on the spot.
// The base calc() skips this method when is_eftr_ready() is false, and then none of these
// attributes is written.
int score_perc_rule_chpt_1::map_score() {
  heap_mgr* heap = env_->attr_pools;
  DOMElement* root = rec_paper_->get_root();
  if (paper_type_of(paper_node_) == "topic") {
    float gap = 0.0f;
    const bool meaning = meaning_scored(eftr_items_, root, &gap);
    for (const auto& [n, item] : *eftr_items_) {
      if (n == "speeking_speed") put_private_value(heap, root, "speeking_speed", item.score, k_attr_kind_output);
      if (n == "word_hit123") {
        std::vector<float> covers;
        // Three ways to an accuracy, in this order: the share of points covered, then the gap with
        // word and keyword hits, then the word hits alone. A share of -1 stands for no meaning
        // score or no usable points and leads to the later two. By word hits alone, 0.7 gives 3.5.
        const float share = meaning ? point_share(eftr_items_, &covers) : -1.0f;
        float a = 0.0f;
        if (share >= 0.0f) {
          // The paper's points covered decide what the answer says; the result names each one's cover.
          a = shipped_free_answer_rule().accuracy_by_points(share, item.score, gap);
          put_private_attr_text(heap, root, "point_cover", cover_text(covers).c_str());
        } else {
          a = meaning ? shipped_free_answer_rule().accuracy(gap, item.score, item_value(eftr_items_, "keyword_hit"))
                      : clamp5(item.score * 5.0f);
        }
        put_private_value(heap, root, "accuracy_score", a, k_attr_kind_output);
      }
    }
  }
  bool found = false;
  const float g = item_value(eftr_items_, "rsp_gwpp", &found);
  // The test on found matters: an absent item reads as 0, which would map to 6.25 and be clamped
  // to a full 5. A value of -1 gives 4.5, and -4 gives -0.75, clamped to 0.
  if (found) put_private_value(heap, root, "phone_score", clamp5(1.75f * g + 6.25f), k_attr_kind_output);
  return 0;
}

int score_perc_rule_chpt_1::reset() {
  score_ = 0.0f;
  return 0;
}

// ---- score_percent_chpt ---------------------------------------------------------------------

const score_percent_chpt_cfg& score_percent_chpt::cfg() const {
  if (!env_ || !env_->cfg) return k_no_percent_cfg;
  const score_mapping_cfg& m = env_->cfg->score_mapping;
  return item_cfg(m.percent_chpt_items, name_, m.percent_chpt);
}

int score_percent_chpt::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  return root_features(rec_paper_, &eftr_items_);
}

int score_percent_chpt::map_score() {
  std::string list = cfg().score_eftr_list;
  // Blanks and tabs become bars so that one separator is enough for the split: "a b|c" holds three
  // names.
  std::replace(list.begin(), list.end(), ' ', '|');
  std::replace(list.begin(), list.end(), '\t', '|');
  std::vector<std::string> names;
  scom::split_str("|", list.c_str(), &names, true, true);
  score_ = 0.0f;
  int count = 0;
  for (const std::string& name : names) {
    bool found = false;
    const float v = item_value(eftr_items_, name.c_str(), &found);
    // A configured feature that is absent fails the category; leaving it out would quietly turn
    // the score into a mean over fewer features.
    if (!found) {
      log_error("scorecalc::score_percent_chpt::map_score cannot find eftr \"%s\".", name.c_str());
      return -1;
    }
    score_ += v;
    ++count;
  }
  // An empty list scores 0.
  score_ = count ? score_ / static_cast<float>(count) * 5.0f : 0.0f;
  return 0;
}

int score_percent_chpt::adjust_score() {
  // Has to be set before the base call, which hands it to clamp_score() to decide whether a score
  // at the maximum is lowered a little.
  defend_max_ = cfg().is_defend_max;
  return score_category_base::adjust_score();
}

int score_percent_chpt::output_score() {
  const std::string& name = cfg().score_name;
  // Without a configured name the score is stored nowhere, and this counts as success.
  if (name.empty()) return 0;
  return put_private_value(env_->attr_pools, rec_paper_->get_root(), name.c_str(), score_, k_attr_kind_output);
}

int score_percent_chpt::reset() {
  score_ = 0.0f;
  return clear_eftr();
}

// ---- score_sent_rule_chpt -------------------------------------------------------------------

const score_sent_rule_chpt_cfg& score_sent_rule_chpt::cfg() const {
  if (!env_ || !env_->cfg) return k_no_sent_rule_cfg;
  const score_mapping_cfg& m = env_->cfg->score_mapping;
  return item_cfg(m.sent_rule_chpt_items, name_, m.sent_rule_chpt);
}

int score_sent_rule_chpt::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  return root_features(rec_paper_, &eftr_items_);
}

int score_sent_rule_chpt::map_score() {
  const std::vector<int> keywords = keyword_ids(paper_node_);
  const score_sent_rule_chpt_cfg& c = cfg();
  score_ = 0.0f;
  std::vector<int> hits;
  int last = 0;
  for (DOMElement* s : nodes_at(rec_paper_, "sentence")) {
    const std::int32_t index = int_attr(env_->data_mgr, s, "index", &last);
    if (last != 0) continue;
    // Only indexes already counted as hits are passed over. A keyword sentence that stayed below
    // the threshold is not recorded, so a later node with the same index can still hit. Keeping
    // hits free of repeats is what makes the size comparison at the end meaningful.
    if (std::find(hits.begin(), hits.end(), index) != hits.end()) continue;
    const eftr::score_list* list = node_features(s);
    if (!list) return -1;
    const float g = item_value(list, "weighted_avg_gppp");
    if (std::find(keywords.begin(), keywords.end(), index) != keywords.end()) {
      // A 0 stands for an absent feature too, so it is excluded by itself; with a negative
      // threshold it would otherwise pass as a good reading.
      if (g != 0.0f && g > c.right_threshold) {
        score_ = 5.0f;
        hits.push_back(index);
      }
    } else if (g != 0.0f && g > c.wrong_threshold) {
      // Needed although the sizes are compared below, because every keyword may have been hit
      // before the wrong sentence turned up. One such sentence settles the result, so the loop
      // ends.
      score_ = 0.0f;
      last = 0;
      break;
    }
  }
  // With keywords 2 and 5 and only 2 hit, the sizes are 1 and 2 and the score falls back to 0.
  // Without keywords both are 0 and the score is still its initial 0.
  if (hits.size() != keywords.size()) score_ = 0.0f;
  return last;
}

int score_sent_rule_chpt::output_score() {
  DOMElement* root = rec_paper_->get_root();
  // The bitwise or makes both writes happen even if one fails; a logical or could stop after the
  // first.
  return put_private_value(env_->attr_pools, root, "score", score_, k_attr_kind_output) |
         put_private_value(env_->attr_pools, root, "total_score", score_, k_attr_kind_output);
}

int score_sent_rule_chpt::reset() {
  score_ = 0.0f;
  return clear_eftr();
}

// The name is passed on to the object because it still matters there: it selects the node level of
// the word and syllable category and the configuration entry of the configured ones. Null means an
// unknown name or a failed allocation.
score_category_i* create_rule_category(const std::string& n) {
  if (n == "score_rule_syll" || n == "score_rule_word") return new (std::nothrow) score_rule_syll_word(n);
  if (n == "score_perc_rule_chpt") return new (std::nothrow) score_perc_rule_chpt(n);
  if (n == "rule_perc_score") return new (std::nothrow) score_perc_rule_chpt_1(n);
  if (n == "perc_total_acc_score" || n == "perc_total_integ_score") return new (std::nothrow) score_percent_chpt(n);
  if (n == "perc_sent_rule_score") return new (std::nothrow) score_sent_rule_chpt(n);
  return nullptr;
}

}  // namespace scorecalc
