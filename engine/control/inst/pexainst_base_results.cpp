/*
 * Hands out a finished evaluation as a binary blob that unserialize can load back, as the XML of
 * the result tree, or as scores and texts for one unit chosen by its level. Serialising, the XML
 * calls and get_result_ex insist on status_final_evaluated, which the computing side sets and
 * which unserialize sets itself after a successful load. Unit lookups go through a unit_results
 * built afresh for each call around this instance, its tree and the configuration store.
 */
#include "engine/control/inst/pexainst_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/inst/pexainst_base_impl.h"
#include "engine/control/named/frame_fetch.h"
#include "engine/control/named/named_data.h"
#include "engine/control/results/unit_results.h"
#include "engine/framework/crc32.h"
#include "engine/framework/log.h"

namespace pexa {

using namespace inst_impl;

namespace {
// Lowest byte first whatever the machine, so the blob's head reads the same on any platform:
// 0x12345678 is stored as 78 56 34 12.
void store_le32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t load_le32(const char* p) {
  std::uint32_t v = 0;
  // Starts at the highest byte. The unsigned char cast matters: a plain char holding 0xFF may be
  // negative and would set all the upper bits of the result.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
}  // namespace

// ---- serialisation ------------------------------------------------------------------------------

std::int32_t pexainst_base::serial_check() {
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  // A tree with two or more items cannot be serialised, whatever its status.
  if (data_->item_count() >= 2) return rc_of(scom::ec::not_supported);
  if (status_.load() != status_final_evaluated) return check_status(status_final_evaluated);
  return 0;
}

std::int32_t pexainst_base::get_serialize_size(int* size) {
  lock_t g(inst_lock_);
  std::int32_t rc = serial_check();
  if (rc != 0) return rc;
  std::int32_t payload = 0;
  rc = data_->get_tree_serial_size(&payload);
  if (rc != 0) return rc;
  if (size) *size = payload + static_cast<int>(sizeof(inst_blob_head));
  return 0;
}

std::int32_t pexainst_base::serialize(char* buffer, int size) {
  lock_t g(inst_lock_);
  int needed = 0;
  // Takes inst_lock_ a second time, which works because the lock is recursive, and brings
  // serial_check's conditions with it.
  std::int32_t rc = get_serialize_size(&needed);
  if (rc != 0) return rc;
  if (!buffer || size < needed) return rc_of(scom::ec::buffer_too_small);
  // Goes in as the room behind the head; its value after the call is the length the CRC covers and
  // the head records, so the body has to be written first. unserialize wants the total size to
  // match that length exactly, so the size to pass back is head plus payload, not that of a larger
  // buffer.
  std::int32_t payload = size - static_cast<std::int32_t>(sizeof(inst_blob_head));
  char* body = buffer + sizeof(inst_blob_head);
  rc = data_->serialize(body, &payload);
  if (rc != 0) return rc;
  crc_32 crc;
  store_le32(buffer, crc.calc(body, static_cast<std::size_t>(payload)));
  store_le32(buffer + 4, k_inst_blob_version);
  store_le32(buffer + 8, k_inst_blob_code);
  store_le32(buffer + 12, static_cast<std::uint32_t>(payload));
  return 0;
}

// Checks the blob before it touches the tree: a refusal up to and including the CRC leaves the
// present data in place, while an error after reset() means the old tree is already gone. The
// status is raised to final evaluated only when the tree, its category and the configuration have
// all loaded.
std::int32_t pexainst_base::unserialize(const char* buffer, int size) {
  lock_t g(inst_lock_);
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (!buffer || size < static_cast<int>(sizeof(inst_blob_head))) return rc_of(scom::ec::data_size);
  if (load_le32(buffer + 8) != k_inst_blob_code || load_le32(buffer + 4) != k_inst_blob_version)
    return rc_of(scom::ec::version_check_failed);
  const std::uint32_t payload = load_le32(buffer + 12);
  // size was compared with the head above, so the subtraction cannot go below zero. With a payload
  // of 100, size must be the head plus exactly 100; trailing bytes are refused.
  if (payload != static_cast<std::uint32_t>(size) - sizeof(inst_blob_head)) return rc_of(scom::ec::data_size);
  const char* body = buffer + sizeof(inst_blob_head);
  crc_32 crc;
  if (crc.calc(body, payload) != load_le32(buffer)) {
    log_error("pexainst_base::unserialize The DATA has been modified.");
    return rc_of(scom::ec::not_supported);
  }
  data_->reset();
  std::int32_t rc = data_->unserialize(body, static_cast<std::int32_t>(payload));
  if (rc != 0) return rc;
  // The tree's first item is named after its category.
  char category[1024] = {};
  DOMElement* first = data_->item_at(0);
  orvo_cfg_mngr* store = cfg_store();
  // The order of the tests matters: get_node_name fills category before find_node looks it up.
  // When there is no first item, category is still empty in the log line.
  if (!first || data_->get_node_name(first, category, sizeof(category)) != 0 || !store || !store->find_node(category)) {
    log_error("pexainst_base::unserialize --> category %s is't supported!", category);
    set_exception(rc_of(scom::ec::unsupported_item_type));
    return rc_of(scom::ec::unsupported_item_type);
  }
  rc = copy_config_unit(category);
  if (rc == 0) rc = load_store_sets(category, 0, "pexainst_base::unserialize");
  if (rc == 0) status_ = status_final_evaluated;
  return rc;
}

// ---- results ------------------------------------------------------------------------------------

std::int32_t pexainst_base::get_result_xml_size(int* size) {
  lock_t g(inst_lock_);
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (status_.load() != status_final_evaluated) return check_status(status_final_evaluated);
  if (size) *size = data_->get_xml_size(0, nullptr);
  return 0;
}

std::int32_t pexainst_base::get_result_xml(char* buffer, int length) {
  lock_t g(inst_lock_);
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  if (status_.load() != status_final_evaluated) return check_status(status_final_evaluated);
  // A null buffer is no error once the checks above have passed; nothing is written.
  if (!buffer) return 0;
  return data_->get_xml(buffer, length, 0, nullptr);
}

std::int32_t pexainst_base::get_result_bin(char*, int, int) { return rc_of(scom::ec::ok); }
std::int32_t pexainst_base::get_result_bin_size(int*) { return rc_of(scom::ec::ok); }
std::int32_t pexainst_base::bind_usermodel(int, int) { return rc_of(scom::ec::ok); }
std::int32_t pexainst_base::save_usermodel(const char*, const char*) { return 0; }
std::int32_t pexainst_base::parse_paper(const char*, int, char*, int*, char*, int*, void*) {
  return rc_of(scom::ec::ok);
}

std::int32_t pexainst_base::get_result(int item, int sentence, int word, int syllable, int phone,
                                       tagPXEScoreResult* score, char* text, int text_capacity, int* pron_error,
                                       int* exception, std::uint32_t* time_begin, std::uint32_t* time_end) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  return results.get_result(item, sentence, word, syllable, phone, score, text, text_capacity, pron_error, exception,
                            time_begin, time_end);
}

std::int32_t pexainst_base::result_node_name(const char* flow, std::string* out) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  return results.result_node_name(flow, out);
}

