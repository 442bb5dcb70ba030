#pragma once
// English normalisation rules of the paper-text front end: when the segment window holds English
// text, eleven rules tried in a fixed order read the written forms that are not read as written
// (dates, times, years and decades, ordinals, ranges and scores, numbers with units, currency,
// abbreviations, web addresses) at the head of the window and hand their reading on as items;
// otherwise the first segment is handed on by its type. Group marks (the word counter's value
// written into the unit's group-mark array) follow the items that end a group. Also the helpers
// with which the language decision tells English windows from Chinese ones.
//
// Segment indexes of the helpers are slots of the window's arrays (the window's first segment is
// `window->start`); a slot outside the window is never read.
#include <cstdint>

#include "engine/text/txtfe/window.h"

namespace txtfe {

// Runs the rules on the head of the window; the segments taken (at least 1) are left in
// `window->consumed`. After a rule matched, "TTS 状态" = 1 is announced.
void fe_en_rules_apply(fe_window* window, fe_context* context);

// One item: kinds 5, 7 and 8 to the English number readers (digits, cardinal or decimal,
// ordinal), the others to the dispatcher's emit.
void fe_emit_reading(std::uint32_t length, fe_window* window, std::uint8_t kind, fe_context* context,
                     const std::uint8_t* text);

// The rules, each non-zero when it matched (the consumed count is then set).
int fe_rule_calendar(fe_context* context, fe_window* window);
int fe_rule_currency(fe_context* context, fe_window* window);
int fe_rule_decade(fe_context* context, fe_window* window);
int fe_rule_ordinal(fe_context* context, fe_window* window);
int fe_rule_date(fe_context* context, fe_window* window);
int fe_rule_time(fe_context* context, fe_window* window);
int fe_rule_abbreviation(fe_context* context, fe_window* window);
int fe_rule_minus_and_range(fe_context* context, fe_window* window);
int fe_rule_measure(fe_context* context, fe_window* window);
int fe_rule_web(fe_context* context, fe_window* window);
int fe_rule_year_after_word(fe_context* context, fe_window* window);

// 1..12 when the segment is a full month name (lower case or capitalised), else 0.
int fe_month_of(const fe_window* window, int slot);
// The segment is digits followed by the suffix that fits its last digit (st, nd, rd, th).
bool fe_ordinal_suffix(const fe_window* window, int slot);
// A year: 4 digits whose second is not 0 as two pairs ("hundred" for 00, "O" and the digit for
// 0x); any other digit string as one cardinal; a group mark follows.
void fe_read_year(fe_context* context, fe_window* window, int slot);
// A grouped number at the slot (up to 3 digits, then groups of a comma and 3 digits): the
// segments it takes (0: none) and its digits without commas in `joined` (room for 32 bytes).
int fe_match_grouped_number(const fe_window* window, int slot, char* joined, std::uint32_t* joined_length);
void fe_spell_letters(fe_context* context, fe_window* window, int slot);
// Letters of 2 or fewer, or a prefix of a web word (spelled letter by letter).
bool fe_is_web_word(int slot, const fe_window* window);

// Language test helpers.
// 1 (pause) or 2 (sentence end) for a punctuation text of the class table, 0 for others.
int fe_lookup_symbol_word(const std::uint8_t* text, std::uint32_t length);
// Segments of a web address, an e-mail address or a word with an abbreviation period starting at
// the slot, 0 when there is none.
int fe_match_url(const fe_window* window, int slot);
int fe_match_email(const fe_window* window, int slot);
int fe_match_abbrev_period(const fe_window* window, int slot);
// Capitals and hyphens (at most 10) followed by a segment that is neither a blank nor punctuation.
bool fe_is_capital_word(const fe_window* window, int slot);
// Decides the window's language (window->language: 1 Chinese, 2 English).
void fe_window_language(fe_window* window);

}  // namespace txtfe
