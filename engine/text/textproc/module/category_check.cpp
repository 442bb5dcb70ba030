/*
 * Checks that a parsed paper has what its type requires. The strategy picks a checker by paper
 * type, and the checker compares a "|"-separated list of node names from the configuration with
 * the names collected in the parser context, which must therefore be filled beforehand. Two types
 * go on to check keywords, one against hits recorded in the context and the other against the
 * choices in the tree. A check stops at its first failure and returns an engine code.
 */
#include "engine/text/textproc/module/category_check.h"

#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"
#include "engine/text/textproc/module/tree_values.h"

namespace textproc {

namespace {
using scom::ret_code;
namespace ec = scom::ec;

const cfghelper_textproc* config_of(const parser_base* context) { return context ? context->config() : nullptr; }

// The word lists of the "part" children of the element node named name (each part's words'
// "content" in order): 0, or the code of a word whose content cannot be read.
int part_word_lists(const tree::paper_tree& t, const char* name, std::vector<std::vector<std::string>>* lists) {
  // A missing node is no error here and leaves lists empty; the caller decides what that means.
  DOMElement* node = t.find_by_attr(t.root(), tree::k_node, tree::k_node_name, name);
  if (!node) return 0;
  for (DOMElement* part = t.first_descendant(node, tree::k_part); part; part = t.next_of_kind(part, node)) {
    std::vector<std::string> words;
    for (DOMElement* w = t.first_descendant(part, tree::k_word); w; w = t.next_of_kind(w, part)) {
      std::string text;
      if (const int rc = read_node_text(tree::k_content, &text, w)) {
        log_error("check_keyword_in_choice::get word node content failed!");
        return rc;
      }
      words.push_back(std::move(text));
    }
    // A part without words still adds an empty list, so list positions match part positions.
    lists->push_back(std::move(words));
  }
  return 0;
}

}  // namespace

// Stops at the first name missing from the context's node_name_set and describes it in the error
// record if there is one. Without a context, every name counts as missing.
int category_checker_base::check_necessary_node(const std::string& names) {
  std::vector<std::string> pieces;
  scom::split_str("|", names.c_str(), &pieces, true, true);
  for (const std::string& name : pieces) {
    if (context_ && context_->node_name_set.count(name)) continue;
    if (paper_error_info* record = context_ ? context_->error_info() : nullptr) {
      record->type = 3;
      record->sub_type = 3;
      record->node_name = name;
      record->error_text = name;
    }
    log_error("category_checker_base::check_necessary_node the paper doesn't contain necessary node: \"%s\"!",
              name.c_str());
    return ret_code(ec::ex_paper_format);
  }
  return 0;
}

int category_checker_content::process() {
  const cfghelper_textproc* c = config_of(context_);
  return check_necessary_node(c ? c->pt_content : std::string());
}

int category_checker_word::process() {
  const cfghelper_textproc* c = config_of(context_);
  return check_necessary_node(c ? c->pt_word : std::string());
}

int category_checker_topic::process() {
  const cfghelper_textproc* c = config_of(context_);
  return check_necessary_node(c ? c->pt_topic : std::string());
}

int category_checker_choice::process() {
  const cfghelper_textproc* c = config_of(context_);
  if (const int rc = check_necessary_node(c ? c->pt_choice : std::string())) return rc;
  return check_keyword_intxt();
}

// Requires at least one keyword and a hit for each. The context's two sets do the work; the tree
// is not read.
int category_checker_choice::check_keyword_intxt() {
  if (!context_) return 0;
  paper_error_info* record = context_->error_info();
  const auto& keywords = context_->keyword_set;
  const auto& hits = context_->keyword_hit_set;
  if (keywords.empty()) {
    if (record) {
      record->set(3, 5, 0, 0);
      record->node_name = "keywords";
      record->error_text.clear();
    }
    log_error("category_checker_choice::check_keyword_intxt This paper should be some keyword, but cannot find right now.");
    return ret_code(ec::ex_paper_content);
  }
  // Comparing sizes is enough only as long as keyword_hit_set holds nothing but members of
  // keyword_set.
  if (keywords.size() == hits.size()) return 0;
  // Names the keywords without a hit, separated by commas: keywords {a, b, c} with hits {b} give
  // "a,c".
  std::string missing;
  for (const std::string& k : keywords)
    if (!hits.count(k)) missing += (missing.empty() ? "" : ",") + k;
  if (record) {
    record->set(3, 5, 0, 0);
    record->node_name = "keywords";
    record->error_text = missing;
  }
  log_error("category_checker_choice::check_keyword_intxt Some keyword(%s) does not exist in main text! Err[0x%x].",
            missing.c_str(), static_cast<unsigned>(ec::ex_paper_content.code));
  return ret_code(ec::ex_paper_content);
}

int category_checker_select::process() {
  const cfghelper_textproc* c = config_of(context_);
  if (const int rc = check_necessary_node(c ? c->pt_select : std::string())) return rc;
  return check_keyword_in_choice();
}

// Finds each keyword phrase among the choices and stores the positions as the answer on the
// "keywords" node. A phrase matches only when all its words are equal and in the same order.
// Choices "red" and "dark blue" with the keyword "dark blue" give the answer list {1}, as
// positions count from 0.
int category_checker_select::check_keyword_in_choice() {
  const tree::paper_tree t(tree_);
  std::vector<std::vector<std::string>> choices, keywords;
  if (const int rc = part_word_lists(t, "choice", &choices)) return rc;
  if (const int rc = part_word_lists(t, "keywords", &keywords)) return rc;
  std::vector<int> answers;
  for (const auto& phrase : keywords) {
    int found = -1;
    // The search ends at the first match, so of two identical choices the earlier one is the
    // answer.
    for (std::size_t i = 0; i < choices.size() && found < 0; ++i)
      if (choices[i] == phrase) found = static_cast<int>(i);
    if (found < 0) {
      std::string text;
      for (std::size_t i = 0; i < phrase.size(); ++i) text += (i ? " " : "") + phrase[i];
      log_error("category_checker_select::check_keyword_in_choice this keywords %s is not in choices!", text.c_str());
      return ret_code(ec::ex_paper_format);
    }
    answers.push_back(found);
  }
  // Also catches a paper whose "keywords" node is absent or has no parts, since the loop above
  // then never runs.
  if (answers.empty()) {
    log_error("category_checker_select::check_keyword_in_choice there is no answer in keywords !");
    return ret_code(ec::ex_paper_format);
  }
  // Written only after every phrase has matched, so a failed check leaves the tree as it was. The
  // node exists at this point, because the answers came from its parts.
  DOMElement* node = t.find_by_attr(t.root(), tree::k_node, tree::k_node_name, "keywords");
  put_answer_id(context_ ? context_->attr_pools() : nullptr, node, answers, tree::k_flag_list);
  return 0;
}

// Types 1 and 6 share the content checker, and a type outside 1 to 6 gets the plain base checker,
// so checker_ is set on every path.
category_check_strategy::category_check_strategy(int paper_type) {
  switch (paper_type) {
    case 1:
    case 6: checker_ = new category_checker_content(); break;
    case 2: checker_ = new category_checker_choice(); break;
    case 3: checker_ = new category_checker_select(); break;
    case 4: checker_ = new category_checker_word(); break;
    case 5: checker_ = new category_checker_topic(); break;
    default: checker_ = new category_checker_base(); break;
  }
}

}  // namespace textproc
