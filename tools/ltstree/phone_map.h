#pragma once
// The written map from cmudict's American phones (with their stress digits) to the paper-text
// front end's English phones (British: r-coloured vowels ar, ir and ur where the r goes, aa as
// oo, reduced vowels as ax). One rule a line, the first that matches a phone wins:
//   FROM STRESS CONTEXT TO
// FROM a cmudict phone without its digit; STRESS a digit or "*"; CONTEXT "-" (any),
// "no-vowel-next" (no vowel follows: the last phone or a consonant next) or "r-dropped" (an r
// follows that no vowel follows); TO a phone name of the front end, or "-" for none. A phone no
// rule names keeps its name.
#include <string>
#include <vector>

#include "tools/ltstree/ltstree.h"

namespace ltstree {

struct phone_rule {
  std::string from;
  int stress = -1;  // -1: any
  enum class context { any, no_vowel_next, r_dropped } where = context::any;
  std::string to;  // empty: the phone is dropped
};

struct phone_map {
  std::vector<phone_rule> rules;
};

// False with the line's number and fault.
bool read_phone_map(const std::string& path, phone_map& out, std::string& error);
bool parse_phone_map(const std::string& text, phone_map& out, std::string& error);
// A reading (cmudict phones, "ah0" with its digit) in the front end's phones; false when a phone
// maps to a name the front end does not have, or nothing is left.
bool map_reading(const phone_map& map, const std::vector<std::string>& phones, reading& out);

}  // namespace ltstree
