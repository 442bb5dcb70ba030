// The parameter sets of the network builders: defaults, copying and reading from two lists of
// configuration items.
#include <cstring>
#include <string>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace {

int fail_code() { return scom::ret_code(scom::ec::fail); }

// The item from the primary list, else from the fallback list; -1 when neither holds the key.
template <class Read>
int read_either(const cfg_item_list* primary, const cfg_item_list* fallback, Read read) {
  if (primary && read(*primary) == 0) return 0;
  if (fallback && read(*fallback) == 0) return 0;
  return -1;
}

// Copies the source into the target when it is of the target's kind (or derived from it).
template <class T>
int assign_as(T* target, const CBuildNetNode::TNetNodeParam* source) {
  const T* s = source ? dynamic_cast<const T*>(source) : nullptr;
  if (!s) return fail_code();
  if (s != target) *target = *s;
  return 0;
}

void load_name(CBuildErrorListNet::TErrorParam* p, const cfg_item_list* primary, const cfg_item_list* fallback,
               const char* key, char (&field)[16]) {
  std::string value = field;  // an empty configured value leaves the name as it is
  if (p->get_string(primary, fallback, key, &value) != 0) return;
  if (value.size() >= sizeof field) {
    log_warning("CBuildErrorListNet::TErrorParam::load %s \"%s\" is longer than 15 characters; \"%s\" kept.", key,
                value.c_str(), field);
    return;
  }
  std::memcpy(field, value.c_str(), value.size() + 1);
}

}  // namespace

// ---- CBuildNetNode::TNetNodeParam ---------------------------------------------------------------

int CBuildNetNode::TNetNodeParam::assign(const TNetNodeParam* source) {
  if (!source) return fail_code();
  region_start = source->region_start;
  region_end = source->region_end;
  return 0;
}

void CBuildNetNode::TNetNodeParam::load(const cfg_item_list*, const cfg_item_list*) {}

int CBuildNetNode::TNetNodeParam::get_bool(const cfg_item_list* primary, const cfg_item_list* fallback,
                                           const char* key, bool* out) {
  return read_either(primary, fallback, [&](const cfg_item_list& l) { return cfg_item_bool(l, key, out); }) == 0
             ? 0
             : fail_code();
}

int CBuildNetNode::TNetNodeParam::get_float(const cfg_item_list* primary, const cfg_item_list* fallback,
                                            const char* key, float* out) {
  return read_either(primary, fallback, [&](const cfg_item_list& l) { return cfg_item_float(l, key, out); }) == 0
             ? 0
             : fail_code();
}

int CBuildNetNode::TNetNodeParam::get_int(const cfg_item_list* primary, const cfg_item_list* fallback,
                                          const char* key, std::int32_t* out) {
  return read_either(primary, fallback, [&](const cfg_item_list& l) { return cfg_item_int(l, key, out); }) == 0
             ? 0
             : fail_code();
}

int CBuildNetNode::TNetNodeParam::get_string(const cfg_item_list* primary, const cfg_item_list* fallback,
                                             const char* key, std::string* out) {
  return read_either(primary, fallback, [&](const cfg_item_list& l) { return cfg_item_text(l, key, out); }) == 0
             ? 0
             : fail_code();
}

// ---- CBuildTriphoneNet::TTriphoneParam ----------------------------------------------------------

int CBuildTriphoneNet::TTriphoneParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

void CBuildTriphoneNet::TTriphoneParam::load(const cfg_item_list* primary, const cfg_item_list* fallback) {
  load_common(primary, fallback);
}

void CBuildTriphoneNet::TTriphoneParam::load_common(const cfg_item_list* primary, const cfg_item_list* fallback) {
  get_float(primary, fallback, "sil_juxta_penl", &sil_juxta_penl);
  get_float(primary, fallback, "fil_juxta_penl", &fil_juxta_penl);
  get_float(primary, fallback, "speech_penalty", &speech_penalty);
  get_bool(primary, fallback, "start_to_end", &start_to_end);
  get_bool(primary, fallback, "tolerant_abb", &tolerant_abb);
}

// ---- CBuildLatticeNet::TLatticeParam ------------------------------------------------------------

int CBuildLatticeNet::TLatticeParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

void CBuildLatticeNet::TLatticeParam::load(const cfg_item_list* p, const cfg_item_list* f) {
  load_common(p, f);
  get_bool(p, f, "word_jump", &word_jump);
  get_bool(p, f, "end_jump_prev", &end_jump_prev);
  get_bool(p, f, "lst_oper", &lst_oper);
  get_float(p, f, "jump_prev_sent_penalty", &jump_prev_sent_penalty);
  get_float(p, f, "jump_next_sent_penalty", &jump_next_sent_penalty);
  get_float(p, f, "max_jump_prev_sent_penalty", &max_jump_prev_sent_penalty);
  get_float(p, f, "max_jump_next_sent_penalty", &max_jump_next_sent_penalty);
  get_float(p, f, "jump_sent_end_penalty", &jump_sent_end_penalty);
  get_float(p, f, "norm_word_penalty", &norm_word_penalty);
  get_float(p, f, "filin_head_tail_penalty", &filin_head_tail_penalty);
  get_float(p, f, "filin_sent_penalty", &filin_sent_penalty);
  get_float(p, f, "filin_word_penalty", &filin_word_penalty);
  get_float(p, f, "lst_filin_word_penalty", &lst_filin_word_penalty);
  get_float(p, f, "sp_penalty", &sp_penalty);
  get_int(p, f, "jump_prev_sent", &jump_prev_sent);
  get_int(p, f, "jump_next_sent", &jump_next_sent);
  get_int(p, f, "word_lost_max", &word_lost_max);
  get_int(p, f, "word_repeat_max", &word_repeat_max);
  get_float(p, f, "word_lost_penalty", &word_lost_penalty);
  get_float(p, f, "word_repeat_penalty", &word_repeat_penalty);
  get_bool(p, f, "replace_fil", &replace_fil);
  get_int(p, f, "lst_node_cnt", &lst_node_cnt);
}

// ---- the error-list family ----------------------------------------------------------------------

int CBuildErrorListNet::TErrorParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

void CBuildErrorListNet::TErrorParam::load(const cfg_item_list* p, const cfg_item_list* f) {
  load_common(p, f);
  get_float(p, f, "insert_penalty", &insert_penalty);
  get_float(p, f, "miss_penalty", &miss_penalty);
  get_float(p, f, "error_penalty", &error_penalty);
  load_name(this, p, f, "prev_name", prev_name);
  load_name(this, p, f, "next_name", next_name);
}

int CBuildPhoneLoopNet::TPhoneLoopParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

int CBuildComplexPhoneNet::TCplxPhoneParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

// ---- CBuildComplexNet::TComplexParam ------------------------------------------------------------

int CBuildComplexNet::TComplexParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

void CBuildComplexNet::TComplexParam::load(const cfg_item_list* p, const cfg_item_list* f) {
  get_int(p, f, "jump_prev_word", &jump_prev_word);
  get_int(p, f, "jump_next_word", &jump_next_word);
  get_float(p, f, "jump_prev_word_penalty", &jump_prev_word_penalty);
  get_float(p, f, "jump_next_word_penalty", &jump_next_word_penalty);
  get_int(p, f, "cplx_jump_prev_sent", &cplx_jump_prev_sent);
  get_int(p, f, "cplx_jump_next_sent", &cplx_jump_next_sent);
  get_float(p, f, "cplx_jump_prev_sent_penalty", &cplx_jump_prev_sent_penalty);
  get_float(p, f, "cplx_jump_next_sent_penalty", &cplx_jump_next_sent_penalty);
}
