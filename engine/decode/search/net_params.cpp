// The parameter sets of the network builders: defaults, copying, their keys and reading them from
// two lists of configuration items, and the check of their values.
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace {

// The one failure code that assign and the get_* readers give, so a caller learns that nothing
// usable was found but not why.
int fail_code() { return scom::ret_code(scom::ec::fail); }

// The item from the primary list, else from the fallback list; -1 when neither holds the key.
template <class Read>
int read_either(const cfg_item_list* primary, const cfg_item_list* fallback, Read read) {
  // Any nonzero result moves on to the next list, not just an absent key: a primary item the
  // reader rejects lets the fallback's item be used. A null list counts as one without the key.
  if (primary && read(*primary) == 0) return 0;
  if (fallback && read(*fallback) == 0) return 0;
  return -1;
}

// Copies the source into the target when it is of the target's kind (or derived from it).
template <class T>
int assign_as(T* target, const CBuildNetNode::TNetNodeParam* source) {
  // The cast is made to the target's own type, so a null source or a record of another kind ends
  // in the failure code with the target untouched. From a more derived source only the T part is
  // copied.
  const T* s = source ? dynamic_cast<const T*>(source) : nullptr;
  if (!s) return fail_code();
  if (s != target) *target = *s;
  return 0;
}

// Taking the field as a reference to char[16] keeps its size known here, so sizeof gives 16 and
// not the size of a pointer.
void load_name(CBuildErrorListNet::TErrorParam* p, const cfg_item_list* primary, const cfg_item_list* fallback,
               const char* key, char (&field)[16]) {
  std::string value = field;  // an empty configured value leaves the name as it is
  if (p->get_string(primary, fallback, key, &value) != 0) return;
  // The terminator needs a place too: 15 characters pass (15 >= 16 is false) and fill the field
  // exactly, while 16 are refused whole. A name is never cut, since a shortened one would be a
  // different unit.
  if (value.size() >= sizeof field) {
    log_warning("CBuildErrorListNet::TErrorParam::load %s \"%s\" is longer than 15 characters; \"%s\" kept.", key,
                value.c_str(), field);
    return;
  }
  // The extra byte copies the terminator. Bytes of a longer earlier name may remain behind it,
  // which does no harm to readers that stop at the zero.
  std::memcpy(field, value.c_str(), value.size() + 1);
}

// A path penalty's bound either way (natural log; a negative penalty is a bonus): past it one arc
// outweighs any acoustic evidence.
constexpr double k_penalty_bound = 1000;

// An optional penalty key whose default is the field's value, within the bound.
void add_penalty(const cfg_keys& k, const char* key, float* field, const char* meaning) {
  // The default handed over is whatever the field holds at registration, so a registry made from
  // an already loaded record shows the loaded values as its defaults.
  k.add_optional(key, field, *field, meaning).within(-k_penalty_bound, k_penalty_bound);
}

// The record's registered keys (registration only takes the fields' addresses).
cfg_registry keys_of(const CBuildNetNode::TNetNodeParam& p) {
  // The registry is built afresh for each call and points into p's own fields. It must not be used
  // after p is destroyed, and a copy of p needs a registry of its own.
  cfg_registry registry;
  const_cast<CBuildNetNode::TNetNodeParam&>(p).register_keys(cfg_keys(&registry));
  return registry;
}

}  // namespace

// ---- CBuildNetNode::TNetNodeParam ---------------------------------------------------------------

int CBuildNetNode::TNetNodeParam::assign(const TNetNodeParam* source) {
  // The base form accepts a source of any kind, because it copies just the region that all the
  // records share. The derived forms copy the whole record and so insist on a matching kind.
  if (!source) return fail_code();
  region_start = source->region_start;
  region_end = source->region_end;
  return 0;
}

// The plain record has no configurable keys: load reads nothing into it and validate finds nothing
// to object to.
void CBuildNetNode::TNetNodeParam::register_keys(cfg_keys) {}

