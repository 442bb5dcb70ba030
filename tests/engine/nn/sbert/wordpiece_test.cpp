// The tokenizer: the basic split and WordPiece over a small vocabulary, and the vocabulary's
// refusals.
#include "engine/nn/sbert/wordpiece.h"

#include <gtest/gtest.h>

#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using testutil::ScratchDir;
using testutil::WriteText;

// Writes one token per line and returns the path; an empty list gives an empty file. The name is
// the same on every call, so a vocabulary has to be loaded before the next one is written to the
// same directory.
std::string vocab_file(const ScratchDir& dir, const std::vector<std::string>& tokens) {
  std::string text;
  for (const auto& t : tokens) text += t + "\n";
  WriteText(dir / "vocab.txt", text);
  return dir / "vocab.txt";
}

// Puts a blank before each token but the first, so a whole split compares as one string and no
// tokens give "".
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& t : v) s += (s.empty() ? "" : " ") + t;
  return s;
}

TEST(SbertWordpiece, SplitsAndPieces) {
  ScratchDir dir("/tmp/sbert_wpXXXXXX");
  sbert::wordpiece uncased, cased;
  std::string error;
  ASSERT_TRUE(uncased.load(vocab_file(dir, sbert::testutil::tiny_vocab()), true, &error)) << error;
  // Reads the file that the line above has just written. The two tokenizers differ only in the
  // flag, so a difference between the columns comes from the folding of case and accents.
  ASSERT_TRUE(cased.load(dir / "vocab.txt", false, &error)) << error;
  const std::string long_word(101, 'a');
  // Each row holds the pieces expected with and without folding. In "cats" the piece "cat" matches
  // but "##s" is not in the vocabulary, so the whole word becomes one [UNK]; in "cat's!" the
  // apostrophe ends the word, and "s" begins a new one that is found. Some literals are split
  // after a hex escape because a following letter such as "a" would be read as another hex digit.
  struct row {
    const char* what;
    std::string text;
    const char* uncased, *cased;
  } rows[] = {
      {"words and a full stop", "The cat sat.", "the cat sat .", "The cat sat ."},
      {"pieces after the first", "playing unwantable", "play ##ing un ##want ##able", "play ##ing un ##want ##able"},
      {"a word not covered", "cats xyz", "[UNK] [UNK]", "[UNK] [UNK]"},
      {"accent and case folded", "CAF\xc3\x89 " "Caf\xc3\xa9", "cafe cafe", "[UNK] [UNK]"},
      {"combining accent dropped", "caf" "e\xcc\x81", "cafe", "[UNK]"},
      {"apostrophe a token", "cat's!", "cat ' s !", "cat ' s !"},
      {"blanks only", " \t\r\n\xc2\xa0", "", ""},
      {"control characters dropped", "ca\x01" "t\xe2\x80\x8b", "cat", "cat"},
      {"broken UTF-8 dropped", "c\xff" "at \xe6\x88", "cat", "cat"},
      {"each ideograph a word", "\xe6\x88\x91\xe6\x88\x91" "a", "\xe6\x88\x91 \xe6\x88\x91 a", "\xe6\x88\x91 \xe6\x88\x91 a"},
      {"curly quotes split", "\xe2\x80\x9c" "cat\xe2\x80\x9d", "[UNK] cat [UNK]", "[UNK] cat [UNK]"},
      {"a word past 100 characters", long_word, "[UNK]", "[UNK]"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(joined(uncased.pieces(r.text)), r.uncased) << r.what;
    EXPECT_EQ(joined(cased.pieces(r.text)), r.cased) << r.what;
  }
}

// The limit counts the two frame tokens as well: a length of 4 leaves room for two pieces, so
// "sat" and "on" are dropped. Empty text still gives the frame.
TEST(SbertWordpiece, EncodeFramesAndCuts) {
  ScratchDir dir("/tmp/sbert_wpXXXXXX");
  sbert::wordpiece w;
  std::string error;
  ASSERT_TRUE(w.load(vocab_file(dir, sbert::testutil::tiny_vocab()), true, &error)) << error;
  // The ids are looked up by name, so the checks hold when the tiny vocabulary is reordered.
  const int cls = w.id_of("[CLS]"), sep = w.id_of("[SEP]");
  EXPECT_EQ(w.encode("", 8), (std::vector<int>{cls, sep}));
  EXPECT_EQ(w.encode("the cat", 8), (std::vector<int>{cls, w.id_of("the"), w.id_of("cat"), sep}));
  // Cut to the length with the end token kept.
  EXPECT_EQ(w.encode("the cat sat on", 4), (std::vector<int>{cls, w.id_of("the"), w.id_of("cat"), sep}));
}

TEST(SbertWordpiece, RefusesBadVocabularies) {
  ScratchDir dir("/tmp/sbert_wpXXXXXX");
  struct row {
    std::vector<std::string> tokens;
    const char* says;
  } rows[] = {
      {{}, "no tokens"},
      {{"[PAD]", "[UNK]", "[CLS]", "[SEP]", "cat", "cat"}, "line 6 repeats the token \"cat\""},
      {{"[PAD]", "[UNK]", "[CLS]", "cat"}, "no token [SEP]"},
  };
  for (const row& r : rows) {
    sbert::wordpiece w;
    std::string error;
    EXPECT_FALSE(w.load(vocab_file(dir, r.tokens), true, &error));
    EXPECT_NE(error.find(r.says), std::string::npos) << error;
  }
  // The directory exists but this file was not written, which separates an unreadable file from an
  // empty one.
  sbert::wordpiece w;
  std::string error;
  EXPECT_FALSE(w.load(dir / "none.txt", true, &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
