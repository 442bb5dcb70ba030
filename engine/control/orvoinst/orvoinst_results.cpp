/*
 * Hands out the results of a finished evaluation as binary blocks, as XML, as scores of single
 * units, or as the text or pitch of one unit. Binary results go in two calls, size and then data,
 * and the second repeats the first to check the status and to build what it copies. The
 * "result_type" parameter chooses the block, so it must not change between the two. Most of the
 * data is read from the current item, found by node name; scores and extended results name their
 * item themselves.
 */
#include "engine/control/orvoinst/orvoinst.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/frame_fetch.h"
#include "engine/control/named/named_data.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/control/results/unit_results.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/cipher.h"
#include "engine/framework/log.h"

namespace pexa {

using namespace orvo_impl;

namespace {
// Copies text into buffer, at most length bytes.
void copy_text(const std::string& text, char* buffer, int length) {
  // No terminator is added. The callers clear the buffer first, so a shorter text ends in zeros,
  // while one of length bytes or more fills the buffer to its last byte.
  if (!buffer || length <= 0) return;
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
}
}  // namespace

// ---- binary results -----------------------------------------------------------------------------

std::int32_t orvoinst::results_check(const char* who, const char* what) {
  // The data manager is tested before the status, so a task without one gets the same code in
  // every status.
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  const std::int32_t s = status_.load();
  if (s == status_final_evaluated) return 0;
  log_error("orvoinst::%s instance status is %d, not status_final_evaluated, %s rejected", who, s, what);
  return check_status(status_final_evaluated);
}

// Returns 0 even when nothing is found, so callers must test the root. The manager is set just
// when the flow's result node is one of paper information; for the plain result node it stays
// null.
std::int32_t orvoinst::result_root(DOMElement** root, paper_info_mgr_i** manager) {
  *root = nullptr;
  *manager = nullptr;
  instance_host<orvoinst> host(*this);
  unit_results results(host, data_, cfg_store());
  std::string name;
  results.result_node_name(nullptr, &name);
  DOMElement* item = data_->current_item();
  // A flow that names no result node of its own falls back to the item's plain one.
  if (name.empty() || name == k_node_result) {
    *root = item ? data_->find_by_path(k_node_result, item) : nullptr;
    return 0;
  }
  DOMElement* node = item ? data_->find_by_path(name.c_str(), item) : nullptr;
  *manager = node ? data_->get_paper_info(node) : nullptr;
  *root = *manager ? (*manager)->get_root() : nullptr;
  return 0;
}

std::int32_t orvoinst::rec_paper_info(paper_info_mgr_i** info, std::int32_t* content_size) {
  *info = nullptr;
  *content_size = 0;
  // The node name is configured under the first item's path, but the node itself is looked up in
  // the current item. Without a store the name stays empty and the call ends in no_more_data.
  char first[1024] = {};
  data_->get_node_name(data_->item_at(0), first, sizeof first);
  std::string rec_name;
  if (orvo_cfg_mngr* store = cfg_store())
    store->get_param_text((std::string(first) + "\\module\\common\\flow_msg").c_str(), "rec_paper_name", &rec_name);
  DOMElement* item = data_->current_item();
  DOMElement* node = item && !rec_name.empty() ? data_->find_by_path(rec_name.c_str(), item) : nullptr;
  *info = node ? data_->get_paper_info(node) : nullptr;
  if (!*info) return rc_of(ec::no_more_data);
  DOMElement* paper = item ? data_->find_by_path(k_node_paper, item) : nullptr;
  if (!paper) return rc_of(ec::no_more_data);
  // The size of the stored paper comes from an attribute of the paper node, not from the content
  // itself.
  return get_ref_attr(data_, paper, "content_size", content_size, tree_heap());
}

std::int32_t orvoinst::rec_paper_size(int* size) {
  paper_info_mgr_i* info = nullptr;
  std::int32_t content = 0;
  if (const std::int32_t rc = rec_paper_info(&info, &content)) return rc;
  // The total must agree with what rec_paper_copy writes: rec + content + 15 bytes. With content
  // 116 and rec 200 both give 331.
  std::int32_t rec = 0;
  if (const int rc = info->get_serialize_size(&rec)) return rc;
  *size = 13 + (rec > 0 ? rec + content : 0) + 2;
  return 0;
}

std::int32_t orvoinst::rec_paper_copy(int* length, char* buffer) {
  paper_info_mgr_i* info = nullptr;
  std::int32_t content = 0;
  if (const std::int32_t rc = rec_paper_info(&info, &content)) return rc;
  std::int32_t rec = 0;
  if (const int rc = info->get_serialize_size(&rec)) return rc;
  // n is the length before the digest: content - 16 bytes of paper, the 15-byte mark and rec bytes
  // of paper information. With content 116 and rec 200 that is 100 + 15 + 200 = 315, and the
  // digest brings it to 331.
  const int n = rec + content - 1;
  // Below 16 the copy length content - 16 would turn negative and become a huge size_t.
  if (content < 16 || n + 16 > *length) return rc_of(ec::out_of_memory);
  void* text = nullptr;
  DOMElement* paper = data_->find_by_path(k_node_paper, data_->current_item());
  if (get_content_ptr(data_, paper, &text) != 0 || !text) return rc_of(ec::no_more_data);
  char* p = buffer;
  std::memcpy(p, text, static_cast<std::size_t>(content - 16));
  // The last 16 bytes of the stored paper are left out; the mark follows straight after the part
  // that was copied.
  p += content - 16;
  std::memcpy(p, k_rec_paper_mark, 15);
  p += 15;
  // Goes in as the size reported before. The digest is placed at n, so it relies on the
  // information filling exactly rec bytes.
  std::int32_t written = rec;
  if (const int rc = info->serialize(p, &written)) return rc;
  md5_ctx md5;
  md5_init(&md5);
  // The digest covers all that stands before it: the paper part, the mark and the paper
  // information.
  md5_update(&md5, buffer, static_cast<std::size_t>(n));
  md5_final(&md5);
  const std::string digest = md5_digest(&md5);
  std::memcpy(buffer + n, digest.data(), 16);
  *length = n + 16;
  return 0;
}

std::int32_t orvoinst::get_result_bin_size(int* size) {
  lock_t g(inst_lock_);
  if (!size) return rc_of(ec::invalid_arg);
  char type[k_text] = {};
  if (const std::int32_t rc = get_param("result_type", type)) {
    log_error("orvoinst::get_result_bin_size instance donot support this result type");
    return rc;
  }
  // These types are answered before the status check, so they get the same refusal at any time.
  // "xx_or" is looked up as "xx"; an unknown name gives invalid_arg, a known one not_supported.
  if (const char* cut = std::strstr(type, "_or")) {
    const std::string name(type, static_cast<std::size_t>(cut - type));
    if (!find_en_resource(name.c_str())) {
      log_error("pexactl::get_result_bin_size get %s res failed!", name.c_str());
      return rc_of(ec::invalid_arg);
    }
    // Resource images are written by their loader, which this module cannot reach.
    return rc_of(ec::not_supported);
  }
  if (const std::int32_t rc = results_check("get_result_bin_size", "get_result")) return rc;
  if (std::strcmp(type, "rec_binary") == 0) {
    // Builds the named elements, and the size is that of the built set. Unlike "inner_data" below,
    // this type needs no result root.
    const int rc = collect(k_inner_data_elements);
    *size = static_cast<int>(inner_op_->serialize_size());
    return rc;
  }
  if (std::strcmp(type, "ivector_ftr") == 0) {
    DOMElement* item = data_->current_item();
    DOMElement* node = item ? data_->find_by_path("NODE_IVECTOR_FTR", item) : nullptr;
    if (!node) return rc_of(ec::data_not_found);
    std::string text;
    if (const int rc = get_private_attr_text("ivector_ftr", node, &text))
      log_error("pexactl::get_result_bin_size get %s failed!, return 0x%x.", "ivector_ftr", static_cast<unsigned>(rc));
    *size = static_cast<int>(text.size());
    return 0;
  }
  // The types from here on need the flow's result root, and without one they end here.
  DOMElement* root = nullptr;
  paper_info_mgr_i* manager = nullptr;
  result_root(&root, &manager);
  if (!root) {
    log_error("orvoinst::get_result_bin_size rec_paper_root is null");
    return rc_of(ec::no_more_data);
  }
  if (std::strcmp(type, "mfcc_htk_data") == 0 || std::strcmp(type, "bottleneck_htk_data") == 0) {
    std::int32_t n = 0;
    // Two types reach this line, and their first letters, 'm' and 'b', tell them apart.
    const char* attr = type[0] == 'm' ? "mfcc_size" : "bottleneck_size";
    const int rc = get_ref_attr(data_, root, attr, &n, tree_heap());
    *size = n;
    return rc;
  }
  if (std::strcmp(type, "rec_paper") == 0) {
    if (manager) return rc_of(ec::not_supported);  // paper information has no result-XML writer here
    *size = data_->get_xml_size(0, nullptr);
    return 0;
  }
  if (std::strcmp(type, "inner_data") == 0) {
    // Null instead of a list of names is what sets this type apart from "rec_binary".
    const int rc = collect(nullptr);
    *size = static_cast<int>(inner_op_->serialize_size());
    return rc;
  }
  if (std::strcmp(type, "imitation_res") == 0) {
    std::string text;
    get_private_attr_text("imitation_res", root, &text);
    *size = static_cast<int>(text.size());
    return 0;
  }
  // Any type not named above is taken as the paper joined with its paper information.
  return rec_paper_size(size);
}

std::int32_t orvoinst::get_result_bin(char* buffer, int length, int) {
  // get_result_bin_size takes inst_lock_ again below, so it has to be a lock that the thread
  // holding it may take twice.
  lock_t g(inst_lock_);
  int size = 0;
  if (const std::int32_t rc = get_result_bin_size(&size)) return rc;
  // A result of size 0 is refused with the same code as a short buffer.
  if (!buffer || size <= 0 || length < size) return rc_of(ec::caller_buffer_too_small);
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  char type[k_text] = {};
  if (const std::int32_t rc = get_param("result_type", type)) {
    log_error("orvoinst::get_result_bin instance donot support this result type");
    return rc;
  }
  // The size call above has just built the elements in inner_op_, so they are written without
  // collecting again.
  if (std::strcmp(type, "rec_binary") == 0 || std::strcmp(type, "inner_data") == 0) {
    int n = length;
    return inner_op_->serialize(buffer, &n);
  }
  if (std::strcmp(type, "ivector_ftr") == 0) {
    DOMElement* node = data_->find_by_path("NODE_IVECTOR_FTR", data_->current_item());
    if (!node) return rc_of(ec::data_not_found);
    std::string text;
    get_private_attr_text("ivector_ftr", node, &text);
    copy_text(text, buffer, length);
    return 0;
  }
  // For the types left here, the size call has already returned if the root was missing.
  DOMElement* root = nullptr;
  paper_info_mgr_i* manager = nullptr;
  result_root(&root, &manager);
  if (std::strcmp(type, "mfcc_htk_data") == 0 || std::strcmp(type, "bottleneck_htk_data") == 0) {
    // The stored block must hold the size its companion attribute claims.
    const data_mgr_impl::private_attr* rec = root ? find_private_attr(type, root) : nullptr;
    void* bytes = rec ? rec->data : nullptr;
    if (!bytes || rec->size < size) {
      log_error("rec_paper_ptr->get_ref_attr --> mfcc_buf");
      return rc_of(ec::no_more_data);
    }
    // Copies the claimed size, not the block's own, which may be larger. Bytes of the buffer past
    // it stay zero.
    std::memcpy(buffer, bytes, static_cast<std::size_t>(size));
    return 0;
  }
  if (std::strcmp(type, "rec_paper") == 0) {
    // Measured again because the XML writer works on the whole tree, not on the root found above.
    if (length < data_->get_xml_size(0, nullptr)) return rc_of(ec::caller_buffer_too_small);
    return data_->get_xml(buffer, length, 0, nullptr);
  }
  if (std::strcmp(type, "imitation_res") == 0) {
    std::string text;
    get_private_attr_text("imitation_res", root, &text);
    copy_text(text, buffer, length);
    return 0;
  }
  // rec_paper_copy lowers n to the bytes written. The caller is not told, and sees zeros after
  // them in a larger buffer.
  int n = length;
  return rec_paper_copy(&n, buffer);
}

std::int32_t orvoinst::get_result(int item, int sentence, int word, int syllable, int phone,
                                  tagPXEScoreResult* score, char* text, int text_capacity, int* pron_error,
                                  int* exception, std::uint32_t* time_begin, std::uint32_t* time_end) {
  // The lookup is left to unit_results, which gets this instance as its host along with the tree
  // and the store.
  instance_host<orvoinst> host(*this);
  unit_results results(host, data_, cfg_store());
  return results.get_result(item, sentence, word, syllable, phone, score, text, text_capacity, pron_error, exception,
                            time_begin, time_end);
}

// ---- XML results --------------------------------------------------------------------------------

float orvoinst::clamp_score(float total, float minimum, float maximum) {
  // With limits 0 and 100 a total of 120 gives 100. With minimum 60 and maximum 50 a total of 55
  // is lowered to 50 and then raised to 60; std::clamp would be undefined for such limits.
  return std::max(std::min(total, maximum), minimum);
}

std::int32_t orvoinst::get_result_xml_size(int* size) {
  lock_t g(inst_lock_);
  if (const std::int32_t rc = results_check("get_result_xml_size", "get_result_xml_size")) return rc;
  // A null size still gives the status answer, so the call can serve as a plain check.
  if (size) *size = data_->get_xml_size(0, nullptr);
  return 0;
}

std::int32_t orvoinst::get_result_xml(char* buffer, int length) {
  lock_t g(inst_lock_);
  if (const std::int32_t rc = results_check("get_result_xml", "get_result_xml")) return rc;
  if (!buffer) return 0;
  DOMElement* whole = data_->get_root();
  DOMElement* rec = whole ? data_->find_by_path("rec_paper", whole) : nullptr;
  paper_info_mgr_i* info = rec ? data_->get_paper_info(rec) : nullptr;
  if (DOMElement* root = info ? info->get_root() : nullptr) {
    float total = 0, minimum = 0, maximum = 0;
    // The limited score is written into the tree itself and stays there; limiting it again changes
    // nothing. If one of the three values cannot be read, the total is left as it is.
    if (get_ref_attr("total_score", root, data_, &total) == 0 && get_ref_attr("min_score", root, data_, &minimum) == 0 &&
        get_ref_attr("max_score", root, data_, &maximum) == 0)
      set_ref_attr(root, "total_score", clamp_score(total, minimum, maximum), k_attr_kind_output, tree_heap());
  }
  return data_->get_xml(buffer, length, 0, nullptr);
}

// ---- extended results ---------------------------------------------------------------------------

// Not the base's result_ex_pitch: this instance gives the raw pitch ("NODE_PITCH") without the
// user's pitch bias, where the base gives the normalised pitch plus the bias; the two stay apart.
std::int32_t orvoinst::result_ex_pitch(const sub_level& level, std::string* out) {
  instance_host<orvoinst> host(*this);
  unit_results results(host, data_, cfg_store());
  DOMElement* item = nullptr;
  if (const std::int32_t rc = results.get_item_node(level.item, &item)) return rc;
  DOMElement* rec = data_->find_by_path("rec_paper", item);
  if (!rec) return rc_of(ec::no_more_data);
  paper_info_mgr_i* info = data_->get_paper_info(rec);
  if (!info) return rc_of(ec::param_type_missing);
  DOMElement* unit = nullptr;
  if (const std::int32_t rc = unit_results::get_sub_level_inst(info, &unit, level)) {
    log_error("orvoinst::get_result_ex_pitch | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }
  // Both ends start at 0, so a unit without tone positions gives an empty span and an empty text.
  std::int32_t begin = 0, end = 0;
  get_ref_attr(data_, unit, "tone_beg_pos", &begin, nullptr);
  get_ref_attr(data_, unit, "tone_end_pos", &end, nullptr);
  DOMElement* pitch = data_->find_by_path("NODE_PITCH", item);
  if (!pitch) {
    log_error("orvoinst::get_result_ex_pitch | cannot get ED_NORM_PITCH_NODE from current item.");
    return rc_of(ec::no_more_data);
  }
  void* content = nullptr;
  if (get_content_ptr(data_, pitch, &content) != 0 || !content) {
    log_error("orvoinst::get_result_ex_pitch | cannot get pitch buffer ptr from pitch node.");
    return rc_of(ec::no_more_data);
  }
  auto* values = static_cast<data_buffer<float>*>(content);
  ring_reader<float>* reader = values->reader_by_kind(3, "for_res_ex");
  // The end is exclusive: begin 10 and end 13 ask for frames 10, 11 and 12. A frame that the
  // reader cannot give is skipped without a gap, so the text may hold fewer numbers than the span
  // has frames.
  for (std::int32_t i = begin; reader && i < end; ++i) {
    fetch_at(reader, i);
    if (reader->frame()) {
      // A pitch of 1.5 becomes "1.500000 ". Even the largest float needs under 50 characters in
      // this form, so 64 are enough.
      char one[64];
      std::snprintf(one, sizeof one, "%f ", static_cast<double>(reader->frame()[0]));
      out->append(one);
    }
  }
  // The early returns all come before the reader is opened, so this one close matches it.
  if (reader) values->close_reader(&reader);
  return 0;
}

std::int32_t orvoinst::get_result_ex(const sub_level* level, const char* type, char* buffer, int length, int) {
  if (const std::int32_t rc = results_check("get_result_ex", "get_result_ex")) return rc;
  const bool pitch = type && std::strcmp(type, "pitch") == 0;
  // A null type counts as invalid, and the buffer is cleared just after these checks, so a refused
  // call leaves it untouched.
  if (!level || !buffer || length < 0 || (!pitch && !(type && std::strcmp(type, "text") == 0))) {
    log_error("orvoinst::get_result_ex result_ex type %s is invalid", type ? type : "");
    return rc_of(ec::invalid_arg);
  }
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  // The pitch values come from the item's own pitch node, without a bias; the syllable texts are
  // the base's.
  std::string text;
  const std::int32_t rc = pitch ? result_ex_pitch(*level, &text) : pexainst_base::result_ex_text(*level, &text);
  if (rc != 0) {
    log_error("orvoinst::getresult_ex | get_result_ex_i error, ret = 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  // A text longer than length is cut and the call still returns 0.
  copy_text(text, buffer, length);
  return 0;
}

}  // namespace pexa
