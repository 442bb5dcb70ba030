/*
 * Looks up the score, speech exception, text, time span and pronunciation error of one unit in the
 * DOM tree of an evaluated paper. get_result drives the lookup: it checks that results may be
 * read, resolves the item with get_item_node, then works in up to two result trees below it.
 * result_node_name picks each tree by flow, and get_sub_level_inst walks flow 1's tree down to the
 * unit. The host, data manager and store are borrowed, so they must outlive the object. The free
 * functions at the end read and write typed values on tree nodes.
 */
#include "engine/control/results/unit_results.h"

#include <cstring>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/control/named/named_data.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"

namespace pexa {

namespace {

namespace x = XERCES_CPP_NAMESPACE;

// Meets the minimum of 260 bytes that result_host::get_param demands of its caller; the category
// name is read into a buffer of the same size.
constexpr std::size_t k_param_buffer = 260;
constexpr const char* k_flow_structure = "flow_structure";

bool missing_results_allowed(std::int32_t exception) {
  return exception == k_ex_no_speech || exception == k_ex_no_input;
}

// The index-th child element of node named name, or null.
DOMElement* nth_child(DOMElement* node, int index, const std::u16string& name) {
  if (!node || index < 0) return nullptr;
  for (x::DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->getNodeType() != x::DOMNode::ELEMENT_NODE || name != c->getNodeName()) continue;
    // The index counts down on matching children only: index 2 passes over two of them and returns
    // the third.
    if (index-- == 0) return static_cast<DOMElement*>(c);
  }
  return nullptr;
}

// The first child element of node named name whose "dp_message" (read on the child itself, or
// on node when by_parent) makes the count of counted children exceed index. Children marked 32
// or 64 are not counted; a child without the mark counts as the last mark read.
DOMElement* nth_counted_child(DOMElement* node, int index, const std::u16string& name, bool by_parent) {
  if (!node) return nullptr;
  std::int32_t mark = 0;
  int counted = 0;
  for (x::DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->getNodeType() != x::DOMNode::ELEMENT_NODE || name != c->getNodeName()) continue;
    auto* child = static_cast<DOMElement*>(c);
    // The result is not checked, because a failed read is meant to leave mark as it was. When
    // by_parent is set, every child is judged by the same mark, so either all of them count or
    // none does.
    get_ref_attr(nullptr, by_parent ? node : child, "dp_message", &mark, nullptr);
    if (mark != 32 && mark != 64) ++counted;
    // With marks 0, 32, 0 and index 1 the count runs 1, 1, 2, so the third child is returned. This
    // needs index >= 0, which walk_level ensures; a negative one would match the first child even
    // if it is marked.
    if (counted > index) return child;
  }
  return nullptr;
}

// One step of the unit walk: index -1 keeps the node, below -1 is 6, else the child or 19.
std::int32_t walk_level(DOMElement** node, int index, const char16_t* name, bool counted, bool by_parent,
                        const char* label) {
  // The next level then searches directly below the node kept here: sentence 0, word -1, syllable
  // 0 looks for "syll" children of the sentence itself.
  if (index == -1) return 0;
  if (index < -1) return scom::ret_code(scom::ec::invalid_arg);
  DOMElement* next = counted ? nth_counted_child(*node, index, name, by_parent) : nth_child(*node, index, name);
  if (!next) {
    log_error("pexainst_base::get_result get [%s:%d] unit failed!", label, index);
    return scom::ret_code(scom::ec::no_more_data);
  }
  *node = next;
  return 0;
}

}  // namespace

std::int32_t unit_results::get_exception_code(DOMElement* node) {
  TException* ex = nullptr;
  // A failed read and a node without an exception both end as 0, so a caller cannot tell them
  // apart.
  if (get_exception_attr(node, &ex) == 0 && ex) return ex->code();
  return scom::ret_code(scom::ec::ok);
}

std::int32_t unit_results::category_name(std::string* out) {
  char name[k_param_buffer] = {};
  const int rc = data_->get_node_name(data_->item_at(0), name, static_cast<int>(sizeof name));
  // On failure *out is left alone; both callers pass an empty string and so go on with an empty
  // category.
  if (rc == 0) *out = name;
  return rc;
}

std::int32_t unit_results::result_node_name(const char* flow, std::string* out) {
  std::string name = k_node_result;
  // Set before anything can fail, so the early return below still leaves a usable name.
  if (out) *out = name;
  std::string flow_text;
  if (flow && *flow) {
    // Only the first character of an explicit flow counts, while the parameter is used whole: "12"
    // gives "flow1" here, but a "flow_type" of "12" gives "flow12".
    flow_text.assign(flow, 1);
  } else {
    char value[k_param_buffer] = {};
    const std::int32_t rc = host_.get_param("flow_type", value);
    if (rc != 0) {
      log_warning("Can not get flow type, use the default flow index 0!");
      return rc;
    }
    flow_text = value;
  }
  const std::string key = "flow" + flow_text;

  std::string category;
  const std::int32_t rc_category = data_ ? category_name(&category) : scom::ret_code(scom::ec::invalid_arg);
  const std::string path = category + "\\" + k_flow_structure;
  name.clear();
  const std::int32_t rc_unit = store_ ? store_->get_param_text(path.c_str(), key.c_str(), &name)
                                      : scom::ret_code(scom::ec::invalid_config);
  // Zero only if both reads succeeded. If both fail, their bits merge, so test the result for
  // non-zero rather than for one particular code.
  const std::int32_t rc = rc_category | rc_unit;
  if (rc != 0 || name.empty()) name = k_node_result;
  if (out) *out = name;
  return rc;
}

