#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/lm/sub_vocab.h"
#include "engine/lm/vocab.h"

namespace ngramkit {
namespace {

std::FILE* streamOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

std::string bytesOf(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s += static_cast<char>(c);
  return s;
}

// What a function writes into a file of its own.
std::string written(const std::function<void(File&)>& write) {
  std::FILE* f = std::tmpfile();
  std::string text;
  {
    File file(f);
    write(file);
    std::fflush(f);
    text = bytesOf(f);
  }
  return text;
}

class ToolkitVocab : public testing::Test {
 protected:
  void SetUp() override { toolkitState().reset(); }
  void TearDown() override { toolkitState().reset(); }
};

TEST_F(ToolkitVocab, EdgeCases) {
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"fresh vocabulary",
       [] {
         Vocab v;
         EXPECT_EQ(v.wordTotal(), 4u);
         EXPECT_EQ(v.highestIndex(), 3u);
         EXPECT_STREQ(v.lookupWord(0), "<unk>");
         EXPECT_STREQ(v.lookupWord(1), "<s>");
         EXPECT_STREQ(v.lookupWord(2), "</s>");
         EXPECT_STREQ(v.lookupWord(3), "-pau-");
         EXPECT_EQ(v.lookupWord(4), nullptr);
         EXPECT_EQ(v.unknownIndex(), 0u);
         EXPECT_EQ(v.sentenceStartIndex(), 1u);
         EXPECT_EQ(v.sentenceEndIndex(), 2u);
         EXPECT_EQ(v.pauseWordIndex(), 3u);
         const bool nonEvent[] = {true, true, false, true};
         for (WordIndex i = 0; i < 4; ++i) EXPECT_EQ(v.isNonEventWord(i), nonEvent[i]) << i;
         EXPECT_FALSE(v.isNonEventWord(NoIndex));
         EXPECT_EQ(toolkitState().outputVocab, &v);
       }},
      {"unknownIsWord",
       [] {
         Vocab v;
         v.unknownIsWord() = true;
         EXPECT_FALSE(v.isNonEventWord(WordIndex{0}));
         EXPECT_TRUE(v.isNonEventWord("<s>"));
         EXPECT_FALSE(v.isNonEventWord("nobody"));
       }},
      {"known words, aliases and their removal",
       [] {
         Vocab v;
         const WordIndex cat = v.insertWord("cat");
         EXPECT_EQ(cat, 4u);
         EXPECT_EQ(v.insertWord("cat"), 4u);
         EXPECT_EQ(v.wordTotal(), 5u);
         EXPECT_EQ(v.insertWordAlias(cat, "kitty"), cat);
         EXPECT_EQ(v.wordTotal(), 6u);
         EXPECT_EQ(v.highestIndex(), 4u);
         EXPECT_EQ(v.lookupIndex("kitty"), cat);
         EXPECT_STREQ(v.lookupWord(cat), "cat");
         EXPECT_EQ(v.insertWordAlias(77, "x"), NoIndex);
         // An alias taken from another word removes that word.
         const WordIndex dog = v.insertWord("dog");
         v.insertWordAlias(cat, "dog");
         EXPECT_EQ(v.lookupIndex("dog"), cat);
         EXPECT_EQ(v.lookupWord(dog), nullptr);
         v.remove("kitty");  // an alias leaves alone
         EXPECT_EQ(v.lookupIndex("kitty"), NoIndex);
         EXPECT_STREQ(v.lookupWord(cat), "cat");
         v.remove(cat);  // the word leaves, its remaining alias stays
         EXPECT_EQ(v.lookupWord(cat), nullptr);
         EXPECT_EQ(v.lookupIndex("cat"), NoIndex);
         EXPECT_EQ(v.lookupIndex("dog"), cat);
         v.remove("dog");
         EXPECT_EQ(v.wordTotal(), 4u);
       }},
      {"lower case",
       [] {
         Vocab v;
         v.lowerCase() = true;
         const WordIndex i = v.insertWord("HeLLo");
         EXPECT_EQ(v.lookupIndex("hello"), i);
         EXPECT_EQ(v.insertWord("HELLO"), i);
         EXPECT_STREQ(v.lookupWord(i), "hello");
         v.remove("HELLO");
         EXPECT_EQ(v.lookupWord(i), nullptr);
         // The whole word is lower-cased: words that differ only after 1,024 bytes stay two words.
         const std::string stem(1500, 'A');
         const WordIndex a = v.insertWord((stem + "X").c_str());
         const WordIndex b = v.insertWord((stem + "Y").c_str());
         EXPECT_NE(a, b);
         EXPECT_EQ(std::string(v.lookupWord(b)), std::string(1500, 'a') + "y");
       }},
      {"meta tags",
       [] {
         Vocab v;
         EXPECT_EQ(v.metaWordOfType(7), NoIndex);
         static const char prefix[] = "__meta__";
         v.metaWordPrefix() = prefix;
         const WordIndex seven = v.lookupIndex("__meta__7");
         EXPECT_NE(seven, NoIndex);  // added on first lookup
         EXPECT_TRUE(v.isMetaWord(seven));
         EXPECT_EQ(v.metaWordType(seven), 7u);
         EXPECT_EQ(v.metaWordOfType(7), seven);
         const WordIndex x = v.lookupIndex("__meta__x");
         EXPECT_NE(x, NoIndex);
         EXPECT_FALSE(v.isMetaWord(x));
         EXPECT_EQ(v.metaWordType(x), 0xFFFFFFFFu);
         const WordIndex zero = v.metaWordOfType(0);
         EXPECT_EQ(v.metaWordType(zero), 0u);
         EXPECT_FALSE(v.isMetaWord(v.insertWord("__meta__2147483648")));
         EXPECT_EQ(v.metaWordType(v.insertWord("__meta__2147483647")), 2147483647u);
         EXPECT_FALSE(v.isMetaWord(v.insertWord("__meta__4294967303")));
         v.remove(seven);
         EXPECT_FALSE(v.isMetaWord(seven));
       }},
      {"remove index 1",
       [] {
         Vocab v;
         v.remove(WordIndex{1});
         EXPECT_EQ(v.sentenceStartIndex(), NoIndex);
         EXPECT_EQ(v.lookupWord(1), nullptr);
         EXPECT_FALSE(v.isNonEventWord(WordIndex{1}));
         EXPECT_EQ(v.insertWord("new"), 4u);  // never reused
         v.remove(WordIndex{1});
         v.remove(WordIndex{99});
         EXPECT_EQ(v.wordTotal(), 4u);
       }},
      {"non-events",
       [] {
         Vocab v;
         const WordIndex um = v.markNonEvent("um");
         EXPECT_TRUE(v.isNonEventWord(um));
         EXPECT_TRUE(v.unmarkNonEvent(um));
         EXPECT_FALSE(v.unmarkNonEvent(um));
         EXPECT_EQ(v.markNonEvent(WordIndex{50}), NoIndex);
         Vocab other;
         other.insertWord("uh");
         EXPECT_TRUE(v.markNonEvents(other));
         EXPECT_TRUE(v.isNonEventWord("uh"));
         EXPECT_TRUE(v.isNonEventWord("</s>"));
       }},
      {"compare by index and by spelling",
       [] {
         Vocab v;
         const WordIndex zebra = v.insertWord("zebra");
         const WordIndex apple = v.insertWord("apple");
         Vocab::IndexCompare byIndex = Vocab::compareByIndex(nullptr);
         EXPECT_GT(byIndex(zebra, apple), 0);  // the higher index first
         EXPECT_LT(byIndex(apple, zebra), 0);
         EXPECT_EQ(byIndex(apple, apple), 0);
         EXPECT_LT(byIndex(NoIndex, 0), 0);  // no overflow of the difference
         Vocab::IndexCompare bySpelling = Vocab::compareByIndex(&v);
         EXPECT_EQ(bySpelling(zebra, apple), 1);
         EXPECT_EQ(bySpelling(apple, zebra), -1);
         EXPECT_EQ(bySpelling(apple, 99), 1);  // no spelling sorts as the empty word
         const WordIndex za[] = {zebra, apple, NoIndex};
         const WordIndex z[] = {zebra, NoIndex};
         Vocab::IndexSequenceCompare sequences = Vocab::compareIndexSequences(&v);
         EXPECT_EQ(sequences(z, za), -1);
         EXPECT_EQ(sequences(za, z), 1);
         EXPECT_EQ(sequences(za, za), 0);
         const WordString ab[] = {"a", "b", nullptr};
         const WordString a[] = {"a", nullptr};
         const WordString ac[] = {"a", "c", nullptr};
         EXPECT_EQ(Vocab::compare(a, ab), -1);
         EXPECT_EQ(Vocab::compare(ab, a), 1);
         EXPECT_EQ(Vocab::compare(ab, ac), -1);
         EXPECT_EQ(Vocab::compare(ab, ab), 0);
       }},
      {"SubVocab",
       [] {
         Vocab base;
         SubVocab sub(base);
         EXPECT_EQ(sub.wordTotal(), 0u);
         EXPECT_EQ(sub.unknownIndex(), NoIndex);
         EXPECT_EQ(sub.sentenceStartIndex(), NoIndex);
         EXPECT_EQ(toolkitState().outputVocab, &base);
         EXPECT_EQ(sub.insertWord("noise"), 4u);
         EXPECT_EQ(base.lookupIndex("noise"), 4u);
         EXPECT_EQ(sub.highestIndex(), 4u);
         for (WordIndex i = 0; i < 4; ++i) EXPECT_EQ(sub.lookupWord(i), nullptr) << i;
         EXPECT_EQ(sub.insertWord(WordIndex{1}), 1u);
         EXPECT_STREQ(sub.lookupWord(1), "<s>");
         EXPECT_EQ(sub.insertWord(WordIndex{9}), NoIndex);
         base.lowerCase() = true;
         EXPECT_TRUE(sub.lowerCase());
         EXPECT_EQ(sub.lookupIndex("NOISE"), 4u);
       }},
      {"index and word lists",
       [] {
         Vocab v;
         char line[] = "  the\tcat \r sat\n";
         WordString words[5];
         EXPECT_EQ(Vocab::parseWords(line, words, 5), 3u);
         EXPECT_STREQ(words[2], "sat");
         EXPECT_EQ(words[3], nullptr);
         WordIndex indices[5];
         EXPECT_EQ(v.insertWords(words, indices, 5), 3u);
         EXPECT_EQ(indices[3], NoIndex);
         EXPECT_EQ(Vocab::length(indices), 3u);
         EXPECT_TRUE(Vocab::contains(indices, 5));
         WordIndex copied[5];
         Vocab::reverse(Vocab::copy(copied, indices));
         EXPECT_EQ(copied[0], indices[2]);
         std::ostringstream out;
         const WordIndex withHole[] = {indices[0], 77, NoIndex};
         Vocab::print(out, withHole);
         EXPECT_EQ(out.str(), "the UNKNOWN");
         WordString back[2];
         EXPECT_EQ(v.lookupWords(indices, back, 2), 2u);  // capacity reached: no end mark
         EXPECT_STREQ(back[1], "cat");
         const WordString probe[] = {"the", "dog", nullptr};
         WordIndex checked[3];
         EXPECT_FALSE(v.validateWords(probe, checked, 3));
         EXPECT_EQ(checked[1], NoIndex);
         EXPECT_EQ(v.lookupIndices(probe, checked, 3, v.unknownIndex()), 2u);
         EXPECT_EQ(checked[1], 0u);
         std::string text = "x:";
         EXPECT_EQ(Vocab::writeBuf(text, words), 0);
         EXPECT_EQ(text, "x:the cat sat");
         const std::string longWord(5000, 'w');
         const WordString one[] = {longWord.c_str(), nullptr};
         text.clear();
         EXPECT_EQ(Vocab::writeBuf(text, one), 0);  // no cut at 1,024 bytes
         EXPECT_EQ(text, longWord);
         EXPECT_EQ(written([&](File& f) { Vocab::write(f, words); }), "the cat sat");
       }},
      {"ngramsInRange",
       [] {
         Vocab v;
         for (const char* w : {"bee", "cow", "dog"}) v.insertWord(w);
         const WordString empty[] = {nullptr};
         const WordString ant[] = {"ant", nullptr};
         const WordString bee[] = {"bee", nullptr};
         const WordString beeX[] = {"bee", "x", nullptr};
         const WordString bz[] = {"bz", nullptr};
         const WordString c[] = {"c", nullptr};
         const WordString cowz[] = {"cow", "zzz", nullptr};
         EXPECT_TRUE(v.ngramsInRange(empty, bee));
         EXPECT_TRUE(v.ngramsInRange(ant, c));        // "bee" lies between
         EXPECT_FALSE(v.ngramsInRange(bz, c));        // nothing between "bz" and "c"
         EXPECT_TRUE(v.ngramsInRange(bee, nullptr));  // "bee" known, nothing after it required
         // Both bounds begin with the same known word: the answer is that of the rest alone.
         const WordString beeAnt[] = {"bee", "ant", nullptr};
         const WordString beeBz[] = {"bee", "bz", nullptr};
         const WordString beeC[] = {"bee", "c", nullptr};
         EXPECT_TRUE(v.ngramsInRange(beeAnt, beeC));
         EXPECT_FALSE(v.ngramsInRange(beeBz, beeC));
         EXPECT_TRUE(v.ngramsInRange(beeX, nullptr));
         EXPECT_TRUE(v.ngramsInRange(nullptr, cowz));
         EXPECT_TRUE(v.ngramsInRange(nullptr, nullptr));
       }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    toolkitState().reset();
    run();
  }
}

TEST_F(ToolkitVocab, FilesReadAndWrite) {
  // A vocabulary file: the first word of each line; the sorted write has every spelling.
  Vocab v;
  File in(streamOf("zeta extra\n\n## comment\nalpha\n<s>\nMid\n"));
  EXPECT_EQ(v.read(in), 4u);  // known words count too
  EXPECT_EQ(v.wordTotal(), 7u);
  const std::string sorted = written([&](File& f) { v.write(f, true); });
  EXPECT_EQ(sorted, "-pau-\n</s>\n<s>\n<unk>\nMid\nalpha\nzeta\n");
  Vocab again;
  File back(streamOf(sorted));
  EXPECT_EQ(again.read(back), 7u);
  EXPECT_EQ(written([&](File& f) { again.write(f, true); }), sorted);
  std::string unsorted = written([&](File& f) { v.write(f, false); });
  std::vector<std::string> lines;
  std::istringstream split(unsorted);
  for (std::string l; std::getline(split, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines.size(), 7u);

  // Alias files: an alias and a word per line.
  File aliases(streamOf("colour color\nlonely\ngrey gray\n"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(v.readAliasFile(aliases), 2u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 2: warning: line contains only one token\n");
  EXPECT_EQ(v.lookupIndex("colour"), v.lookupIndex("color"));

  // Index maps: "index word" lines up to a lone full stop; written sorted by spelling.
  Vocab m;
  Array<WordIndex> map;
  File maps(streamOf("5 kiwi\n. \nanything at all\n"));
  EXPECT_TRUE(m.readIndexMapFile(maps, map));
  EXPECT_EQ(map[5], m.lookupIndex("kiwi"));
  EXPECT_EQ(map.size(), 6u);
  EXPECT_EQ(written([&](File& f) { m.writeIndexMapFile(f); }), "3 -pau-\n2 </s>\n1 <s>\n0 <unk>\n4 kiwi\n.\n");
  File empty(streamOf(""));
  EXPECT_TRUE(m.readIndexMapFile(empty, map));
  File unopened("/nonexistent/vek-lm/map", "w", 0);
  m.writeIndexMapFile(unopened);  // a file without a stream gets nothing, and nothing breaks
  m.write(unopened, true);
  const WordString some[] = {"a", nullptr};
  Vocab::write(unopened, some);

  // With limit, unknown words map to NoIndex and are not added.
  Array<WordIndex> limited;
  File lim(streamOf("0 kiwi\n1 plum\n"));
  EXPECT_TRUE(m.readIndexMapFile(lim, limited, true));
  EXPECT_EQ(limited[1], NoIndex);
  EXPECT_EQ(m.lookupIndex("plum"), NoIndex);
}

TEST_F(ToolkitVocab, MalformedIndexMapsStopWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 a\nx b\n2 c\n", "line 2: malformed vocab index line\n"},
      {"1 a\n7\n", "line 2: malformed vocab index line\n"},
      // An index no vocabulary can number is refused rather than sized into memory.
      {"1 a\n4294967295 b\n", "line 2: malformed vocab index line\n"},
      {"1 a\n99999999999999999999 b\n", "line 2: malformed vocab index line\n"},
  };
  for (const auto& c : cases) {
    Vocab v;
    Array<WordIndex> map;
    File file(streamOf(c.text));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(v.readIndexMapFile(file, map)) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(map[1], v.lookupIndex("a"));  // what was read stays
  }
}

TEST_F(ToolkitVocab, DestroyedVocabularyLeavesNoDanglingSettings) {
  Vocab keep;
  {
    Vocab gone;
    Vocab::compareByIndex(&gone);
    EXPECT_EQ(toolkitState().outputVocab, &gone);
  }
  EXPECT_EQ(toolkitState().outputVocab, nullptr);
  EXPECT_EQ(toolkitState().compareVocab, nullptr);
  std::ostringstream out;
  const WordIndex list[] = {0, NoIndex};
  Vocab::print(out, list);
  EXPECT_EQ(out.str(), "UNKNOWN");
  EXPECT_GT(Vocab::compare(WordIndex{1}, WordIndex{2}), 0);
  keep.makeOutputVocab();
  std::ostringstream named;
  Vocab::print(named, list);
  EXPECT_EQ(named.str(), "<unk>");
}

TEST_F(ToolkitVocab, SortedIterationAndMemory) {
  Vocab v;
  for (const char* w : {"b", "a", "c"}) v.insertWord(w);
  VocabIter iter(v, true);
  std::vector<std::string> seen;
  WordIndex index = NoIndex;
  for (WordString w = iter.next(index); w; w = iter.next(index)) {
    EXPECT_EQ(v.lookupIndex(w), index);
    seen.emplace_back(w);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"-pau-", "</s>", "<s>", "<unk>", "a", "b", "c"}));
  MemoryTally t;
  v.reportMemory(t);
  EXPECT_GT(t.total, sizeof(Vocab));
}

}  // namespace
}  // namespace ngramkit