// The registry drives the reading: the pointer type held for a key selects the reader that fills
// the field. The readers' results are dropped, because every key handled here is optional and
// absence is no error.
void CBuildNetNode::TNetNodeParam::load(const cfg_item_list* primary, const cfg_item_list* fallback) {
  for (const cfg_key& k : keys_of(*this).keys) {
    // Such keys are registered so that they are known by name, like prev_name and next_name, which
    // TErrorParam::load fetches itself.
    if (k.elsewhere) continue;  // read by the record's own code
    const char* key = k.name.c_str();
    std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          // The branches are chosen at compile time for each pointer type the variant can hold. A
          // type with no reader of its own falls to the last branch, where the item is read as
          // text and converted by the registry's code.
          if constexpr (std::is_same_v<T, std::string>) get_string(primary, fallback, key, field);
          else if constexpr (std::is_same_v<T, int>) get_int(primary, fallback, key, field);
          else if constexpr (std::is_same_v<T, float>) get_float(primary, fallback, key, field);
          else if constexpr (std::is_same_v<T, bool>) get_bool(primary, fallback, key, field);
          else {
            std::string text;
            if (get_string(primary, fallback, key, &text) == 0) cfg_set_from_text(cfg_field(field), text);
          }
        },
        k.field);
  }
}

// Judges the values the fields hold now, whether they come from a list, from construction or from
// code that set them. Gives the message for the first bad key in registration order, or an empty
// string when all pass.
std::string CBuildNetNode::TNetNodeParam::validate() const {
  // Each key's rule (a count 0 or more); a penalty that is not a finite number poisons every path
  // score it enters.
  for (const cfg_key& k : keys_of(*this).keys)
    if (std::string bad = cfg_bad_value(k, k.field); !bad.empty()) return bad;
  return std::string();
}

// The four getters have one shape: the lambda binds key and out so that read_either can try the
// same read on each list, and any failure becomes the module's return code. They differ only in
// the cfg_item function called.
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

// Fills params from the named child section of both units, then checks the result. A section found
// in neither unit is no error: the record keeps its values, which are still validated. On
// invalid_config the loaded values stay in params, so the caller must not build with them.
int load_net_section(cfgunit* primary, cfgunit* fallback, const char* section, CBuildNetNode::TNetNodeParam* params) {
  if (!params) return 0;
  cfg_item_list p_items, f_items;
  cfgunit* p = primary && section ? primary->find_child(section) : nullptr;
  cfgunit* f = fallback && section ? fallback->find_child(section) : nullptr;
  if (p) cfg_collect_items(p, &p_items);
  if (f) cfg_collect_items(f, &f_items);
  // A key the record does not name is a misspelling or a setting of another network kind.
  const cfg_registry registry = keys_of(*params);
  // Unknown keys are only logged, and loading goes on without them. Both sections are searched, so
  // a misspelling in the fallback is reported even when the primary is sound.
  for (cfgunit* u : {p, f}) {
    if (!u) continue;
    for (const auto& [key, value] : u == p ? p_items : f_items)
      if (!registry.find("", key))
        log_error("network::load_net_section unknown cfg \"%s\" - \"%s\"", u->path(), key.c_str());
  }
  // An absent section is passed as null, which read_either skips.
  params->load(p ? &p_items : nullptr, f ? &f_items : nullptr);
  // The check comes after both lists are merged, so only the value that won is judged. With
  // insert_penalty 5 in the primary and 2000 in the fallback the field holds 5 and passes; with
  // 2000 in the primary it is past the bound of 1000 and the section fails.
  const std::string bad = params->validate();
  if (bad.empty()) return 0;
  // The path printed is the primary's whenever it has the section, even if the bad value was taken
  // from the fallback.
  log_error("network::load_net_section bad cfg \"%s\" - %s", (p ? p : f) ? (p ? p : f)->path() : section, bad.c_str());
  return scom::ret_code(scom::ec::invalid_config);
}