std::int32_t unit_results::get_item_node(int item, DOMElement** out) {
  if (!data_ || !out) return scom::ret_code(scom::ec::invalid_arg);
  const int count = data_->item_count();
  if (count == 1 && item != -1) {
    log_error("pexainst_base::get_result subLevel.item_index != -1");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // A paper with one item gets here only with -1, which needs no range check.
  if (count > 1 || item < -1) {
    std::string category;
    category_name(&category);
    const int configured = store_ ? store_->item_index_count(category.c_str()) : 0;
    // The upper bound is inclusive: with 3 configured, item 3 passes and 4 is refused. Without a
    // store the limit is 0, which leaves only -1 and 0.
    if (item > configured || item < -1) {
      log_error("pexainst_base::get_result subLevel.item_index out of item index!");
      return scom::ret_code(scom::ec::invalid_arg);
    }
  }
  DOMElement* node = data_->get_root();
  if (!node) {
    log_error("pexainst_base::get_item_node | cannote get root node from eval_data_.");
    return scom::ret_code(scom::ec::no_more_data);
  }
  // Items -1 and 0 both keep the root; only positive indexes are looked up.
  if (item > 0) {
    node = data_->item_at(item);
    if (!node) {
      log_error("pexainst_base::get_item_node | cannote get item node from eval_data_, item_index: %d.", item);
      return scom::ret_code(scom::ec::no_more_data);
    }
  }
  *out = node;
  return scom::ret_code(scom::ec::ok);
}

std::int32_t unit_results::get_sub_level_inst(paper_info_mgr_i* level, DOMElement** node, const sub_level& unit) {
  func_trace trace("pexainst_base::get_sub_level_inst");
  if (!level || !node) return scom::ret_code(scom::ec::invalid_arg);
  DOMElement* at = level->get_root();
  if (!at) return scom::ret_code(scom::ec::no_more_data);
  // Each step starts from the node the previous one reached, and the first failure skips the rest.
  // Sentence 0, word 2, syllable -1, phone -1 ends at the third word of the first sentence. *node
  // is written only after all four steps succeed.
  std::int32_t rc = walk_level(&at, unit.sentence, u"sentence", false, false, "sent_index");
  if (rc == 0) rc = walk_level(&at, unit.word, u"word", false, false, "word_index");
  if (rc == 0) rc = walk_level(&at, unit.syllable, u"syll", true, false, "syllable_index");
  if (rc == 0) rc = walk_level(&at, unit.phone, u"phone", true, true, "phone_index");
  if (rc != 0) return rc;
  *node = at;
  return scom::ret_code(scom::ec::ok);
}

std::int32_t unit_results::get_result(int item, int sentence, int word, int syllable, int phone,
                                      tagPXEScoreResult* score, char* text, int text_capacity, int* pron_error,
                                      int* exception, std::uint32_t* time_begin, std::uint32_t* time_end) {
  char result_type[k_param_buffer] = {};
  std::int32_t rc = host_.get_param("result_type", result_type);
  if (rc != 0) {
    log_error("orvoinst::get_result instance do not support this result type");
    return rc;
  }
  if (std::strcmp(result_type, "rec_binary") == 0) {
    log_error("orvoinst::step1 not support the get_result");
    return scom::ret_code(scom::ec::not_supported);
  }
  if (!data_) return scom::ret_code(scom::ec::data_mngr_unreachable);
  // Checked before any tree access, so nothing is read from a paper whose evaluation has not
  // reached its final status.
  rc = host_.check_status(status_final_evaluated);
  if (rc != 0) {
    log_error("orvoinst::get_result instance status is %d, not status_final_evaluated, get_result rejected",
              host_.status());
    return rc;
  }

  DOMElement* item_node = nullptr;
  rc = get_item_node(item, &item_node);
  if (rc != 0) {
    log_error("orvoinst::get_result | get_item_node error");
    return rc;
  }
  if (!item_node) {
    log_error("orvoinst::get_result item %d is not exist!", item);
    return scom::ret_code(scom::ec::no_more_data);
  }

  // The item's scores: its own result node, or the root of the flow's configured result tree.
  DOMElement* score_node = data_->find_by_path(k_node_result, item_node);
  // Turns false only when a configured result node has no paper information; with the default name
  // it stays true even if score_node is null.
  bool have_level = true;
  std::string name;
  // The code can be ignored because name is filled in on every path, with the default if need be.
  result_node_name(nullptr, &name);
  if (name != k_node_result) {
    DOMElement* result_node = data_->find_by_path(name.c_str(), item_node);
    // Returns before the exception is read, so *exception keeps the caller's value.
    if (!result_node) return scom::ret_code(scom::ec::no_more_data);
    paper_info_mgr_i* info = data_->get_paper_info(result_node);
    have_level = info != nullptr;
    score_node = info ? info->get_root() : nullptr;
  }

  const std::int32_t ex = get_exception_code(score_node);
  if (exception) *exception = ex;
  // With the default name, a null score_node and any other exception code, execution goes on: the
  // score read fails and is logged, and the unit's text and times are still looked up.
  if (!have_level || !score_node) {
    if (missing_results_allowed(ex)) return scom::ret_code(scom::ec::ok);
    if (!have_level) return scom::ret_code(scom::ec::param_type_missing);
  }
  // A missing score is logged but does not end the call.
  if (score && read_record_attr(k_score_attr, score_node, score) != 0)
    log_error("get LABEL_SCORE at %s failed!", name.c_str());

  // Text, span and error of the addressed unit in flow 1's result tree.
  std::string unit_name;
  // Passing the flow explicitly keeps "flow_type" out of this choice, so the unit's tree can
  // differ from the one that gave the score.
  result_node_name("1", &unit_name);
  DOMElement* unit_root = data_->find_by_path(unit_name.c_str(), item_node);
  paper_info_mgr_i* unit_level = unit_root ? data_->get_paper_info(unit_root) : nullptr;
  if (!unit_level) {
    if (missing_results_allowed(ex)) return scom::ret_code(scom::ec::ok);
    log_error("orvoinst::get_result | cannot get %s from result_node.", unit_name.c_str());
    return scom::ret_code(scom::ec::data_not_found);
  }

  DOMElement* unit = nullptr;
  rc = get_sub_level_inst(unit_level, &unit, sub_level{item, sentence, word, syllable, phone});
  if (rc != 0) {
    log_error("orvoinst::get_result | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }

  std::string content;
  if (get_private_attr_text("content", unit, &content) != 0) {
    log_warning("pexa_inst::get_result paper_unit:[item:%d;sent:%d;word:%d;syllable:%d;phone:%d;] can't get score!",
                item, sentence, word, syllable, phone);
    // Empty content skips the copy and its buffer check, so a unit without text still delivers its
    // times, even when text is null.
    content.clear();
  }
  if (!content.empty()) {
    // Five bytes of text need a capacity of at least 6. The sign is tested before the cast, since
    // a negative capacity would turn into a huge size and pass. Score and exception are already
    // written when this fails; times and pronunciation error are not.
    if (!text || text_capacity < 0 || content.size() >= static_cast<std::size_t>(text_capacity)) {
      log_error("orvoinst::get_result | the unit text of %zu bytes does not fit a buffer of %d bytes.",
                content.size(), text_capacity);
      return scom::ret_code(scom::ec::caller_buffer_too_small);
    }
    std::memcpy(text, content.data(), content.size());
  }

  // The null registry turns off the re-storing in read_uint_attr, so reading the times does not
  // rewrite them in the tree.
  if (time_begin) read_uint_attr(unit, "beg_pos", time_begin, nullptr);
  if (time_end) read_uint_attr(unit, "end_pos", time_end, nullptr);
  std::int32_t error = 0;
  // Read into a local first, so *pron_error changes only on success.
  if (get_ref_attr(data_, unit, "perr_msg", &error, nullptr) == 0 && pron_error) *pron_error = error;
  return scom::ret_code(scom::ec::ok);
}

}  // namespace pexa

// ---- score records and unsigned values ---------------------------------------------------------

int read_record_attr(const char* name, DOMElement* node, tagPXEScoreResult* out) {
  // A restored record's stored bytes are its 60 bytes: both forms read the same way.
  return get_private_value(name, node, out);
}

int put_record_attr(heap_mgr* heap, DOMElement* node, const char* name, const tagPXEScoreResult& record,
                    std::int32_t flags) {
  return put_private_value(heap, node, name, record, flags);
}

int read_uint_attr(DOMElement* node, const char* name, std::uint32_t* out, heap_mgr* heap) {
  const int rc = get_private_value(name, node, out);
  if (rc != 0) return rc;
  // Runs after the read because it stores the value just put in *out. The outcome of the write is
  // dropped: the caller has its value either way and gets the code of the read.
  if (heap && is_restored(find_private_attr(name, node))) put_uint_attr(heap, name, node, *out);
  return rc;
}

int put_uint_attr(heap_mgr* heap, const char* name, DOMElement* node, std::uint32_t value) {
  // The kind is fixed at 1 for unsigned values, whereas put_record_attr leaves it to its caller.
  return put_private_value(heap, node, name, value, 1);
}
