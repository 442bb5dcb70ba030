#pragma once
// Language marking of the segment window while the language is automatic: every segment gets the
// mark 1 (read as Chinese) or 2 (English). A window without hanzi whose words dominate is English
// throughout; otherwise runs of English words inside Chinese text are found and marked 2. The text
// processor announces the internal language of each group from its first segment's mark.
//
// State kept in the window: `language_start` the first position not yet marked, `language` the
// window's default mark, `language_flag` set when the window holds hanzi. Positions are slots of
// the window's arrays, as in en_rules.h.
#include <cstdint>

#include "engine/text/txtfe/window.h"

namespace txtfe {

inline constexpr std::uint8_t fe_mark_chinese = 1;
inline constexpr std::uint8_t fe_mark_english = 2;

// The window decision over every slot from 0 to the window's end: the default mark (also left in
// `window->language`), with `window->language_flag` set when a hanzi segment was met.
std::uint8_t fe_lang_decide(fe_window* window);
// Marks the window from its first unmarked position; a language tag ("[g1]") met after that
// position stops the marking at the tag (a later call goes on there).
void fe_lang_mark(fe_window* window);
// True for a language tag: the left bracket, "g", a digit, the right bracket.
bool fe_is_language_tag(const fe_window* window, int slot);

}  // namespace txtfe