// ---- CBuildTriphoneNet::TTriphoneParam ----------------------------------------------------------

int CBuildTriphoneNet::TTriphoneParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

// The shared keys sit in register_common so that other records can add them ahead of their own.
// cfg_keys is passed by value, but each copy writes to the same registry.
void CBuildTriphoneNet::TTriphoneParam::register_keys(cfg_keys k) { register_common(k); }

void CBuildTriphoneNet::TTriphoneParam::register_common(cfg_keys k) {
  add_penalty(k, "sil_juxta_penl", &sil_juxta_penl, "the penalty of a pronunciation that is a lone silence");
  add_penalty(k, "fil_juxta_penl", &fil_juxta_penl, "the penalty of a pronunciation that is a lone filler");
  add_penalty(k, "speech_penalty", &speech_penalty, "the penalty of entering any other pronunciation");
  k.add_optional("start_to_end", &start_to_end, start_to_end, "the start may also end the network (nothing read)");
  // Registering a key that no builder uses keeps load_net_section from logging it as unknown in
  // existing configuration files.
  k.add_optional("tolerant_abb", &tolerant_abb, tolerant_abb, "kept for the configuration files; no builder uses it");
}

// ---- CBuildLatticeNet::TLatticeParam ------------------------------------------------------------

int CBuildLatticeNet::TLatticeParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

void CBuildLatticeNet::TLatticeParam::register_keys(cfg_keys k) {
  register_common(k);
  k.add_optional("word_jump", &word_jump, word_jump, "the reading may jump between words");
  k.add_optional("end_jump_prev", &end_jump_prev, end_jump_prev, "a sentence's backward jumps reach the last sentence too");
  k.add_optional("lst_oper", &lst_oper, lst_oper, "the list form: the last lst_node_cnt nodes are kept for the list's arcs");
  add_penalty(k, "jump_prev_sent_penalty", &jump_prev_sent_penalty,
              "the penalty of a jump back to an earlier sentence");
  add_penalty(k, "jump_next_sent_penalty", &jump_next_sent_penalty,
              "the penalty of a jump ahead to a later sentence");
  // An unused penalty is still held to the bound: 1500 here makes the whole section fail
  // validation.
  add_penalty(k, "max_jump_prev_sent_penalty", &max_jump_prev_sent_penalty,
              "kept for the configuration files; no builder uses it (a penalty)");
  add_penalty(k, "max_jump_next_sent_penalty", &max_jump_next_sent_penalty,
              "kept for the configuration files; no builder uses it (a penalty)");
  add_penalty(k, "jump_sent_end_penalty", &jump_sent_end_penalty,
              "the penalty of a jump to a sentence's end");
  add_penalty(k, "norm_word_penalty", &norm_word_penalty, "the expected-text network's penalty of every phone");
  add_penalty(k, "filin_head_tail_penalty", &filin_head_tail_penalty,
              "the penalty of a filler before the first or after the last word");
  add_penalty(k, "filin_sent_penalty", &filin_sent_penalty,
              "the penalty of a filler between sentences");
  add_penalty(k, "filin_word_penalty", &filin_word_penalty,
              "the penalty of a filler between words");
  add_penalty(k, "lst_filin_word_penalty", &lst_filin_word_penalty,
              "the list form's filler penalty between words");
  add_penalty(k, "sp_penalty", &sp_penalty,
              "kept for the configuration files; no builder uses it (a penalty)");
  // The counts have a lower limit only: 0 is accepted and -1 is refused.
  k.add_optional("jump_prev_sent", &jump_prev_sent, jump_prev_sent, "how many sentences a jump may go back")
      .at_least(0);
  k.add_optional("jump_next_sent", &jump_next_sent, jump_next_sent, "how many sentences a jump may go ahead")
      .at_least(0);
  k.add_optional("word_lost_max", &word_lost_max, word_lost_max, "how many words in a row the reading may leave out")
      .at_least(0);
  k.add_optional("word_repeat_max", &word_repeat_max, word_repeat_max, "how many words in a row it may say again")
      .at_least(0);
  add_penalty(k, "word_lost_penalty", &word_lost_penalty, "the penalty of a word left out");
  add_penalty(k, "word_repeat_penalty", &word_repeat_penalty, "the penalty of a word said again");
  k.add_optional("replace_fil", &replace_fil, replace_fil, "fillers are built as silences");
  k.add_optional("lst_node_cnt", &lst_node_cnt, lst_node_cnt, "how many recent nodes the list form keeps")
      .at_least(0);
}

