/*
 * Holds the network's named settings and the processor choice, both filled from sections of a
 * configuration file. A name becomes an index, field turns the index into a typed pointer into the
 * record, and the readers and writers switch on that type. File values are parsed leniently, while
 * set_para_value accepts only text that converts completely. CPUSingleton takes a device number
 * and named bit masks from two further sections. default_cfg and CPUSingleton::instance each build
 * one shared object on first use.
 */
#include "engine/nn/seqnet/cfg_mlp.h"

#include <strings.h>
#include <sys/stat.h>

#include <boost/lexical_cast.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

// A name's position is its index in field, so the two must change together. Positions 0 to 13 have
// a field; the later names are recognised by param_index but refused by the setters and getters.
const char* const k_param_name[k_param_names] = {
    "seqnet_param_normal_none",         "seqnet_param_acmodel_factor",   "seqnet_param_acmodel_prior_factor",
    "seqnet_param_is_softmax",          "seqnet_param_nMlpType",         "seqnet_param_nMlpType_DnnLowRank",
    "seqnet_param_is_debug_on",         "seqnet_param_active_func",      "seqnet_param_xnn_mask",
    "seqnet_param_debug_log_filename",  "seqnet_param_rnn_layerjump",    "seqnet_param_nMlpType_Rnn",
    "seqnet_param_is_rnn_clear_hist",   "seqnet_param_normal_count",     "seqnet_param_special_none",
    "seqnet_param_sid",                 "seqnet_param_mlp_use_type",     "seqnet_param_special_count"};

// The match is exact, case included; null and unknown names both give -1, which the callers' range
// tests reject.
int param_index(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < k_param_names; ++i)
    if (std::strcmp(name, k_param_name[i]) == 0) return i;
  return -1;
}

