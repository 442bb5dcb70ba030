#pragma once
// The essay view of a scored chapter: the result's word list (records split at 0x02, each a text
// and its 0..5 score split at 0x01) becomes one page argument per word, with "<br>" and "<tab>"
// entries where the text carried them, for the page's "showEssay_2".
#include <functional>
#include <vector>

#include "platform/mfc/cstring.h"

struct WordDictRow;

struct EssayWord {
  CString text;
  CString score;  // "%.0f" of the score × 20; empty for a "<br>" or "<tab>" entry
};

// Records without a score part are skipped. A text led by "<br><tab>" loses it and gets the two
// entries before it; otherwise a text ending in it gets them after it.
std::vector<EssayWord> SplitEssayWords(const CString& wordList);

// "showEssay_2(<entries>)" (or the function named): each entry the eight texts (text, Spell_EN,
// Spell_US, AudioUrl_EN, AudioUrl_US, score, "100", Trans) joined by the byte 0x01, as a JSON
// string literal; the dictionary row of a word comes from lookup (empty when absent). A line or
// paragraph mark ("<br>", "<tab>" without a score) is its own argument. Empty for no entries.
CString EssayScript(const std::vector<EssayWord>& words, const std::function<void(const CString&, WordDictRow&)>& lookup,
                    const char* function = "showEssay_2");
