// The network's verdict on a word the alignment read right, over a table of evidence.
#include "engine/decode/submods/ctc_word_verdict.h"

#include <gtest/gtest.h>

namespace {

using ctc::word_outcome;

// Rows come in near pairs, so a moved bound breaks one of them: with a substituted word at gop
// -0.9, a letter minimum of -7.0 gives 128 but -5.0 gives 0.
TEST(CtcWordVerdict, TheEvidenceDecidesTheCode) {
  const struct {
    const char* what;
    word_outcome outcome;
    // Rows with aligned false carry zero scores, and their expected code follows the outcome
    // alone: 16 when deleted, 128 when substituted.
    bool spelt, aligned;
    // The -0.4f in the letter-bounds row widens to a double slightly below -0.4; a plain -0.4
    // would be a different value at that bound.
    double gop, letter_min;
    std::int32_t code;
    // Defaulted so that shorter rows leave it off. With it set, even scores of -0.33 expect 128,
    // where a substituted word at -0.3 and -3.0 expects 0.
    bool longer = false;  // heard as a far longer word
  } cases[] = {
      {"heard as itself", word_outcome::matched, true, true, 0.0, -1.0, 0},
      {"heard as itself with a poor letter", word_outcome::matched, true, true, -0.2, -9.0, 0},
      {"misheard, its letters fit", word_outcome::substituted, true, true, -0.3, -3.0, 0},
      {"another word said", word_outcome::substituted, true, true, -5.0, -16.0, 128},
      {"at the word bound", word_outcome::substituted, true, true, -1.5, -2.0, 128},
      {"one sound said as another", word_outcome::substituted, true, true, -0.9, -7.0, 128},
      {"at the letter bounds", word_outcome::substituted, true, true, -0.4f, -5.5, 128},
      {"a poor letter, the word fitting nearly exactly", word_outcome::substituted, true, true, -0.1, -7.0, 0},
      {"a letter not poor enough", word_outcome::substituted, true, true, -0.9, -5.0, 0},
      {"not heard, fitting very badly", word_outcome::deleted, true, true, -4.0, -12.0, 16},
      {"not heard, fitting badly", word_outcome::deleted, true, true, -2.0, -12.0, 0},
      {"not heard, its letters fit", word_outcome::deleted, true, true, -0.9, -7.0, 0},  // the letter rule is for words heard otherwise
      {"no place in the answer", word_outcome::deleted, true, false, 0.0, 0.0, 16},
      {"no place in the answer, heard otherwise", word_outcome::substituted, true, false, 0.0, 0.0, 128},
      {"letters cannot spell it", word_outcome::unspelt, false, true, -9.0, -9.0, 0},
      // "a" heard as "gotter": its one frame beside the heard word fits its letter.
      {"heard as a far longer word, its span fitting", word_outcome::substituted, true, true, -0.33, -0.33, 128, true},
      {"heard as a far longer word, not aligned", word_outcome::substituted, true, false, 0.0, 0.0, 128, true},
  };
  // Default rules, so the expected codes also pin the default bounds.
  const decinvoke::ctc_mark_rules rules;
  for (const auto& c : cases) {
    // Built anew for each row, so no evidence carries over from the row before.
    ctc::paper_word_evidence e;
    e.outcome = c.outcome;
    e.spelt = c.spelt;
    e.aligned = c.aligned;
    e.gop = c.gop;
    e.letter_gop_min = c.letter_min;
    e.heard_longer = c.longer;
    EXPECT_EQ(decinvoke::ctc_word_code(e, rules), c.code) << c.what;
  }
  // With the letter bound at -1000, no score here can reach it, which leaves the other rules to
  // decide.
  decinvoke::ctc_mark_rules no_letters = rules;
  no_letters.mark_letter_gop = -1000.0f;
  ctc::paper_word_evidence one_sound;
  one_sound.outcome = word_outcome::substituted;
  one_sound.spelt = one_sound.aligned = true;
  one_sound.gop = -0.9;
  one_sound.letter_gop_min = -7.0;
  // The same evidence gets 128 in the table, so the 0 shows that code came from the letter rule
  // alone.
  EXPECT_EQ(decinvoke::ctc_word_code(one_sound, no_letters), 0);
}

}  // namespace