namespace {

enum class kind { i32, f32, flag, text };

// The field of a record by parameter index (0 .. 13).
struct field_ref {
  // Says what type p points to. Every cast of p must follow k, since the pointer itself carries no
  // type.
  kind k;
  void* p;
};

// Every index not listed falls to normal_count, so callers limit the range before they ask.
field_ref field(CFG_MLP& c, int index) {
  switch (index) {
    case 0: return {kind::i32, &c.normal_none};
    case 1: return {kind::f32, &c.acmodel_factor};
    case 2: return {kind::f32, &c.acmodel_prior_factor};
    case 3: return {kind::flag, &c.is_softmax};
    case 4: return {kind::i32, &c.nMlpType};
    case 5: return {kind::i32, &c.nMlpType_DnnLowRank};
    case 6: return {kind::flag, &c.is_debug_on};
    case 7: return {kind::i32, &c.active_func};
    case 8: return {kind::i32, &c.xnn_mask};
    case 9: return {kind::text, &c.debug_log_filename};
    case 10: return {kind::flag, &c.rnn_layerjump};
    case 11: return {kind::i32, &c.nMlpType_Rnn};
    case 12: return {kind::flag, &c.is_rnn_clear_hist};
    default: return {kind::i32, &c.normal_count};
  }
}

// Both ends without double quotes and characters below code 32.
std::string strip_quotes(const std::string& s) {
  std::size_t b = 0, e = s.size();
  auto drop = [](char c) { return c == '"' || static_cast<unsigned char>(c) < 32; };
  while (b < e && drop(s[b])) ++b;
  while (e > b && drop(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool file_bool(const std::string& v) {
  if (strcasecmp(v.c_str(), "true") == 0) return true;
  if (strcasecmp(v.c_str(), "false") == 0 || v == "0") return false;
  // Other text counts as a number, with octal and hexadecimal forms allowed: "2" and "0x10" are
  // true, while "yes" has no digits, reads as 0 and is false.
  return std::strtol(v.c_str(), nullptr, 0) != 0;
}

void refuse(const char* where, const char* name, int level) {
  seqnet_log(level, "%s | para not suitable for normal operation, param = %s", where, name ? name : "");
}

}  // namespace

void CFG_MLP::apply(const cfg_section& pairs) {
  // This pass only reports. The assignments below go through the name table and not through the
  // pairs, so an unknown key is logged and otherwise has no effect.
  for (const CfgPair& p : pairs) {
    const int i = param_index(p.key.c_str());
    if (i < 0 || i > 12) refuse("CFG_MLP::init", p.key.c_str(), LOG_LVL_WAN);
  }
  for (int i = 0; i <= 13; ++i) {
    const CfgPair* pair = find_cfg_key(pairs, k_param_name[i]);
    // An absent or empty value keeps what the record already holds, so defaults survive a partial
    // file.
    if (!pair || pair->value.empty()) continue;
    const std::string& v = pair->value;
    const field_ref f = field(*this, i);
    switch (f.k) {
      // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8, and text without digits
      // gives 0.
      case kind::i32: *static_cast<std::int32_t*>(f.p) = static_cast<std::int32_t>(std::strtol(v.c_str(), nullptr, 0)); break;
      case kind::f32: *static_cast<float*>(f.p) = static_cast<float>(std::strtod(v.c_str(), nullptr)); break;
      case kind::flag: *static_cast<bool*>(f.p) = file_bool(v); break;
      case kind::text: *static_cast<std::string*>(f.p) = strip_quotes(v); break;
    }
  }
}

void CFG_MLP::init(const char* file) {
  struct stat st {};
  // A null, missing or directory path is logged and leaves the record unchanged.
  if (!file || ::stat(file, &st) != 0 || S_ISDIR(st.st_mode)) {
    seqnet_log(LOG_LVL_CRT, "%s | Couldn't find cfg_file", "CFG_MLP::init");
    return;
  }
  cfg_section pairs;
  read_cfg_section(&pairs, "mlp", file);
  apply(pairs);
}

bool CFG_MLP::set_para_value(const char* name, const char* text) {
  const int i = param_index(name);
  // Indexes 0 and 13 have fields that apply can fill, but they cannot be set or read by name here.
  if (i < 1 || i > 12) {
    refuse("CFG_MLP::set_para_value", name, LOG_LVL_INF);
    return false;
  }
  if (!text) return false;
  const field_ref f = field(*this, i);
  // lexical_cast must consume the whole text, so "0x10" is refused for an integer and "true" for a
  // flag, which takes "1" or "0". The cast throws before the assignment, so a refused value leaves
  // the field as it was.
  try {
    switch (f.k) {
      case kind::i32: *static_cast<std::int32_t*>(f.p) = boost::lexical_cast<std::int32_t>(text); break;
      case kind::f32: *static_cast<float*>(f.p) = boost::lexical_cast<float>(text); break;
      case kind::flag: *static_cast<bool*>(f.p) = boost::lexical_cast<bool>(text); break;
      // Stored exactly as given; quotes are stripped only from values that come from the file.
      case kind::text: *static_cast<std::string*>(f.p) = text; break;
    }
  } catch (const boost::bad_lexical_cast&) {
    return false;
  }
  return true;
}

bool CFG_MLP::text_of(int index, std::string* out) const {
  if (index < 1 || index > 12 || !out) return false;
  // field needs a non-const record to form its pointers; the const_cast is sound because this
  // method only reads through them.
  const field_ref f = field(const_cast<CFG_MLP&>(*this), index);
  switch (f.k) {
    case kind::i32: *out = boost::lexical_cast<std::string>(*static_cast<const std::int32_t*>(f.p)); break;
    case kind::f32: *out = boost::lexical_cast<std::string>(*static_cast<const float*>(f.p)); break;
    case kind::flag: *out = *static_cast<const bool*>(f.p) ? "1" : "0"; break;
    case kind::text: *out = *static_cast<const std::string*>(f.p); break;
  }
  return true;
}

bool CFG_MLP::get_para_value(char* buffer, const char* name, int length) const {
  const int i = param_index(name);
  std::string text;
  if (i < 1 || i > 12 || !text_of(i, &text)) {
    refuse("CFG_MLP::get_para_value", name, LOG_LVL_INF);
    return false;
  }
  // Counts the terminating zero, so a value of "12" needs a length of at least 3.
  const int need = static_cast<int>(text.size()) + 1;
  if (length < need) {
    seqnet_log(LOG_LVL_ERR, "%s | err, param = %s, need buff = %d", "CFG_MLP::get_para_value", name, need);
    seqnet_log_code("false", 0);
    return false;
  }
  if (!text.empty() && buffer) std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(need));
  return true;
}

CFG_MLP& default_cfg() {
  static CFG_MLP cfg;
  return cfg;
}

// Reads entries of the form name:mask separated by '|', with the mask in hexadecimal. Faulty
// entries are printed and skipped, and the rest still count. The map is not cleared, and a
// repeated name takes the last valid mask.
void parse_bing_stragy_str(const std::string& text, std::map<std::string, std::uint32_t>* out) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In double-byte encodings such as GBK the second byte of a character can equal '|'. Taking
    // both bytes together keeps such a character from being split.
    if (c >= 128 && c != 255 && i + 1 < text.size()) {
      piece += text[i];
      piece += text[++i];
      continue;
    }
    if (c == '|') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
      continue;
    }
    piece += text[i];
  }
  if (!piece.empty()) pieces.push_back(piece);
  for (const std::string& p : pieces) {
    const std::size_t colon = p.find(':');
    if (colon == std::string::npos) {
      std::printf("parse_bing_stragy_str |Check bind value %s error \n", p.c_str());
      continue;
    }
    const std::string mask_text = p.substr(colon + 1);
    std::uint32_t mask = 0;
    int shift = 0;
    // Digits are taken from the right until a character that is not hexadecimal, so "0xF0" gives
    // 0, then F shifted by 4, stops at "x" and yields 240. Digits past the eighth are ignored, as
    // a shift of 32 or more would be undefined.
    for (std::size_t k = mask_text.size(); k-- > 0;) {
      const char ch = mask_text[k];
      int digit;
      if (ch >= '0' && ch <= '9') digit = ch - '0';
      else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
      else break;
      if (shift < 32) mask |= static_cast<std::uint32_t>(digit) << shift;
      shift += 4;
    }
    // Zero is refused because mask_of returns 0 for a group without an entry.
    if (mask == 0) {
      std::printf("parse_bing_stragy_str |Check bind value %s error \n", mask_text.c_str());
      continue;
    }
    (*out)[p.substr(0, colon)] = mask;
  }
}

