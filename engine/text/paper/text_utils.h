#pragma once
// Text utilities of the control module's paper parser: cutting a text into trimmed lines,
// trimming by a set of characters, character tests, phrase segmentation through the text front
// end and the letter-to-sound binding published by the engine interface.
#include <string>
#include <vector>

#include "engine/control/ifaces/speech_helpers_if.h"

namespace pxe_text {

// Cuts text after every line feed; each piece is trimmed of control characters and blanks at both
// ends and kept when something is left. Always 0.
int split_lines(const std::string& text, std::vector<std::string>* lines);

// scom::trim_gbk once for every character of set, in order (a null set trims blanks).
void trim_by_set(const char* set, std::string* text, bool gbk);

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// Texts the front end takes: their length travels as a 16-bit count.
inline constexpr int k_max_front_end_text = 65535;

}  // namespace pxe_text

// Segments text (length bytes) through the holder's front end under its lock: every word the front
// end produced followed by a blank, and "/ " after every word that ends a phrase. 0; 17 without a
// front-end instance (out unchanged); 28682 for a text longer than 65535 bytes (the front end is
// not called) or when a unit reports a content problem (the later units are still used); 32 when
// the front end refuses the text; 6 for a unit that fails (out keeps the earlier units) or a
// missing text.
int tts_normalise_text(pexa::ctts_front_helper_imp* helper, const char* text, int length, std::string* out);
// The same without the lock and the instance check.
int tts_normalise_units(pexa::ctts_front_helper_imp* helper, const char* text, int length, std::string* out);

// The letter-to-sound record published as "LTS_helper" (looked up from the module "main" and kept
// while its module stays), or a record of its own with every field zero; a record whose get is
// null must not be called.
const pexa::lts_helper_rec& lts_helper();
