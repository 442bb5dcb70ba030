#pragma once
// Unit results of an evaluated paper: the score record, speech exception, pronunciation error,
// text and time span of one unit (the whole paper, an item, a sentence, a word, a syllable or a
// phone), and the typed readers and writers of the 60-byte score records and unsigned values that
// the scoring modules hang on the evaluation tree.
//
// Where results live: the score record of a unit is always the one of its item's flow result
// node (the item's "NODE_RESULT", or the root of the paper information named by the category's
// "flow_structure" for the current flow), whatever smaller unit is addressed; text, span and
// pronunciation error come from the addressed unit in the result tree of flow 1.
//
// unit_results holds nothing of its own: it is made on the spot from the instance (through
// result_host), the instance's data manager and the parameter store, so the instance base and the
// evaluation instance call it with their own state. Codes go through scom::ret_code with their
// texts; 0 "OK" on success paths.
#include <cstdint>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/data/inner/tree_values.h"

class eva_data_mgr_i;
class orvo_cfg_mngr;
class paper_info_mgr_i;

namespace pexa {

// Name of the item result node, and what a flow without a configured result node uses.
inline constexpr const char* k_node_result = "NODE_RESULT";
// Speech exceptions for which missing result nodes are no failure: no speech (or too quiet) and
// no input at all.
inline constexpr std::int32_t k_ex_no_speech = 0x7001;
inline constexpr std::int32_t k_ex_no_input = 0x7011;

// What unit results need of their instance: its parameters ("result_type", "flow_type") and its
// status check.
class result_host {
 public:
  // The parameter's value into out (at least 260 bytes, zero-filled by the caller).
  virtual std::int32_t get_param(const char* name, char* out) = 0;
  // 0 when the instance is in status expected, else the code its status gives.
  virtual std::int32_t check_status(std::int32_t expected) = 0;
  virtual std::int32_t status() = 0;

 protected:
  ~result_host() = default;
};

// A result_host over any instance type with these three operations (the instance base and the
// evaluation instance), calling the instance's own versions.
template <class Inst>
class instance_host final : public result_host {
 public:
  explicit instance_host(Inst& inst) : inst_(inst) {}
  std::int32_t get_param(const char* name, char* out) override { return inst_.get_param(name, out); }
  std::int32_t check_status(std::int32_t expected) override { return inst_.check_status(expected); }
  std::int32_t status() override { return inst_.status(); }

 private:
  Inst& inst_;
};

class unit_results {
 public:
  unit_results(result_host& host, eva_data_mgr_i* data, orvo_cfg_mngr* store)
      : host_(host), data_(data), store_(store) {}

  // The result of the unit (item, sentence, word, syllable, phone; -1 = the enclosing level).
  // Outputs are written only where the steps reach them; untouched ones keep the caller's values
  // (a null output is skipped). The text is copied without a terminating zero; it must leave room
  // for one (text_capacity > its length), else 0x24 "缓冲区大小不够" and nothing of it is copied.
  // Codes: 3 "不支持" for the result type "rec_binary" (before any status check); 0x622 without
  // a data manager; the code of the parameter read, of the status check and of the unit walk;
  // 6 / 0x13 for a bad item; 0x13 when the flow's result node is missing; 0x23 "参数类型不存在"
  // when the flow's result node has no paper information; 0x807 when flow 1's result tree is
  // missing. With speech exception 0x7001 or 0x7011 missing result trees give 0 (only the
  // exception written).
  std::int32_t get_result(int item, int sentence, int word, int syllable, int phone, tagPXEScoreResult* score,
                          char* text, int text_capacity, int* pron_error, int* exception, std::uint32_t* time_begin,
                          std::uint32_t* time_end);

  // The result node name of a flow: the category's "flow_structure" item "flow<c>" (c the first
  // character of flow, or the instance's "flow_type" when flow is null or empty). *out is
  // "NODE_RESULT" when the name is empty or cannot be read. Returns the code of the "flow_type"
  // read when that fails, else the combined code of the category name and the unit read (0x17
  // "无效配置" when the category has no "flow_structure").
  std::int32_t result_node_name(const char* flow, std::string* out);

  // The node of an item: the root for -1 and 0 (a one-item paper accepts only -1), item node n
  // for n > 0 up to the category's configured item count. 6 "无效参数" for an index out of that
  // range (or below -1); 0x13 "无更多数据" when the tree has no root or no node of that index.
  std::int32_t get_item_node(int item, DOMElement** out);

  // Walks from level's root to the addressed unit (the item index is not used): the sentence
  // and word are the n-th "sentence" / "word" children; a syllable index counts only "syll"
  // children whose "dp_message" is neither 32 nor 64 (a syllable without one counts as the last
  // value read, 0 before the first); a phone index counts "phone" children the same way, judged
  // by their parent's "dp_message". 6 for a null level or node or an index below -1; 0x13 when
  // the root or the addressed unit is missing.
  static std::int32_t get_sub_level_inst(paper_info_mgr_i* level, DOMElement** node, const sub_level& unit);

  // The speech exception code of the node's "ATTR_EXCEPTION" object; 0 when it has none.
  static std::int32_t get_exception_code(DOMElement* node);

 private:
  // The name of the data tree's item node 0 (the category): 0 or the data manager's code.
  std::int32_t category_name(std::string* out);

  result_host& host_;
  eva_data_mgr_i* data_;
  orvo_cfg_mngr* store_;
};

}  // namespace pexa

// ---- score records and unsigned values on tree nodes ------------------------------------------
// Records are type code 0 with the caller's kind word (0x101 for the scoring modules) and size
// 60; unsigned values type code 2, kind 1, size 4. Both come from the registry's pools (first
// block 20, then 10), the given registry or else the node's "heap_mgr". A value the data manager
// restored from a serialised tree (kind bits 0x01 and 0x10) is read from its stored bytes.
// Readers: 0; 6 "无效参数" for a missing node, name or output; 0x807 "找不到数据" when the node
// has no such value or it is smaller than the type (output untouched). Writers: 0; 6 for a
// missing node or name or no registry; 0x208 "内存不足" when a pool has no room.

// The registry's pool of score records / unsigned values, made on first use (null without a
// registry).
template <class T>
pool_no_reset<T>* pool_of(heap_mgr* heap) {
  static_assert(std::is_same_v<T, tagPXEScoreResult> || std::is_same_v<T, std::uint32_t>,
                "unit results pool score records and unsigned values only");
  return value_pool_of<T>(heap);
}

int read_record_attr(const char* name, DOMElement* node, tagPXEScoreResult* out);
int put_record_attr(heap_mgr* heap, DOMElement* node, const char* name, const tagPXEScoreResult& record,
                    std::int32_t flags);

// A restored value read with a registry given is stored again under the name as a live value.
int read_uint_attr(DOMElement* node, const char* name, std::uint32_t* out, heap_mgr* heap);
int put_uint_attr(heap_mgr* heap, const char* name, DOMElement* node, std::uint32_t value);