// ---- the error-list family ----------------------------------------------------------------------

int CBuildErrorListNet::TErrorParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

void CBuildErrorListNet::TErrorParam::register_keys(cfg_keys k) {
  register_common(k);
  add_penalty(k, "insert_penalty", &insert_penalty, "the penalty of a phone said in excess");
  add_penalty(k, "miss_penalty", &miss_penalty, "the penalty of a phone left out");
  add_penalty(k, "error_penalty", &error_penalty, "the penalty of a phone said wrong");
  // The names are fixed char arrays with their own length rule, so they are noted without a field
  // address. The note still makes them known to the unknown-key check.
  k.note("prev_name", "the unit before the phones (at most 15 characters; load reads it)");
  k.note("next_name", "the unit after the phones (at most 15 characters; load reads it)");
}

void CBuildErrorListNet::TErrorParam::load(const cfg_item_list* p, const cfg_item_list* f) {
  // The qualified call runs the shared loop without coming back into this override. It covers the
  // penalties and common keys; the two names follow separately.
  TNetNodeParam::load(p, f);
  load_name(this, p, f, "prev_name", prev_name);
  load_name(this, p, f, "next_name", next_name);
}

int CBuildPhoneLoopNet::TPhoneLoopParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

int CBuildComplexPhoneNet::TCplxPhoneParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

// ---- CBuildComplexNet::TComplexParam ------------------------------------------------------------

int CBuildComplexNet::TComplexParam::assign(const TNetNodeParam* source) { return assign_as(this, source); }

// Only its own keys: the common fields keep their construction values.
void CBuildComplexNet::TComplexParam::register_keys(cfg_keys k) {
  // Since the common keys are not registered, a speech_penalty in this record's section is logged
  // as unknown and has no effect.
  k.add_optional("jump_prev_word", &jump_prev_word, jump_prev_word, "how many words a jump may go back")
      .at_least(0);
  k.add_optional("jump_next_word", &jump_next_word, jump_next_word, "how many words a jump may go ahead")
      .at_least(0);
  add_penalty(k, "jump_prev_word_penalty", &jump_prev_word_penalty,
              "the penalty of a jump back to an earlier word");
  add_penalty(k, "jump_next_word_penalty", &jump_next_word_penalty,
              "the penalty of a jump ahead to a later word");
  // The prefix is part of the key: the lattice record's jump_prev_sent is not recognised in this
  // record's section.
  k.add_optional("cplx_jump_prev_sent", &cplx_jump_prev_sent, cplx_jump_prev_sent,
                 "how many sentences a jump may go back")
      .at_least(0);
  k.add_optional("cplx_jump_next_sent", &cplx_jump_next_sent, cplx_jump_next_sent,
                 "how many sentences a jump may go ahead")
      .at_least(0);
  // The penalties are checked apart from the counts, so one out of bounds fails the section even
  // when its jump count is 0.
  add_penalty(k, "cplx_jump_prev_sent_penalty", &cplx_jump_prev_sent_penalty,
              "the penalty of a jump back to an earlier sentence");
  add_penalty(k, "cplx_jump_next_sent_penalty", &cplx_jump_next_sent_penalty,
              "the penalty of a jump ahead to a later sentence");
}
