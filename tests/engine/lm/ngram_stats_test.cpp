/*
 * Checks n-gram counting by feeding short texts to NgramStats and reading the count trie back as
 * maps from words to counts, which compare directly with expected maps. Text enters through
 * countBuf, tallySentence or tallyFile, and ngramsOf turns one level of the trie into such a map.
 * A table of small cases covers edges of the input. The larger tests compute their expectation
 * independently: rare-count removal from a snapshot taken beforehand, and counts of a real text
 * from shell tools.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/lm/ngram_stats.h"

namespace ngramkit {
namespace {

using Ngram = std::vector<std::string>;

// Every n-gram of the given length with its count, as words.
std::map<Ngram, std::uint32_t> ngramsOf(NgramStats& stats, unsigned length) {
  std::map<Ngram, std::uint32_t> out;
  // One slot more than the n-gram has words, for the end marker after the indices.
  std::vector<WordIndex> keys(length + 1);
  TrieLevelIter<WordIndex, std::uint32_t> iter(stats.counts, keys.data(), length);
  while (Trie<WordIndex, std::uint32_t>* node = iter.next()) {
    Ngram words;
    // The iterator leaves the path to the current node in keys and reuses the buffer at the next
    // step, so the words are copied out now.
    for (unsigned i = 0; i < length; ++i) words.emplace_back(stats.vocab.lookupWord(keys[i]));
    out[words] = node->value();
  }
  return out;
}

// An anonymous temporary file holding the bytes. The rewind is needed before reading: C requires
// repositioning when a stream switches from writing to reading.
std::FILE* streamOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Joins n copies with single blanks and adds no line feed, so 3 copies of "w" give "w w w";
// callers append the line end that countBuf needs.
std::string repeatWords(const std::string& word, unsigned n) {
  std::string line;
  for (unsigned i = 0; i < n; ++i) line += (i ? " " : "") + word;
  return line;
}

// The toolkit state outlives a single test, so it is reset on both sides: no test inherits
// settings or leaves any behind.
class ToolkitCounting : public testing::Test {
 protected:
  void SetUp() override { toolkitState().reset(); }
  void TearDown() override { toolkitState().reset(); }
};

TEST_F(ToolkitCounting, EdgeCases) {
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"one line of two words, order 2",
       [] {
         Vocab v;
         NgramStats s(v, 2);
         // The result counts tokens with the sentence tags: 2 words + 2 tags = 4, while wordTotal
         // below leaves the tags out.
         EXPECT_EQ(s.countBuf("a b\n"), 4u);
         EXPECT_EQ(ngramsOf(s, 1), (std::map<Ngram, std::uint32_t>{{{"<s>"}, 1}, {{"a"}, 1}, {{"b"}, 1}, {{"</s>"}, 1}}));
         EXPECT_EQ(ngramsOf(s, 2),
                   (std::map<Ngram, std::uint32_t>{{{"<s>", "a"}, 1}, {{"a", "b"}, 1}, {{"b", "</s>"}, 1}}));
         EXPECT_EQ(s.stats.sentenceTotal, 1u);
         EXPECT_EQ(s.stats.wordTotal, 2u);
         // Each inner node takes the sum of its children: the root gets 1 + 1 + 1 + 1 = 4 from the
         // unigrams, and "a" stays at 1 because "a b" is its only bigram.
         EXPECT_EQ(s.sumUpCounts(), 4u);
         EXPECT_EQ(ngramsOf(s, 1).at({"a"}), 1u);
         EXPECT_EQ(s.counts.value(), 4u);
       }},
      {"text after the last line feed is not counted",
       [] {
         Vocab v;
         NgramStats s(v, 2);
         EXPECT_EQ(s.countBuf("a b"), 0u);
         EXPECT_EQ(s.counts.entryCount(), 0u);
         // Only "x" and its two tags count; the unterminated "y" does not even reach the
         // vocabulary.
         EXPECT_EQ(s.countBuf("x\ny"), 3u);
         EXPECT_EQ(v.lookupIndex("y"), NoIndex);
         EXPECT_EQ(s.countBuf(""), 0u);
         EXPECT_EQ(s.countBuf(nullptr), 0u);
       }},
      {"blank lines are skipped",
       [] {
         Vocab v;
         NgramStats s(v, 1);
         EXPECT_EQ(s.countBuf("\n   \n\t\r\n\n a \n\f\n"), 3u);
         EXPECT_EQ(s.stats.sentenceTotal, 1u);
       }},
      {"50,000 words are a sentence, 50,001 are refused",
       [] {
         Vocab v;
         NgramStats s(v, 1);
         const std::string longest = repeatWords("w", 50000);
         const std::string tooLong = repeatWords("v", 50001);
         testing::internal::CaptureStdout();
         // The refused line adds nothing and does not stop the lines after it: 50,000 words + 2
         // tags, then "z" + 2 tags.
         EXPECT_EQ(s.countBuf((tooLong + "\n" + longest + "\nz\n").c_str()), 50002u + 3u);
         EXPECT_EQ(testing::internal::GetCapturedStdout(), "LMStats::countBuf line too long?\n");
         EXPECT_EQ(v.lookupIndex("v"), NoIndex);
         EXPECT_EQ(ngramsOf(s, 1).at({"w"}), 50000u);
         EXPECT_EQ(s.stats.sentenceTotal, 2u);
       }},
      {"a line of 600,000 bytes is counted whole",
       [] {
         Vocab v;
         NgramStats s(v, 2);
         const std::string line = repeatWords("fifteen-letters", 37501);  // 16 bytes a word
         ASSERT_GT(line.size(), 600000u);
         // 37,501 words of 15 letters with blanks between them make 600,015 bytes. A line split
         // anywhere would add tags and raise the total above 37,501 + 2.
         EXPECT_EQ(s.countBuf((line + "\nend\n").c_str()), 37503u + 3u);
         EXPECT_EQ(ngramsOf(s, 1).at({"fifteen-letters"}), 37501u);
         EXPECT_EQ(ngramsOf(s, 2).at({"fifteen-letters", "</s>"}), 1u);
       }},
      {"given tags are not doubled",
       [] {
         Vocab v;
         NgramStats s(v, 2);
         EXPECT_EQ(s.countBuf("<s> a </s>\n"), 3u);
         EXPECT_EQ(ngramsOf(s, 1), (std::map<Ngram, std::uint32_t>{{{"<s>"}, 1}, {{"a"}, 1}, {{"</s>"}, 1}}));
         EXPECT_EQ(s.stats.wordTotal, 1u);
       }},
      {"closed vocabulary",
       [] {
         Vocab v;
         v.insertWord("a");
         NgramStats s(v, 2);
         s.growVocab = false;
         // The unknown word still counts as a token, under "<unk>", so the total remains 4.
         EXPECT_EQ(s.countBuf("a zz\n"), 4u);
         EXPECT_EQ(v.lookupIndex("zz"), NoIndex);
         EXPECT_EQ(ngramsOf(s, 2).at({"a", "<unk>"}), 1u);
         EXPECT_EQ(s.stats.oovTotal, 1u);
       }},
      {"order 0 counts nothing but the statistics and the vocabulary",
       [] {
         Vocab v;
         NgramStats s(v, 0);
         EXPECT_EQ(s.countBuf("p q\n"), 4u);
         EXPECT_EQ(s.counts.entryCount(), 0u);
         EXPECT_EQ(s.stats.sentenceTotal, 1u);
         EXPECT_EQ(s.stats.wordTotal, 2u);
         EXPECT_NE(v.lookupIndex("q"), NoIndex);
       }},
      {"factor 3",
       [] {
         Vocab v;
         NgramStats s(v, 3);
         const WordIndex a = v.insertWord("a");
         const WordIndex list[] = {v.sentenceStartIndex(), a, v.sentenceEndIndex(), NoIndex};
         // The factor scales the stored counts, not the result: 3 tokens are reported, not 9.
         EXPECT_EQ(s.tallySentence(list, 3u), 3u);
         for (unsigned n = 1; n <= 3; ++n)
           for (const auto& [ngram, count] : ngramsOf(s, n)) EXPECT_EQ(count, 3u) << ngram[0];
         EXPECT_EQ(ngramsOf(s, 3).size(), 1u);
         const WordString words[] = {"a", nullptr};
         NgramCounts<double> fractional(v, 1);
         fractional.tallySentence(words, 0.5);
         EXPECT_EQ(fractional.counts.find(a)->value(), 0.5);
       }},
      {"a vocabulary without tags adds none",
       [] {
         Vocab v;
         v.remove(v.sentenceStartIndex());
         v.remove(v.sentenceEndIndex());
         NgramStats s(v, 2);
         EXPECT_EQ(s.countBuf("a b\n"), 2u);
         EXPECT_EQ(ngramsOf(s, 2), (std::map<Ngram, std::uint32_t>{{{"a", "b"}, 1}}));
       }},
      {"store, erase, merge and format",
       [] {
         Vocab v;
         NgramStats s(v, 3);
         const WordIndex a = v.insertWord("a"), b = v.insertWord("b"), c = v.insertWord("c");
         const WordIndex ab[] = {a, b, NoIndex};
         const WordIndex abc[] = {a, b, c, NoIndex};
         s.storeCount(ab) = 5;
         // The second form appends one word to the context, so this reaches the node a b c.
         s.storeCount(ab, c) += 2;
         EXPECT_EQ(s.counts.findSubtrie(abc)->value(), 2u);
         LHash<WordIndex, std::uint32_t> more;
         *more.insert(c) = 3;
         *more.insert(a) = 1;
         // Merging adds to what is there: c under "a b" goes from 2 to 2 + 3 = 5, and a is created
         // with 1.
         s.mergeCounts(ab, more);
         EXPECT_EQ(s.counts.findSubtrie(abc)->value(), 5u);
         // Erasing "a b" hands back its count and takes the subtree along, so a b c is gone as
         // well and the second erase finds nothing.
         const std::uint32_t* erased = s.eraseCount(ab);
         ASSERT_NE(erased, nullptr);
         EXPECT_EQ(*erased, 5u);
         EXPECT_EQ(s.counts.findSubtrie(abc), nullptr);
         EXPECT_EQ(s.eraseCount(ab, c), nullptr);
         EXPECT_STREQ(NgramStats::formatCount(4294967295u), "4294967295");
         EXPECT_STREQ(NgramCounts<double>::formatCount(2.5), "2.5");
       }},
      {"dump",
       [] {
         Vocab v;
         NgramStats s(v, 2);
         s.countBuf("a\n");
         testing::internal::CaptureStderr();
         s.dump();
         const std::string d = testing::internal::GetCapturedStderr();
         EXPECT_EQ(d.substr(0, 10), "order = 2\n");
         // Each level is indented by five more blanks; the pair shown is "a" followed by "</s>".
         EXPECT_NE(d.find("     Key = 4\n          Key = 2\n"), std::string::npos) << d;
       }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    // SetUp runs once for the whole table, so each case needs its own reset. A failed ASSERT
    // leaves only its lambda, and the remaining cases still run.
    toolkitState().reset();
    run();
  }
}

// Removing rare n-grams while the level iterator walks them: exactly the n-grams below the
// minimum go, each with its subtree.
TEST_F(ToolkitCounting, DropRareCountsWhileIterating) {
  Vocab v;
  NgramStats s(v, 3);
  std::string text;
  // Many distinct words seen once or twice, a few often: maps of every size and mode.
  for (int i = 0; i < 300; ++i) {
    text += "w" + std::to_string(i % 97) + " often w" + std::to_string(i % 13) + " often\n";
    if (i % 5 == 0) text += "rare" + std::to_string(i) + " often\n";
  }
  s.countBuf(text.c_str());
  std::map<Ngram, std::uint32_t> before[4];
  for (unsigned n = 1; n <= 3; ++n) before[n] = ngramsOf(s, n);
  const unsigned removed = s.dropRareCounts(3);

  unsigned expectedRemoved = 0;
  for (unsigned n = 1; n <= 3; ++n) {
    const std::map<Ngram, std::uint32_t> after = ngramsOf(s, n);
    std::map<Ngram, std::uint32_t> expected;
    for (const auto& [ngram, count] : before[n]) {
      // An n-gram stays when it and every prefix reach the minimum.
      bool prefixKept = true;
      for (unsigned k = 1; k < n; ++k)
        prefixKept = prefixKept && before[k].at(Ngram(ngram.begin(), ngram.begin() + k)) >= 3;
      // An n-gram under a dropped prefix disappears with it and is not part of the returned
      // number: "rare0" counts as removed, "rare0 often" does not.
      if (!prefixKept) continue;
      if (count >= 3)
        expected[ngram] = count;
      else
        ++expectedRemoved;
    }
    EXPECT_EQ(after, expected) << "length " << n;
  }
  EXPECT_EQ(removed, expectedRemoved);
  // The 60 "rare" words occur once each, so they and their 60 bigrams after "<s>" already make 120
  // removals.
  EXPECT_GT(removed, 100u);
}

TEST_F(ToolkitCounting, TallyFileReportsRefusedLinesAndStatistics) {
  Vocab v;
  NgramStats s(v, 1);
  std::ostringstream debug;
  s.setDebugStream(debug);
  s.setDebugLevel(1);
  File file(streamOf("a b\n\n" + repeatWords("x", 50001) + "\nc\n"));
  testing::internal::CaptureStderr();
  // "a b" gives 4 tokens and "c" gives 3. The blank line adds none but is numbered, which makes
  // the refused line number 3.
  EXPECT_EQ(s.tallyFile(file), 7u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 3: line too long?\n");
  EXPECT_EQ(debug.str(), "line 4: 2 sentences, 3 words, 0 OOVs\n0 zeroprobs, logprob= 0 ppl= 1 ppl1= 1\n");

  // Silenced, or at debug level 0 with the process-wide level 0: nothing on the debug stream.
  debug.str("");
  s.setDebugLevel(0);
  File quiet(streamOf("d\n"));
  s.tallyFile(quiet);
  EXPECT_EQ(debug.str(), "");
}

// Unigram counts of a real text equal `tr | sort | uniq -c`; bigrams equal an awk pair count.
TEST_F(ToolkitCounting, CountsAgreeWithShellTools) {
  const std::string path = "/usr/share/common-licenses/GPL-3";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // countBuf ignores an unterminated last line while the shell tools would count it, so the
  // comparison needs a final line feed.
  ASSERT_EQ(text.back(), '\n');

  Vocab v;
  NgramStats s(v, 2);
  s.countBuf(text.c_str());

  // Collects the command's whole output. For a pipeline the checked status is that of its last
  // command.
  auto run = [](const std::string& command) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
    EXPECT_EQ(::pclose(p), 0) << command;
    return out;
  };

  std::map<Ngram, std::uint32_t> unigrams;
  // Blanks, tabs and carriage returns become line feeds, with runs squeezed into one, so each word
  // stands on its own line; the C locale makes sorting and comparison bytewise.
  std::istringstream uniq(run("LC_ALL=C tr -s ' \\t\\r' '\\n' < " + path + " | LC_ALL=C sort | uniq -c"));
  for (std::string line; std::getline(uniq, line);) {
    std::istringstream fields(line);
    std::uint32_t count = 0;
    std::string word;
    fields >> count;
    if (fields >> word) unigrams[{word}] = count;  // the empty token of a leading separator has none
  }
  std::map<Ngram, std::uint32_t> counted = ngramsOf(s, 1);
  // The shell sees only the words of the text, so the tags added by counting are taken out first.
  counted.erase({"<s>"});
  counted.erase({"</s>"});
  ASSERT_GT(unigrams.size(), 500u);
  EXPECT_EQ(counted, unigrams);

  std::map<Ngram, std::uint32_t> bigrams;
  // The awk program mirrors the counting rules: lines without words are skipped, and "a b" yields
  // "<s> a", "a b" and "b </s>". Replacing carriage returns before NF is read makes awk split the
  // line again without them.
  std::istringstream pairs(run(
      "LC_ALL=C awk '{ gsub(/\\r/, \" \"); if (NF == 0) next; p = \"<s>\";"
      " for (i = 1; i <= NF; i++) { c[p \" \" $i]++; p = $i } c[p \" </s>\"]++ }"
      " END { for (k in c) print c[k], k }' " +
      path));
  for (std::string line; std::getline(pairs, line);) {
    std::istringstream fields(line);
    std::uint32_t count = 0;
    std::string first, second;
    fields >> count >> first >> second;
    bigrams[{first, second}] = count;
  }
  // A floor on the size keeps an empty or truncated shell result from passing as a match.
  ASSERT_GT(bigrams.size(), 2000u);
  EXPECT_EQ(ngramsOf(s, 2), bigrams);
}

}  // namespace
}  // namespace ngramkit