CPUSingleton CPUSingleton::from_file(const char* file) {
  CPUSingleton c;
  cfg_section numa, hetero;
  read_cfg_section(&numa, "numa", file);
  read_cfg_section(&hetero, "heterogeneous", file);
  // The first non-empty entry wins; the break leaves later ones unread.
  for (const CfgPair& p : numa)
    if (strcasecmp(p.key.c_str(), "bind_stragy") == 0 && !p.value.empty()) {
      parse_bing_stragy_str(strip_quotes(p.value), &c.bind_masks);
      break;
    }
  std::int64_t d = 1;
  if (const CfgPair* p = find_cfg_key(hetero, "device"); p && !p->value.empty())
    d = std::strtol(p->value.c_str(), nullptr, 0);
  // The cap comes before the power-of-two test, so larger numbers fail it as well: 8 becomes 5, 5
  // & 4 is not 0, and the device falls back to 1.
  if (d > 5) d = 5;
  if (d > 0 && (d & (d - 1)) != 0) {
    seqnet_log(LOG_LVL_CRT, "Device Choice Must be 2^n,now use CPU Choice");
    d = 1;
  }
  c.device = static_cast<std::int32_t>(d);
  // Zero and negative numbers skip the test above, keep their value and reach the error message
  // below; 1 and 2 pass silently with both flags untouched.
  if (d == 4) {
    c.heterogeneous = true;
    c.device_flag_c = true;
  } else if (d != 1 && d != 2) {
    seqnet_log(LOG_LVL_ERR, "%s | Unsupported device configuration", "CPUSingleton::CPUSingleton");
  }
  return c;
}

// The file is read at the first call only, so later edits to it have no effect on the running
// process.
CPUSingleton& CPUSingleton::instance() {
  static CPUSingleton choice = from_file(k_cfg_file);
  return choice;
}

std::uint32_t CPUSingleton::mask_of(const std::string& group) const {
  const auto it = bind_masks.find(group);
  return it == bind_masks.end() ? 0 : it->second;
}

}  // namespace seqnet