// Writes the pitch values of one unit as text. The unit is looked up in the recognised paper, its
// tone_beg_pos and tone_end_pos give the frame range, and the item's user_pitch_bias is added to
// each value.
std::int32_t pexainst_base::result_ex_pitch(const sub_level& level, std::string* out) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  DOMElement* item = nullptr;
  std::int32_t rc = results.get_item_node(level.item, &item);
  if (rc != 0) return rc;
  DOMElement* recognised = data_->find_by_path("rec_paper", item);
  if (!recognised) return rc_of(scom::ec::no_more_data);
  paper_info_mgr_i* info = data_->get_paper_info(recognised);
  if (!info) return rc_of(scom::ec::param_type_missing);
  DOMElement* unit = nullptr;
  rc = unit_results::get_sub_level_inst(info, &unit, level);
  if (rc != 0) {
    log_error("pexainst_base::get_result_ex_pitch | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }
  std::int32_t begin = 0, end = 0;
  get_ref_attr(data_, unit, "tone_beg_pos", &begin, nullptr);
  get_ref_attr(data_, unit, "tone_end_pos", &end, nullptr);
  DOMElement* pitch = data_->find_by_path("NODE_NORM_PITCH", item);
  if (!pitch) {
    log_error("pexainst_base::get_result_ex_pitch | cannot get ED_NORM_PITCH_NODE from current item.");
    return rc_of(scom::ec::no_more_data);
  }
  void* content = nullptr;
  get_content_ptr(data_, pitch, &content);
  if (!content) {
    log_error("pexainst_base::get_result_ex_pitch | cannot get pitch buffer ptr from pitch node.");
    return rc_of(scom::ec::no_more_data);
  }
  auto* buffer = static_cast<data_buffer<float>*>(content);
  float bias = 0;
  get_ref_attr("user_pitch_bias", item, data_, &bias);
  ring_reader<float>* reader = buffer->reader_by_kind(3, "for_res_ex");
  if (!reader) return rc_of(scom::ec::no_more_data);
  char number[64];
  // The end is exclusive: 10 and 13 give frames 10, 11 and 12. A frame that cannot be fetched is
  // left out, so there can be fewer numbers than the range is long. A value of 5.5 with a bias of
  // 0.25 is written as "5.750000 ".
  for (std::int32_t i = begin; i < end; ++i) {
    auto* at = fetch_at(reader, i);
    const float* frame = at ? at->frame() : nullptr;
    if (!frame) continue;
    std::snprintf(number, sizeof number, "%f ", static_cast<double>(frame[0] + bias));
    out->append(number);
  }
  // Gives back the reader taken by reader_by_kind; an early return added to the loop would have to
  // do the same.
  buffer->close_reader(&reader);
  return 0;
}

// Unlike the pitch, the text comes from the paper that was given, not from the recognised one.
// Each syllable is written as its content, a blank and its symbol.
std::int32_t pexainst_base::result_ex_text(const sub_level& level, std::string* out) {
  instance_host<pexainst_base> host(*this);
  unit_results results(host, data_, cfg_store());
  DOMElement* item = nullptr;
  std::int32_t rc = results.get_item_node(level.item, &item);
  if (rc != 0) return rc;
  DOMElement* paper = data_->find_by_path(k_node_paper, item);
  if (!paper) return rc_of(scom::ec::no_more_data);
  paper_info_mgr_i* info = data_->get_paper_info(paper);
  if (!info) return rc_of(scom::ec::param_type_missing);
  DOMElement* unit = nullptr;
  rc = unit_results::get_sub_level_inst(info, &unit, level);
  if (rc != 0) {
    log_error("pexainst_base::get_result_ex_text | cannot get level_inst from subLevel, subLevel is invalid.");
    return rc;
  }
  auto append_syllable = [out](DOMElement* syll, bool trailing_blank) {
    std::string content, symbol;
    get_private_attr_text("content", syll, &content);
    get_private_attr_text("symbol", syll, &symbol);
    out->append(content).append(" ").append(symbol);
    if (trailing_blank) out->append(" ");
  };
  // A unit that is itself a syllable gives one pair with no blank after it. For a larger unit only
  // the direct syll children are visited, not deeper ones, and each pair ends in a blank, the last
  // one too.
  if (std::u16string(unit->getTagName()) == u"syll") {
    append_syllable(unit, false);
    return 0;
  }
  for (XERCES_CPP_NAMESPACE::DOMNode* c = unit->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE &&
        std::u16string(static_cast<DOMElement*>(c)->getTagName()) == u"syll")
      append_syllable(static_cast<DOMElement*>(c), true);
  return 0;
}

std::int32_t pexainst_base::get_result_ex(const sub_level* level, const char* type, char* buffer, int length, int) {
  if (!data_) return rc_of(scom::ec::data_mngr_unreachable);
  const std::int32_t s = status_.load();
  if (s != status_final_evaluated) {
    log_error("pexainst_base::get_result_ex instance status is %d, not status_final_evaluated, get_result_ex rejected",
              s);
    return check_status(status_final_evaluated);
  }
  const bool pitch = type && std::strcmp(type, "pitch") == 0;
  if (!level || !type || (!pitch && std::strcmp(type, "text") != 0)) {
    log_error("pexainst_base::get_result_ex invalid result_ex type %s", type ? type : "");
    return rc_of(scom::ec::invalid_arg);
  }
  // Cleared up front: the text is built in a string and copied only on success, so an error leaves
  // the caller an empty buffer, and a text shorter than the buffer is followed by zeros.
  if (buffer && length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  std::string text;
  const std::int32_t rc = pitch ? result_ex_pitch(*level, &text) : result_ex_text(*level, &text);
  if (rc != 0) {
    log_error("pexainst_base::getresult_ex | get_result_ex_i error, ret = 0x%x", rc);
    return rc;
  }
  if (buffer && length > 0) std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
  return 0;
}

}  // namespace pexa
