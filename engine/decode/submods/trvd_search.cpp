/*
 * Matches the words recognised in an item against book texts from an index and leaves the winner
 * on the shared submodule record and the recognition tree's root. init copies the resource names
 * out of the configuration, first_run turns them into resource pointers and takes the tree from
 * the record, and final_run queries, scores and publishes. first_run therefore has to succeed
 * before final_run, which fails without a tree. The resources and the tree are borrowed: fini only
 * forgets the pointers.
 */
#include "engine/decode/submods/trvd_search.h"

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/res/lexical/index_res.h"
#include "engine/text/paper/string_dp.h"

namespace decinvoke {

namespace {

constexpr int k_any = paper_info_mgr_i::kind_node;

int fail() { return scom::ret_code(scom::ec::fail); }

// Members are destroyed in reverse order, so the trace closes before the timer stops and its
// closing work is still timed.
struct scope {
  explicit scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

}  // namespace

trvd_search::trvd_search(const char* name) : sub_module_base(name) {}

trvd_search::~trvd_search() { fini(); }

int trvd_search::init() {
  scope s("decinvoke::trvd_search::init");
  submod_data* d = data();
  if (!d || !d->params) {
    log_error("decinvoke::trvd_search::init the configuration is missing.");
    return scom::ret_code(scom::ec::cfg_item_missing);
  }
  const cfghelper_decinvoke* cfg = d->params;
  // The names are copied into strings of this object, so load_res does not go back to the
  // configuration for them.
  package_ = cfg->res.package;
  styma_name_ = cfg->search_res.styma_words_res_name;
  stop_name_ = cfg->search_res.stop_words_res_name;
  index_name_ = cfg->search_res.index_res_name;
  d->search_started = true;
  return 0;
}

// Forgets pointers only, so a second call, such as the destructor's after an explicit one, does no
// harm. final_run fails afterwards until first_run has found the tree again.
int trvd_search::fini() {
  clear();
  styma_ = stop_ = nullptr;
  index_ = nullptr;
  tree_ = nullptr;
  submod_data_ = nullptr;
  result_node_ = nullptr;
  return 0;
}

int trvd_search::load_res() {
  struct wanted {
    const std::string& name;
    const char* missing;
  };
  // Tells two failures apart: an empty name gives cfg_item_missing, a name the package does not
  // hold gives load_resource. Zero means *out is set.
  auto find = [&](const wanted& w, sres::res_if** out) {
    if (w.name.empty()) {
      log_error("%s", w.missing);
      return scom::ret_code(scom::ec::cfg_item_missing);
    }
    *out = find_package_if(package_, w.name);
    if (!*out) {
      log_error("trvd_search::load_res cannot find the resource %s in the package %s.", w.name.c_str(), package_.c_str());
      return scom::ret_code(scom::ec::load_resource);
    }
    return 0;
  };
  sres::res_if* r = nullptr;
  if (const int rc = find({styma_name_, "trvd_search::load_res styma_dict_res_ is't configured!"}, &r)) return rc;
  styma_ = dynamic_cast<sres::dict_res_i*>(r);
  if (const int rc = find({stop_name_, "trvd_search::load_res stop_dict_res_ is't configured!"}, &r)) return rc;
  stop_ = dynamic_cast<sres::dict_res_i*>(r);
  if (const int rc = find({index_name_, "trvd_search::load_res index_res_ is't configured!"}, &r)) return rc;
  index_ = dynamic_cast<sres::index_res_i*>(r);
  // dynamic_cast yields null for a resource of another kind, so this one test covers all three
  // casts.
  if (!styma_ || !stop_ || !index_) {
    log_error("trvd_search::load_res a resource is not of its kind.");
    return scom::ret_code(scom::ec::load_resource);
  }
  // The index gets both dictionaries on every load, ahead of the query in final_run. set_styma
  // takes the resource base class, hence the cast across from the dictionary interface.
  index_->set_styma(dynamic_cast<sres::SRes_Resource*>(styma_));
  index_->set_stopwords(stop_);
  return 0;
}

int trvd_search::first_run(int) {
  scope s("trvd_search::first_run");
  // The record's clear at the end of an item empties the announcement made at init: every item
  // announces the search again, so that the segmenting alignment waits for its passage.
  if (submod_data* d = data()) d->search_started = true;
  if (const int rc = load_res()) return rc;
  // Once found, the tree is kept for later items until fini; the record is asked only while there
  // is none.
  if (!tree_) {
    submod_data* d = data();
    tree_ = d ? d->trvd_tree : nullptr;
    if (!tree_) {
      log_error("trvd_search::first_run the recognition tree is missing.");
      return fail();
    }
  }
  return 0;
}

std::vector<std::string> trvd_search::recognised_words(paper_info_mgr_i* tree) {
  std::vector<std::string> words;
  DOMElement* root = tree ? tree->get_root() : nullptr;
  if (!root) return words;
  for (DOMElement* w = tree->first_at_level(root, "word", k_any); w; w = tree->next_of_kind(w, k_any, root)) {
    std::string content;
    // A word node whose content cannot be read is skipped, so one bad node does not lose the rest.
    if (read_node_text("content", &content, w) != 0) continue;
    if (content == "<s>" || content == "</s>") continue;
    words.push_back(content);
  }
  return words;
}

// With accuracy 0.1 and correct rate 0.4 the score is 0.04 + 0.24 = 0.28, which is taken. A failed
// alignment gives -100, the value final_run starts its best from, so it can never win.
float trvd_search::candidate_score(const std::string& candidate, const std::vector<std::string>& words) {
  dp::align_input in;
  scom::split_str(", \t", candidate.c_str(), &in.first, false, true);
  in.second = words;
  in.mode = 0;
  dp::string_dp dp(-1.0f, -1.0f, -1.2f, 0.1f, 0.1f, 0.1f);
  if (dp.align(in) != 0) return -100.0f;
  // Summed in double and rounded once: in float, 0.4 x 0.2 + 0.6 x 0.2 comes out above 0.2 and
  // would take a candidate that only reaches the threshold.
  return static_cast<float>(0.4 * static_cast<double>(dp.accuracy) + 0.6 * static_cast<double>(dp.correct_rate));
}

int trvd_search::final_run(int) {
  scope s("decinvoke::trvd_search::final_run");
  submod_data* d = data();
  if (!d || !tree_) return fail();
  candidates_.clear();
  scores_.clear();
  const std::vector<std::string> words = recognised_words(tree_);
  bool found = false;
  // With 15 words there is no query: the candidate list stays empty and the root is still marked,
  // with found false.
  if (words.size() >= k_min_words && index_) {
    std::string query;
    for (const std::string& w : words) query += w + " ";
    std::string result;
    if (index_->GetOneItem(query.c_str(), &result)) scom::split_str("|", result.c_str(), &candidates_, false, true);
    float best = -100.0f;
    std::size_t best_at = 0;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      const float score = candidate_score(candidates_[i], words);
      scores_.push_back(score);
      // The strict comparison keeps the earlier of two equal candidates.
      if (best < score) {
        best = score;
        best_at = i;
      }
    }
    // With no candidates best is still -100, so candidates_ is not indexed when empty.
    if (best > k_take_above) {
      d->kept_flag = true;
      d->kept_text = candidates_[best_at];
      found = true;
    }
  }
  DOMElement* root = tree_->get_root();
  if (!root) return 0;
  heap_mgr* heap = content_heap();
  // Written for every item whose tree has a root, found or not, so a reader of the tree gets an
  // explicit false.
  put_heap_bool(heap, "is_search_paper", root, found);
  put_heap_string(heap, d->kept_text.c_str(), root, "book_text", 257);
  return 0;
}

void install_search_submod() {
  decinvoke_submod_factory::install_maker("search", pexa::make_named_sub_module<trvd_search>);
}

}  // namespace decinvoke
