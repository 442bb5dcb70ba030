#pragma once
// The library's tunable values (CFG_MLP): one library default, filled from section "mlp" of
// ferrow.cfg at every initialisation, and one copy per decode handle, which the exported parameter
// calls set and read by name. And the process's device choice (CPUSingleton), from the sections
// "heterogeneous" and "numa" of the same file, read once.
//
// Parameter names (exact, case-sensitive in the exported calls), in index order: 0
// "seqnet_param_normal_none", 1 acmodel_factor, 2 acmodel_prior_factor, 3 is_softmax, 4 nMlpType,
// 5 nMlpType_DnnLowRank, 6 is_debug_on, 7 active_func, 8 xnn_mask, 9 debug_log_filename,
// 10 rnn_layerjump, 11 nMlpType_Rnn, 12 is_rnn_clear_hist (each "seqnet_param_" + the field),
// 13 "seqnet_param_normal_count", 14 "seqnet_param_special_none", 15 "seqnet_param_sid",
// 16 "seqnet_param_mlp_use_type", 17 "seqnet_param_special_count".
//
// File values: int32 by strtol base 0, float by strtod, bool "true"/"false" (any case), "0" false,
// else true exactly when strtol base 0 is non-zero; the file name without double quotes and
// control characters at its ends; a missing key or an empty value keeps the field. Exported
// values (set_para_value / get_para_value) follow Boost's lexical_cast: decimal int32, decimal
// real, bools "0"/"1", any text; floats read back with nine significant digits.
#include <cstdint>
#include <map>
#include <string>

#include "engine/nn/seqnet/cfg_reader.h"

namespace seqnet {

constexpr int k_param_names = 18;
extern const char* const k_param_name[k_param_names];
int param_index(const char* name);  // exact; -1 when the name is not in the table

struct CFG_MLP {
  std::int32_t normal_none = 0;
  float acmodel_factor = 1.0f;
  float acmodel_prior_factor = 1.0f;
  bool is_softmax = true;
  std::int32_t nMlpType = 1;
  std::int32_t nMlpType_DnnLowRank = 2;
  bool is_debug_on = false;
  std::int32_t active_func = 0;
  std::int32_t xnn_mask = 15;
  std::string debug_log_filename = "mlp_debug.txt";
  bool rnn_layerjump = false;
  std::int32_t nMlpType_Rnn = 2;
  bool is_rnn_clear_hist = false;
  std::int32_t normal_count = 0;

  // Fills the record from section "mlp" of file: "CFG_MLP::init | Couldn't find cfg_file" at the
  // critical level (and nothing changes) when there is no such file; a key of the section that
  // is none of the names 0 .. 12 is warned about and ignored.
  void init(const char* file = k_cfg_file);
  // The same over pairs already read (the file's rules for the values).
  void apply(const cfg_section& pairs);
  // The record parameter of that name (indices 1 .. 12) from text; false (the field unchanged)
  // for another name or a text that does not convert.
  bool set_para_value(const char* name, const char* text);
  // The text of the record parameter into buffer; false for another name or when the text with
  // its terminator needs more than length bytes. An empty text leaves the buffer untouched.
  bool get_para_value(char* buffer, const char* name, int length) const;
  // The text alone (indices 1 .. 12), or false.
  bool text_of(int index, std::string* out) const;
};

// The library default: made once per process with its defaults.
CFG_MLP& default_cfg();

class CPUSingleton {
 public:
  // The process's device choice, read from ferrow.cfg on first use.
  static CPUSingleton& instance();
  // A choice from the file's sections (tests; the instance uses the current folder's file).
  static CPUSingleton from_file(const char* file);

  bool heterogeneous = false;
  bool device_flag_b = false;
  bool device_flag_c = false;
  std::int32_t device = 1;
  std::map<std::string, std::uint32_t> bind_masks;

  // The mask of a thread group, 0 when it has none.
  std::uint32_t mask_of(const std::string& group) const;

 private:
  CPUSingleton() = default;
};

// bind_stragy: pieces separated by '|' (a byte of 128 .. 254 with the next byte never splits),
// each "group:mask" with the mask read as hexadecimal from its end; a piece without ':' or with a
// mask of 0 prints "parse_bing_stragy_str |Check bind value %s error \n" and adds nothing.
void parse_bing_stragy_str(const std::string& text, std::map<std::string, std::uint32_t>* out);

}  // namespace seqnet
