#pragma once
// The built-in phone tables of HMM sets outside the decoder-model forms: phone names with 8-bit
// ids (99 phones), tonal finals (147) and tone models (215 names). Each table is kept in both
// orders: by name (byte-wise, searched by binary search) and by id.
#include <cstdint>
#include <string>

namespace sres::phone_ids {

constexpr int k_phone_count = 99;
constexpr int k_final_count = 147;
constexpr int k_tone_count = 215;

// Names that begin with "TONE" are searched in the tone-model table only; any other name in the
// phone table, then in the tonal-final table. -1 when unknown.
int id_of(const char* name);
int phone_id(const char* name);
int final_id(const char* name);
int tone_id(const char* name);

// Names by id; "err" for an unknown id.
const char* phone_name(int id);
const char* final_name(int id);
const char* tone_name(int id);

// The HMM id of a context-dependent name l-c+r from its phone ids: (l << 16) | (c << 8) | r;
// -1 when any id is unknown (negative).
inline std::int32_t pack_ids(int left, int centre, int right) {
  if (left < 0 || centre < 0 || right < 0) return -1;
  return (left << 16) | (centre << 8) | right;
}

// The contexts of an HMM name: "-" ends the left context, "+" the centre; what follows the last
// separator is the right context when a left context or centre was found, else the centre (l-c+r,
// c+r, c, and l-c with an empty centre). Parts hold at most 31 characters: a longer one marks the
// name too long to match a phone.
struct name_parts {
  std::string left, centre, right;
  bool too_long = false;
};
name_parts split_hmm_name(const char* name);
// The parts used for an HMM id: a name beginning with "TONE" is one centre.
name_parts hmm_id_parts(const char* name);

// The HMM id of a name with the built-in ids: a right context of one decimal digit makes the
// whole name the centre; a centre alone has its phone id; else the packed ids. -1 when unknown.
std::int32_t builtin_hmm_id(const char* name);

}  // namespace sres::phone_ids
