#pragma once
// Symbol readings of the paper-text front end: before the dispatcher routes an item, its emit
// operation reads out symbols that have a spoken form: enumerated numbers (with a full stop,
// parenthesised, circled, Roman), kana, Greek letters and a table of signs, each with a Chinese
// and an English reading chosen by the internal language (English when its first byte is 1).
// This table is the paper-text front end's own; the text-processing front end keeps another
// (other rows and readings), and neither is derived from the other.
#include <cstdint>

#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

struct fe_symbol_row {
  std::uint16_t code;  // GBK, high byte first
  const char* chinese;  // GBK, words separated by single spaces
  const char* english;
};

inline constexpr int fe_symbol_rows = 59;
extern const fe_symbol_row fe_symbol_table[fe_symbol_rows];
// The Greek letter names in alphabet order.
extern const char* const fe_greek_names[24];

// The dispatcher's emit operation.
int fe_emit_item(fe_context* context, fe_dispatcher* dispatcher, std::uint8_t kind, const std::uint8_t* text,
                 int length);
// Non-zero when the code is in the table and its reading was emitted.
int fe_symbol_reading(std::uint16_t code, fe_dispatcher* dispatcher, bool chinese, fe_context* context);
// Each space-separated word of a reading as one item: kind 3 when its first byte has bit 7 set,
// else kind 4.
void fe_emit_words(const char* reading, fe_context* context, fe_dispatcher* dispatcher);

}  // namespace txtfe
