#pragma once
// English number reading of the paper-text front end: digits one by one, cardinals and ordinals in
// the short scale with "and", and decimal numbers. Every word goes to the sink (the item
// dispatcher's emit) as an English word item, kind 14 for a word that starts a new phrase. All
// readers stop as soon as the status word drops.
#include <cstdint>

#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

// Cardinal strings longer than this (beyond the billion scales) are read digit by digit.
inline constexpr std::uint32_t fe_en_cardinal_max_digits = 36;

// Digit by digit, "O" for 0 unless zero_as_word; phrases of three digits, the fourth digit's word
// starting a new one while at least three digits (the current one counted) are left. Bytes other
// than digits are skipped.
void fe_en_digits(fe_context* context, const std::uint8_t* digits, bool zero_as_word, std::uint32_t length,
                  fe_dispatcher* sink);
// form 0 cardinal, 1 ordinal (only the last word takes the ordinal form). Empty: "zero"/"zeroth";
// a string of zeros: nothing.
void fe_en_cardinal(fe_context* context, const std::uint8_t* digits, std::uint32_t length, fe_dispatcher* sink,
                    int form);
void fe_en_ordinal(fe_dispatcher* sink, const std::uint8_t* digits, std::uint32_t length, fe_context* context);
// Leading zeros skipped; the part before "." as a cardinal, "point" and the rest digit by digit.
void fe_en_decimal(std::uint32_t length, fe_context* context, const std::uint8_t* digits, fe_dispatcher* sink);

// The ordinal word of 1..20 (the symbol readings use it), null outside.
const char* fe_en_ordinal_word(int n);

}  // namespace txtfe
