/*
 * Turns element names into parsers through two tables, k_element_levels for names that have a
 * class of their own and k_common_names for names that share node_parser_common.
 * node_factory::produce handles one element: it refuses a repeated name, calls create, hands the
 * parser its name, text, context and tree, then stores it. The context and tree pointers are
 * passed on at that moment, so set_paper_info and set_parser have to be called first.
 * factory_base::produce handles a list of names and passes none of these values to the parsers it
 * makes.
 */
#include "engine/text/textproc/module/node_factory.h"

#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/textproc/module/node_parser_content.h"
#include "engine/text/textproc/module/node_parser_content_cn.h"
#include "engine/text/textproc/module/node_parsers_en.h"
#include "engine/text/textproc/module/node_parsers_lists.h"

namespace textproc {

namespace {

// Element names with their own parsers and levels.
struct named_level {
  const char* name;
  int level;
};
// These levels answer element_level. create does not pass them to the classes it names, so a
// parser's own level comes from its constructor and has to be kept in step with this table.
constexpr named_level k_element_levels[] = {
    {"content", 0},          {"choice", 0},          {"topic", 0},          {"question", 0},
    {"macanswer", 1},        {"keywords", 1},        {"antikeywords", 1},   {"content_cn", 0},
    {"vocabulary", 1},       {"repword_vocabulary", 1}, {"number_replace", 1}, {"videotime", 1},
    {"word", 0},
};

// Resource and text elements written by the common parser (level 0).
constexpr const char* k_common_names[] = {
    "lr_res", "lr_res_1", "lr_res_2", "pw_res", "pw_res_1", "pw_res_2", "cart_res", "cart_res_1", "cart_res_2",
    "smor_res", "smor_res_1", "smor_res_2", "pca_res", "pca_res_1", "pca_res_2", "scatter_score_res", "fsm",
    "wordweight", "wordweight_1", "wordweight_2", "lmtext", "script", "off_topic_res", "off_topic_res_1",
    "off_topic_res_2", "rej_svm_res_1", "rej_svm_res_2", "rej_svm_res_3", "simu_kb_res", "std_rec_paper",
    "rbm_ww_uni_rbm", "rbm_ww_bi_rbm", "rbm_ww_tri_rbm", "rbm_ww_uni_rbm_1", "rbm_ww_bi_rbm_1", "rbm_ww_tri_rbm_1",
    "rbm_ww_uni_rbm_2", "rbm_ww_bi_rbm_2", "rbm_ww_tri_rbm_2", "rbm_ww_uni_ww", "rbm_ww_bi_ww", "rbm_ww_tri_ww",
    "rbm_ww_uni_ww_1", "rbm_ww_bi_ww_1", "rbm_ww_tri_ww_1", "rbm_ww_uni_ww_fc", "rbm_ww_bi_ww_fc",
    "rbm_ww_tri_ww_fc", "rbm_ww_uni_ww_gra", "rbm_ww_bi_ww_gra", "rbm_ww_tri_ww_gra", "rbm_ww_uni_ww_lr",
    "rbm_ww_bi_ww_lr", "rbm_ww_tri_ww_lr", "rbm_ww_uni_ww_pron", "rbm_ww_bi_ww_pron", "rbm_ww_tri_ww_pron",
    "rbm_ww_uni_ww_2", "rbm_ww_bi_ww_2", "rbm_ww_tri_ww_2", "rbm_ww_uni_lso", "rbm_ww_bi_lso", "rbm_ww_tri_lso",
    "rbm_ww_uni_lso_1", "rbm_ww_bi_lso_1", "rbm_ww_tri_lso_1", "rbm_ww_uni_lso_2", "rbm_ww_bi_lso_2",
    "rbm_ww_tri_lso_2",
};
// Adding or removing a common name breaks the build until this count is changed with it.
static_assert(sizeof(k_common_names) / sizeof(k_common_names[0]) == 69);

}  // namespace

// Exact, case-sensitive match. Level 0 is a valid answer, so callers have to test for a negative
// result and not for zero.
int element_level(const std::string& name) {
  for (const named_level& e : k_element_levels)
    if (name == e.name) return e.level;
  for (const char* n : k_common_names)
    if (name == n) return 0;
  return -1;
}

template <class T>
int factory_base<T>::produce(const std::string& names) {
  // Deletes the parsers of an earlier call, so pointers obtained from find or the iterators are
  // dead after this.
  clear();
  std::vector<std::string> pieces;
  scom::split_str("|", names.c_str(), &pieces, true, true);
  for (std::string& piece : pieces) {
    scom::trim_gbk(piece, ' ', true);
    T* parser = create(piece);
    if (!parser) {
      log_error("factory_base::produce cannot produce \"%s\"!", piece.c_str());
      // Parsers made for the names before the unknown one stay in the factory until the next
      // clear.
      return -1;
    }
    // The factory owns the parser from here. A name given twice leaves both parsers in the list,
    // which is what clear deletes from, while find returns the later one.
    add(piece, parser);
  }
  return 0;
}

// The body of produce is in this source file, so other units can link to it only through this
// instantiation.
template class factory_base<node_parser_i>;

node_parser_i* node_factory::create(const std::string& name) {
  if (name == "content") return new node_parser_content();
  if (name == "choice") return new node_parser_choice();
  if (name == "topic") return new node_parser_topic();
  if (name == "question") return new node_parser_question();
  if (name == "macanswer") return new node_parser_answer();
  if (name == "keywords" || name == "antikeywords") return new node_parser_keywords();
  if (name == "content_cn") return new node_parser_content_cn();
  if (name == "vocabulary") return new node_parser_vocabulary();
  if (name == "repword_vocabulary") return new node_parser_word_repvocabulary();
  if (name == "number_replace") return new node_parser_number_replace();
  if (name == "videotime") return new node_parser_videotime();
  if (name == "word") return new node_parser_word();
  // Names that reach this point with a level are the common ones, since each entry of
  // k_element_levels has its own branch above.
  const int level = element_level(name);
  return level < 0 ? nullptr : new node_parser_common(level);
}

int node_factory::produce(const std::string& name, const std::string& text) {
  // Checked before create, because add would replace the map entry of the first parser.
  if (find(name)) {
    log_error("node_factory::produce the node %s is repeated!", name.c_str());
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  node_parser_i* parser = create(name);
  if (!parser) {
    log_warning("node_factory::produce you don't register this node: \"%s\"!", name.c_str());
    // An unknown element counts as success, so it does not stop the rest of the paper.
    return scom::ret_code(scom::ec::ok);
  }
  parser->set_name(name);
  parser->set_content(text);
  parser->set_parser(context_);
  parser->set_paper_info(tree_);
  if (parser->level() > max_level_) max_level_ = parser->level();
  add(name, parser);
  return scom::ret_code(scom::ec::ok);
}

}  // namespace textproc
