#pragma once
// The evaluation instance of the control module: one object per scoring task, made by the
// instance table and driven by the engine controller on behalf of the engine interface. It holds
// the task's parameters, the paper, the recorded audio, the step procedure and the results, and
// its status decides which operation may run (statuses in pexainst_i.h).
//
// Status road: init -> 0; input_begin 0 -> 6; the first accepted chunk 6 -> 1; the worker's end
// of pass 1 -> 3 (last item) or 2; final_process 2 -> 3; cancel 6/1 -> 4 -> 5; reset -> 0.
//
// Locks: the instance lock (input, results, cancel, final pass, fini, reset) is always taken
// before the compute lock, which the worker holds for a whole pass; the worker never takes the
// instance lock. set_param, get_param, the status accessors, check_exception, get_result_ex,
// serialisation and the user-model operations take no lock: the interface DLL serialises its
// calls.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/control/ifaces/module_if.h"
#include "engine/control/inst/pexainst_base.h"

class inner_data_operator;
class cfghelper_isu;
namespace sres {
class SRes_Pack;
}

namespace pexa {

// The 16-byte enciphered paper that unserialize gives to input_begin: a minimal test paper under
// the paper cipher (it deciphers to "<paper/>").
extern const unsigned char k_placeholder_paper[16];

// Longest enciphered paper input_begin takes, exclusive: 31,457,280 bytes.
constexpr int k_max_paper_bytes = 0x1E00000;
// Longest parameter name and value.
constexpr int k_max_param_chars = 128;

class orvoinst final : public pexainst_base {
 public:
  orvoinst();
  ~orvoinst() override;

  // ---- life cycle (statuses and the check table); reset is the base's, over these ----
  std::int32_t init() override;
  std::int32_t fini() override;
  void set_status(std::int32_t status) override { status_ = status; }
  std::int32_t check_status(std::int32_t expected) override;

  // ---- parameters ----
  // value_length 0..128 and a name of at most 128 characters, else 6; refused while evaluating,
  // cancelling or cancelled with check_status(2). "category", "item_index", "thread_lvl" and
  // "listening_float" (spelled exactly) do more than store; every accepted change is written
  // into the data root as "ATTR_PARAMETERS".
  std::int32_t set_param(const char* name, const char* value, int value_length) override;
  // out holds at least 129 bytes.
  std::int32_t get_param(const char* name, char* out) override;
  // The value into out, which holds capacity bytes: 36 "缓冲区大小不够" when the value and its
  // terminator do not fit (out is then left empty); 35 for an unknown name, 34 for an unset value.
  std::int32_t get_param(const char* name, char* out, int capacity);

  // ---- input (set_file_name is the base's) ----
  std::int32_t input_begin(const char* paper, int length) override;
  std::int32_t input_append(const void* data, int length) override;
  std::int32_t input_finish() override;

  // ---- worker side ----
  std::int32_t final_process() override;
  std::int32_t final_item(int index);
  std::int32_t cancel() override;

  // ---- results, serialisation, user models ----
  std::int32_t get_result_bin_size(int* size) override;
  std::int32_t get_result_bin(char* buffer, int length, int reserved) override;
  std::int32_t get_result(int item, int sentence, int word, int syllable, int phone, tagPXEScoreResult* score,
                          char* text, int text_capacity, int* pron_error, int* exception, std::uint32_t* time_begin,
                          std::uint32_t* time_end) override;
  std::int32_t get_result_ex(const sub_level* level, const char* type, char* buffer, int length,
                             int reserved) override;
  std::int32_t get_result_xml_size(int* size) override;
  std::int32_t get_result_xml(char* buffer, int length) override;
  std::int32_t get_serialize_size(int* size) override;
  std::int32_t serialize(char* buffer, int size) override;
  std::int32_t unserialize(const char* buffer, int size) override;
  std::int32_t bind_usermodel(int model_id, int reserved) override;
  std::int32_t save_usermodel(const char* file_name, const char* identification) override;
  std::int32_t parse_paper(const char* text, int length, char* out1, int* out1_size, char* out2, int* out2_size,
                           void* module_manager) override;
  bool paper_parsed() override { return paper_accepted_; }

  // max(min(total, maximum), minimum): lowered to the maximum first, so the minimum wins when it
  // exceeds the maximum.
  static float clamp_score(float total, float minimum, float maximum);

  // Observation for the tests.
  inner_data_operator& inner_op() { return *inner_op_; }
  sres::SRes_Pack* package() const { return package_; }

 private:
  // Writes the parameter set into the data root as "ATTR_PARAMETERS" (nothing without a root).
  std::int32_t write_parameters();
  // The category's item marks after "category" was set again with the same value.
  std::int32_t remark_items();
  // Binds the audio nodes, checks and strips a first chunk's header and stores the chunk.
  std::int32_t append_chunk(const char* data, int length);
  // Results need a data manager (1570) and the final status (refusal logged as who's, naming
  // what was rejected).
  std::int32_t results_check(const char* who, const char* what);
  // The result root and its manager for the current flow (see get_result_bin_size).
  std::int32_t result_root(DOMElement** root, paper_info_mgr_i** manager);
  std::int32_t rec_paper_info(paper_info_mgr_i** info, std::int32_t* content_size);
  std::int32_t rec_paper_size(int* size);
  std::int32_t rec_paper_copy(int* length, char* buffer);
  // Pitch values of the unit's tone span from the item's "NODE_PITCH".
  std::int32_t result_ex_pitch(const sub_level& level, std::string* out);
  // Serialising needs a data manager, a one-item paper and the final status (refusals of the
  // status logged for who).
  std::int32_t snapshot_check(const char* who);
  std::int32_t collect(const char* names);
  std::int32_t write_file(const char* path, const char* bytes, std::size_t length);
  void release_textproc();
  // Releases the data manager's data and hands the manager back to its module.
  void drop_data_mgr();

  bool paper_accepted_ = false;
  std::unique_ptr<inner_data_operator> inner_op_;
  module_mngr_i* textproc_mngr_ = nullptr;  // the text-processing module's manager parse_paper was given
  int textproc_count_ = 0;
  bool has_textproc_ = false;
  std::uint32_t textproc_handle_ = 0;
  sres::SRes_Pack* package_ = nullptr;
  std::unique_ptr<cfghelper_isu> vars_;
};

}  // namespace pexa
