/*
 * Checks how words become the letter tokens of a CTC letter set, how numbers become words, and how
 * tree labels are cut back to their text. The spelling tests build a speller from a letter set,
 * spell a word and turn the token ids back into letters to compare. For numbers two steps are
 * chained: spoken_form writes them as hyphenated words, and the speller must then accept the
 * result.
 */
#include "engine/decode/ctc/spelling.h"

#include <gtest/gtest.h>

#include "engine/decode/ctc/ctc_evidence.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

// Joins the tokens' own texts, so a failure shows letters and not ids. The ids index the set the
// speller was built from, so pass that same set.
std::string spelt_text(const w2v::letter_set& s, const ctc::spelling& sp) {
  std::string out;
  for (int id : sp.tokens) out += s.tokens[static_cast<std::size_t>(id)];
  return out;
}

TEST(CtcSpelling, SpellsTheTableOfWords) {
  const w2v::letter_set s = ctc_test::english_letters();
  const ctc::speller sp(s);
  struct row {
    const char* word;
    bool ok;
    const char* letters;
    std::vector<std::string> parts;
  } rows[] = {
      {"Hello", true, "HELLO", {"hello"}},
      {"BOOK", true, "BOOK", {"book"}},
      {"don't", true, "DON'T", {"don't"}},
      {"Tom's", true, "TOM'S", {"tom's"}},
      {"twenty-one", true, "TWENTYONE", {"twenty", "one"}},
      {"T-shirt", true, "TSHIRT", {"t", "shirt"}},
      {"well--known-", true, "WELLKNOWN", {"well", "known"}},
      {"morning.", true, "MORNING", {"morning"}},
      {"\"Yes,\"", true, "YES", {"yes"}},
      {"(Mr.)", true, "MR", {"mr"}},
      {"2020", false, "", {}},
      {"4th", false, "", {}},
      {"a&b", false, "", {}},
      {"caf\xc3\xa9", false, "", {}},
      {"e.g", false, "", {}},
      {"", false, "", {}},
      {"-", false, "", {}},
      {"...", false, "", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    const ctc::spelling got = sp.spell(r.word);
    EXPECT_EQ(got.ok, r.ok);
    EXPECT_EQ(spelt_text(s, got), r.letters);
    EXPECT_EQ(got.part_keys, r.parts);
    // Each part key has its own start: "twenty-one" gives two of each, and a refused word, whose
    // keys are expected empty, gives none.
    ASSERT_EQ(got.part_starts.size(), got.part_keys.size());
    if (got.ok) EXPECT_EQ(got.part_starts[0], 0);
  }
}

// A number is spelt as a reader says it: by the paper's reading where it gives one, else as a
// number; the result spells (its words as parts). Other words stay as they are.
TEST(CtcSpelling, NumbersAsAReaderSaysThem) {
  const w2v::letter_set s = ctc_test::english_letters();
  const ctc::speller sp(s);
  struct row {
    const char* word;
    const char* reading;
    const char* spoken;
  } rows[] = {
      {"7", "", "seven"},
      {"7.", "", "seven"},
      {"0", "", "zero"},
      {"13", "", "thirteen"},
      {"40", "", "forty"},
      {"21", "", "twenty-one"},
      {"100", "", "one-hundred"},
      {"305", "", "three-hundred-five"},
      {"2027", "", "two-thousand-twenty-seven"},
      {"120000", "", "one-hundred-twenty-thousand"},
      {"2027", "twenty twenty seven|two thousand twenty seven", "twenty-twenty-seven"},
      {"7", "seven", "seven"},
      {"1234567", "", "1234567"},
      {"4th", "", "4th"},
      {"q", "", "q"},
      {"z.", "", "z."},
      {"", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    const std::string spoken = ctc::spoken_form(r.word, r.reading);
    EXPECT_EQ(spoken, r.spoken);
    // Forms such as "4th" and "1234567" keep their digits, which the speller refuses, so only the
    // others must spell.
    const bool digits = spoken.find_first_of("0123456789") != std::string::npos;
    if (!spoken.empty() && !digits) EXPECT_TRUE(sp.spell(spoken).ok);
  }
}

TEST(CtcSpelling, FollowsTheSetsCaseAndApostrophe) {
  w2v::letter_set lower = ctc_test::english_letters();
  // Setting bit 0x20 makes 'A' (0x41) into 'a' (0x61); the size test leaves longer tokens such as
  // "<pad>" alone.
  for (std::string& t : lower.tokens)
    if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z') t[0] = static_cast<char>(t[0] | 0x20);
  lower.tokens[27] = "-";  // no apostrophe in this set
  // Token 27 was the apostrophe. Without it "Don't" still spells, dropping the mark from letters
  // and part key alike, where a missing letter makes the word fail.
  const ctc::spelling got = ctc::speller(lower).spell("Don't");
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(spelt_text(lower, got), "dont");
  EXPECT_EQ(got.part_keys, std::vector<std::string>{"dont"});
  // A letter the set lacks cannot be spelt.
  lower.tokens[31] = "#";
  EXPECT_FALSE(ctc::speller(lower).spell("zoo").ok);
  EXPECT_TRUE(ctc::speller(lower).spell("too").ok);
}

// Only a tail of two numbers is cut: "good_morning_12_4" keeps its inner underscore, and "x_1_y"
// stays whole because its last piece is no number.
TEST(CtcSpelling, LabelTextCutsTheTreeMakersLabels) {
  EXPECT_EQ(ctc::label_text("morning_0_3"), "morning");
  EXPECT_EQ(ctc::label_text("good_morning_12_4"), "good_morning");
  EXPECT_EQ(ctc::label_text("morning"), "morning");
  EXPECT_EQ(ctc::label_text("a_b"), "a_b");
  EXPECT_EQ(ctc::label_text("x_1_y"), "x_1_y");
  EXPECT_EQ(ctc::label_text("_1_2"), "");
  EXPECT_EQ(ctc::fold_key("DON'T"), "don't");
}

}  // namespace
