/*
 * Pins how the language model's sentences are chosen, using small in-memory inputs. One test runs
 * select with a wide and a tight limit and compares the whole result, order included; the other
 * feeds list_texts rows of differing shape and checks the word splitting.
 */
#include "tools/lmspecial/lmspecial.h"

#include <gtest/gtest.h>

namespace {

TEST(LmspecialSentences, OnlyDictionaryWordsAndEveryListText) {
  const std::set<std::string> known{"a", "big", "dog", "the", "cat", "sat", "i", "have", "on", "mat"};
  const std::vector<std::string> glosses{
      "a big dog; \"the cat sat\"",      // both kept (3 words each)
      "a big wolf; \"the dog sat on a mat\"",  // the definition has a word the dictionary lacks
      "a dog",                           // too short
      "the big cat sat on the mat",
  };
  // The second text falls out because zebra is not in the known set; the first also shows that "I"
  // is lower-cased before the lookup.
  const std::vector<std::string> texts{"I have a big dog.", "I have a zebra."};
  using s = lmspecial::sentence;
  EXPECT_EQ(lmspecial::select(glosses, texts, known, 100),
            (std::vector<s>{{"a", "big", "dog"},
                            {"the", "cat", "sat"},
                            {"the", "dog", "sat", "on", "a", "mat"},
                            {"the", "big", "cat", "sat", "on", "the", "mat"},
                            {"i", "have", "a", "big", "dog"}}));
  // The gloss sentences stop at the limit; the list's texts still come in.
  EXPECT_EQ(lmspecial::select(glosses, texts, known, 1),
            (std::vector<s>{{"a", "big", "dog"}, {"i", "have", "a", "big", "dog"}}));
}

// The note row, the row of kind letters and the row with only three columns must give nothing.
TEST(LmspecialSentences, ListTextsOfTextRowsOnly) {
  const std::string list =
      "# name\tvoice\twpm\tkind\ttext\n"
      "large_dog\ten\t150\ttext\tI have a large dog.\n"
      "spelled\ten\t150\tletters\tabc\n"
      "short\ten\t150\n"
      "weather\ten\t150\ttext\tThe weather is cold today.\n";
  EXPECT_EQ(lmspecial::list_texts(list),
            (std::vector<std::string>{"I have a large dog.", "The weather is cold today."}));
  EXPECT_EQ(lmspecial::words_of("The weather, is cold!"), (lmspecial::sentence{"the", "weather", "is", "cold"}));
}

}  // namespace
