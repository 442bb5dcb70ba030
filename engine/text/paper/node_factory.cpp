// The node factory and its element table.
#include "engine/text/paper/node_factory.h"

#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/paper/node_parsers.h"
#include "engine/text/paper/rbm_parsers.h"

namespace {

// Several names may share one kind, as content and word do, or keywords and antikeywords.
struct element_row {
  const char* name;
  node_element_kind::kind_t kind;
  std::int32_t priority;
};

// Searched first, so a name listed here wins over the other tables. The highest priority handed to
// a produced parser ends up in max_priority(): a paper with topic (0), lmtext (1) and vocabulary
// (2) reports 2.
constexpr element_row k_elements[] = {
    {"content", node_element_kind::content, 0},
    {"word", node_element_kind::content, 0},
    {"number_replace", node_element_kind::number_replace, 2},
    {"vocabulary", node_element_kind::vocabulary, 2},
    {"lmtext", node_element_kind::lmtext, 1},
    {"choice", node_element_kind::choice, 0},
    {"topic", node_element_kind::topic, 0},
    {"keywords", node_element_kind::keywords, 0},
    {"antikeywords", node_element_kind::keywords, 0},
    {"macanswer", node_element_kind::answer, 0},
    {"question", node_element_kind::question, 0},
    {"script", node_element_kind::script, 0},
};

// Matching is exact, so each numbered variant needs its own entry. These names carry no priority
// of their own and get 0.
constexpr const char* k_common_elements[] = {
    "lr_res",          "lr_res_1",       "lr_res_2",        "pw_res",          "pw_res_1",    "pw_res_2",
    "cart_res",        "cart_res_1",     "cart_res_2",      "smor_res",        "smor_res_1",  "smor_res_2",
    "pca_res",         "pca_res_1",      "pca_res_2",       "wordweight",      "wordweight_1", "wordweight_2",
    "fsm",             "scatter_score_res", "off_topic_res", "off_topic_res_1", "off_topic_res_2",
    "rej_svm_res_1",   "rej_svm_res_2",  "rej_svm_res_3",   "simu_kb_res",     "videotime",
};

}  // namespace

// Writes *out only on a match, so its content means nothing after false. The fixed names are tried
// first, then the common ones and last the RBM table.
bool node_element_of(const char* name, node_element_kind* out) {
  if (!name || !out) return false;
  for (const element_row& row : k_elements)
    if (std::strcmp(row.name, name) == 0) {
      *out = {row.kind, row.priority};
      return true;
    }
  for (const char* common : k_common_elements)
    if (std::strcmp(common, name) == 0) {
      *out = {node_element_kind::common, 0};
      return true;
    }
  // The row's model flag chooses between the two RBM parsers.
  if (const rbm_table_row* row = rbm_table_find(name)) {
    *out = {row->model ? node_element_kind::rbm_model : node_element_kind::rbm_ww, 0};
    return true;
  }
  return false;
}

// The new parser belongs to the caller and has only its priority; name, node, paper and tree are
// still to be set, as produce does.
tree_node_parser_i* tree_node_factory::create(const char* name) {
  node_element_kind element{};
  if (!node_element_of(name, &element)) return nullptr;
  tree_node_parser_i* parser = nullptr;
  // There is no default case: a kind added to kind_t needs its line here, or parser stays null and
  // set_priority is called on it.
  switch (element.kind) {
    case node_element_kind::common: parser = new tree_node_parser_common; break;
    case node_element_kind::content: parser = new tree_node_parser_content; break;
    case node_element_kind::number_replace: parser = new tree_node_parser_number_replace; break;
    case node_element_kind::vocabulary: parser = new tree_node_parser_vocabulary; break;
    case node_element_kind::lmtext: parser = new tree_node_parser_lmtext; break;
    case node_element_kind::choice: parser = new tree_node_parser_choice; break;
    case node_element_kind::topic: parser = new tree_node_parser_topic; break;
    case node_element_kind::keywords: parser = new tree_node_parser_keywords; break;
    case node_element_kind::answer: parser = new tree_node_parser_answer; break;
    case node_element_kind::question: parser = new tree_node_parser_question; break;
    case node_element_kind::script: parser = new tree_node_parser_script; break;
    case node_element_kind::rbm_model: parser = new tree_node_parser_rbm_model; break;
    case node_element_kind::rbm_ww: parser = new tree_node_parser_rbm_ww; break;
  }
  parser->set_priority(element.priority);
  return parser;
}

int tree_node_factory::produce(const char* name, DOMElement* node) {
  const std::string key = name ? name : "";
  // The test comes before create, so a refused repeat allocates nothing. Unknown names are not
  // recorded, so repeating one only warns again.
  if (map_.count(key)) {
    log_error("node_factory::produce the node %s is repeated!", key.c_str());
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  tree_node_parser_i* parser = create(key.c_str());
  if (!parser) {
    log_warning("node_factory::produce you don't register this node: \"%s\"!", key.c_str());
    return scom::ret_code(scom::ec::ok);
  }
  parser->set_name(key.c_str());
  parser->set_node(node);
  parser->set_paper(paper_);
  parser->set_tree(tree_);
  if (parser->get_priority() > max_priority_) max_priority_ = parser->get_priority();
  // Recorded last, once the parser is complete; from here on the factory owns it.
  record(key, parser);
  return scom::ret_code(scom::ec::ok);
}
