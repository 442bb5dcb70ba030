// The count files of NgramCounts: text, binary and directory forms and the minimum-count reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/ngram_stats.h"
#include "tests/engine/lm/testutil/lm_files.h"
#include "tests/platform/win/testutil/scratch.h"

namespace ngramkit {
namespace {

// GoogleTest builds a new fixture object for each test, so a test that writes files starts with a
// scratch directory of its own.
class CountFiles : public lm_test::ToolkitTest {
 protected:
  testutil::ScratchDir dir{"/tmp/vek-countfiles_XXXXXX"};
};

// The separator goes before every word but the first, so there is none at either end: three copies
// of "w" give "w w w", and n = 0 gives an empty string.
std::string repeated(const std::string& word, unsigned n) {
  std::string out;
  for (unsigned i = 0; i < n; ++i) out += (i ? " " : "") + word;
  return out;
}

// Reads text into fresh order-3 counts; the counts by spelling and what went to standard error.
struct TextRead {
  bool ok = false;
  std::map<lm_test::Spelled, std::uint32_t> counts;
  std::string err;
};

// The order goes both to the counts and to the read, and the vocabulary starts empty. Standard
// error is captured around the read alone. The result is keyed by spelling, so it can be compared
// after the local vocabulary is gone.
TextRead readText(const std::string& text, unsigned order = 3) {
  TextRead r;
  Vocab v;
  NgramStats s(v, order);
  File f(lm_test::streamOf(text));
  r.err = lm_test::stderrOf([&] { r.ok = s.read(f, order, false); });
  r.counts = lm_test::countsBySpelling(s);
  return r;
}

// A malformed line ends the reading but is not a failed read: read still returns true, the counts
// from the lines before it stay, and the lines after it are lost. The message on standard error is
// the sole sign of it.
TEST_F(CountFiles, TextReadingEdgeCases) {
  // The bad line is the second one in each malformed case, so a single expected message serves
  // them all.
  const std::string malformed = "line 2: malformed N-gram count or more than 100 words per line\n";
  struct Case {
    std::string name, text;
    std::map<lm_test::Spelled, std::uint32_t> counts;
    std::string err;
  };
  // The limit of 100 takes in the count field. A hundred words and a count make 101 fields and
  // stop the read; 99 words and a count make 100, which is a well-formed 99-gram that order 3
  // skips before going on to "c". The count 4294967296 is 2^32, one more than 32 bits can hold. "a
  // b" and "a  b" split into the same words, so 3 + 3 gives 6.
  const std::vector<Case> cases = {
      {"an empty file", "", {}, ""},
      {"a line read twice adds up", "a b\t3\na  b\t3\n", {{{"a", "b"}, 6}}, ""},
      {"a line of only a count stops the read", "a\t1\n7\nb\t2\n", {{{"a"}, 1}}, malformed},
      {"a count beginning with a minus stops the read", "a\t1\nb\t-3\nc\t2\n", {{{"a"}, 1}}, malformed},
      {"a count that is not a number stops the read", "a\t1\nb\t3x\nc\t2\n", {{{"a"}, 1}}, malformed},
      {"a count beyond 32 bits stops the read", "a\t1\nb\t4294967296\n", {{{"a"}, 1}}, malformed},
      {"101 fields stop the read", "a\t1\n" + repeated("w", 100) + "\t1\nc\t2\n", {{{"a"}, 1}}, malformed},
      {"100 fields are an n-gram longer than the order", "a\t1\n" + repeated("w", 99) + "\t1\nc\t2\n",
       {{{"a"}, 1}, {{"c"}, 2}}, ""},
      {"n-grams longer than the order are skipped", "a b c d\t5\na b c\t4\n", {{{"a", "b", "c"}, 4}}, ""},
      {"blank and comment lines are skipped", "\n## a comment\na\t1\n", {{{"a"}, 1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextRead r = readText(c.text);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.counts, c.counts);
    EXPECT_EQ(r.err, c.err);
  }

  // Fractional counts may be negative.
  Vocab v;
  NgramCounts<double> d(v, 2);
  File f(lm_test::streamOf("a b\t-1.5\na b\t0.25\n"));
  EXPECT_TRUE(d.read(f));
  // The sum -1.5 + 0.25 = -1.25 is exact in binary floating point, so plain equality is enough.
  EXPECT_EQ((lm_test::countsBySpelling(d)), (std::map<lm_test::Spelled, double>{{{"a", "b"}, -1.25}}));
}

TEST_F(CountFiles, TextReadingVocabularies) {
  const std::string text = "a b\t2\na zz\t3\n";
  {
    // Limited to known words: the line with "zz" is skipped and "zz" never joins.
    Vocab v;
    // With the third argument of read true, these two words decide which lines count: "a b"
    // passes, while "a zz" is dropped as a whole although "a" is known.
    v.insertWord("a");
    v.insertWord("b");
    NgramStats s(v, 2);
    File f(lm_test::streamOf(text));
    EXPECT_TRUE(s.read(f, 2, true));
    EXPECT_EQ(lm_test::countsBySpelling(s), (std::map<lm_test::Spelled, std::uint32_t>{{{"a", "b"}, 2}}));
    EXPECT_EQ(v.lookupIndex("zz"), NoIndex);
  }
  {
    // Without growing the vocabulary unknown words become "<unk>".
    Vocab v;
    NgramStats s(v, 2);
    // Nothing was inserted into this vocabulary, so even "a" and "b" are unknown here. Both lines
    // turn into the same bigram and their counts add up: 2 + 3 = 5.
    s.growVocab = false;
    File f(lm_test::streamOf(text));
    EXPECT_TRUE(s.read(f, 2, false));
    EXPECT_EQ(lm_test::countsBySpelling(s), (std::map<lm_test::Spelled, std::uint32_t>{{{"<unk>", "<unk>"}, 5}}));
  }
}

TEST_F(CountFiles, WritingOrderZeroFollowsEveryNgramWithItsExtensions) {
  Vocab v;
  NgramStats s(v, 2);
  s.countBuf("a b\n");
  // In the sorted form "</s>" comes before "<s>" because '/' sorts before 's'. The bigrams of a
  // word follow directly after the word's own line.
  EXPECT_EQ(lm_test::written([&](File& f) { EXPECT_TRUE(s.write(f, 0, true)); }),
            "</s>\t1\n<s>\t1\n<s> a\t1\na\t1\na b\t1\nb\t1\nb </s>\t1\n");
  EXPECT_EQ(lm_test::written([&](File& f) { EXPECT_TRUE(s.write(f, 2, true)); }), "<s> a\t1\na b\t1\nb </s>\t1\n");
  // The plain write is at the counts' order; unsorted it holds the same lines.
  std::vector<std::string> lines;
  // The unsorted write promises no line order, so the lines are sorted here before they are
  // compared.
  std::istringstream in(lm_test::written([&](File& f) { EXPECT_TRUE(s.write(f)); }));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"<s> a\t1", "a b\t1", "b </s>\t1"}));

  // A word of any length is written whole; an index without a spelling is reported and skipped.
  const std::string longWord(20000, 'x');
  // These counts share the vocabulary v with s, so a word removed from v below loses its spelling
  // for them too.
  NgramStats big(v, 1);
  big.countBuf((longWord + "\n").c_str());
  const WordIndex lost = v.insertWord("lost");
  // An n-gram key is an array of word indices ended by NoIndex, here a single word.
  const WordIndex lostGram[] = {lost, NoIndex};
  // The count has to be stored while the word still exists. Removing the word afterwards leaves an
  // entry whose index no longer has a spelling, which is the state under test.
  big.storeCount(lostGram) = 4;
  v.remove(lost);
  std::string text;
  const std::string err = lm_test::stderrOf([&] { text = lm_test::written([&](File& f) { big.write(f, 0, true); }); });
  EXPECT_NE(text.find(longWord + "\t1\n"), std::string::npos);
  // Equality, not a search, shows that the entry is reported once and that the very long word
  // causes no message.
  EXPECT_EQ(err, "undefined word index " + std::to_string(lost) + "\n");
}

// Counts of a text at order 3 with fractional counts too.
template <class T>
void countText(NgramCounts<T>& counts, const char* text) {
  counts.countBuf(text);
}

// The expectation sits inside the writing callback: a failed write is recorded as a test failure,
// and the caller still gets whatever bytes were written.
template <class T>
std::string binaryOf(NgramCounts<T>& counts, unsigned order) {
  return lm_test::written([&](File& f) { EXPECT_TRUE(counts.writeCountsBinary(f, order)); });
}

// Each reading below starts with an empty vocabulary, so the spellings it ends up with must have
// come from the bytes and not from words shared with the writer.
template <class T>
void binaryRoundTrip() {
  Vocab v;
  NgramCounts<T> s(v, 3);
  s.countBuf("the cat sat on the mat\nthe cat ran\n");
  const std::string bytes = binaryOf(s, 0);
  // Searching backwards from position 0 can match at the start alone, so this is a test for the
  // prefix.
  EXPECT_EQ(bytes.rfind("KELDA_BINARY_COUNTS_001\nmaxorder 3\n", 0), 0u);
  {
    Vocab w;
    NgramCounts<T> back(w, 3);
    File f(lm_test::streamOf(bytes));
    EXPECT_TRUE(back.read(f));
    EXPECT_EQ(lm_test::countsBySpelling(back), lm_test::countsBySpelling(s));
  }
  {
    // Written at the counts' order: only the trigrams keep their counts.
    Vocab w;
    NgramCounts<T> back(w, 3);
    File f(lm_test::streamOf(binaryOf(s, 3)));
    EXPECT_TRUE(back.read(f));
    // This is a copy that can be changed, because the lookup by operator[] below does not work on
    // a const map.
    std::map<lm_test::Spelled, T> original = lm_test::countsBySpelling(s);
    // The second argument also brings in entries whose count is zero. For "the cat sat" the
    // trigram has its count, while "the" and "the cat" come back as 0.
    for (const auto& [ngram, count] : lm_test::countsBySpelling(back, true))
      EXPECT_EQ(count, ngram.size() == 3 ? original[ngram] : T(0)) << testing::PrintToString(ngram);
    // The sizes match because the shorter n-grams are still present with zero counts, even one
    // such as "</s>" that no trigram begins with.
    EXPECT_EQ(lm_test::countsBySpelling(back, true).size(), original.size());
  }
  {
    // Read at order 2: the third level is skipped by its node lengths.
    Vocab w;
    NgramCounts<T> back(w, 3);
    File f(lm_test::streamOf(bytes));
    // The counts have order 3 but the read asks for 2, so unigrams and bigrams arrive with their
    // full counts and no trigram is stored.
    EXPECT_TRUE(back.read(f, 2, false));
    std::map<lm_test::Spelled, T> expected;
    for (const auto& [ngram, count] : lm_test::countsBySpelling(s))
      if (ngram.size() <= 2) expected[ngram] = count;
    EXPECT_EQ(lm_test::countsBySpelling(back), expected);
  }
}

TEST_F(CountFiles, BinaryRoundTrips) {
  binaryRoundTrip<std::uint32_t>();
  binaryRoundTrip<double>();
}

TEST_F(CountFiles, BinaryReadingWithLimitedVocabularySkipsWholeSubtrees) {
  Vocab v;
  NgramStats s(v, 3);
  s.countBuf("the cat sat on the mat\nthe cat ran\na cat sat\n");
  const std::string bytes = binaryOf(s, 0);
  Vocab w;
  // Every word of the text but "cat" is known. It occurs at the first, second and third place of
  // n-grams, so entries have to be skipped at each depth of the tree.
  for (const char* word : {"the", "sat", "on", "mat", "ran", "a"}) w.insertWord(word);
  NgramStats back(w, 3);
  File f(lm_test::streamOf(bytes));
  std::string err = lm_test::stderrOf([&] { EXPECT_TRUE(back.read(f, 3, true)); });
  // Skipping unknown words is normal with a limited vocabulary and is not reported.
  EXPECT_EQ(err, "");
  std::map<lm_test::Spelled, std::uint32_t> expected;
  // The expected counts leave out an n-gram if "cat" stands anywhere in it, not just at its start.
  for (const auto& [ngram, count] : lm_test::countsBySpelling(s))
    if (std::find(ngram.begin(), ngram.end(), "cat") == ngram.end()) expected[ngram] = count;
  EXPECT_EQ(lm_test::countsBySpelling(back), expected);
  EXPECT_EQ(w.lookupIndex("cat"), NoIndex);
  // A second read of the same bytes adds up: the first ended exactly at the data's end.
  File again(lm_test::streamOf(bytes));
  EXPECT_TRUE(back.read(again, 3, true));
  // "the mat" occurs once in the text, so two reads into the same counts make 2.
  EXPECT_EQ(lm_test::countsBySpelling(back)[(lm_test::Spelled{"the", "mat"})], 2u);
}

TEST_F(CountFiles, BinaryNodeLengthWidensWithItsReport) {
  // Order 2, one context with 10,000 followers: its level-2 node needs more than 15 bits.
  Vocab v;
  NgramStats s(v, 2);
  std::string text;
  // Every line starts with the same "x" followed by a new word, which gathers 10,000 different
  // bigrams under one context.
  for (int i = 0; i < 10000; ++i) text += "x w" + std::to_string(i) + "\n";
  s.countBuf(text.c_str());
  std::string bytes;
  const std::string err = lm_test::stderrOf([&] { bytes = binaryOf(s, 0); });
  // A two-byte length has 15 bits for its value, 32767 at most. Outgrowing it is reported but is
  // not an error: the write still returns true, and the wider file must read back to the same
  // counts.
  EXPECT_NE(err.find("increasing offset bytes from 2 to 4 (order 2, level 2)\n"), std::string::npos) << err;
  Vocab w;
  NgramStats back(w, 2);
  File f(lm_test::streamOf(bytes));
  EXPECT_TRUE(back.read(f));
  EXPECT_EQ(lm_test::countsBySpelling(back), lm_test::countsBySpelling(s));
}

TEST_F(CountFiles, DamagedBinaryFilesFailCleanly) {
  Vocab v;
  NgramStats s(v, 2);
  s.countBuf("a b c\nb c a\n");
  const std::string bytes = binaryOf(s, 0);
  // The line with a lone dot ends the word list, and the count data starts after its two
  // characters. None of the words holds a dot, so the first match is the right one.
  const std::size_t data = bytes.find(".\n") + 2;
  // Every truncation inside the data ends the read with false, nothing read past the end.
  for (std::size_t cut = data; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Vocab w;
    NgramStats back(w, 2);
    File f(lm_test::streamOf(bytes.substr(0, cut)));
    // Starting from true means that the false expected below can only come from the read itself.
    bool ok = true;
    lm_test::stderrOf([&] { ok = back.read(f); });
    EXPECT_FALSE(ok);
  }
  struct Case {
    std::string name, bytes, message;
  };
  std::string longRoot = bytes;
  longRoot[data] = 0x7F;  // a root length beyond the file
  std::string badIndex = bytes;
  // With 0x7F as its high byte a two-byte index lies between 32512 and 32767, whatever the low
  // byte is. That is why the expected message stops after the digits 32.
  badIndex[data + 4] = 0x7F;  // the first entry's word index (after the 4-byte root length) beyond the map
  const std::vector<Case> cases = {
      {"no magic", "KELDA_BINARY_COUNTS_002\nmaxorder 2\n.\n", "bad binary format\n"},
      {"no order", "KELDA_BINARY_COUNTS_001\nmax 2\n", "could not read ngram order\n"},
      {"a root longer than the file", longRoot, "malformed count file\n"},
      {"a word index out of range", badIndex, "word index 32"},
      {"bytes after the root", bytes + std::string("\0\0", 2), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vocab w;
    NgramStats back(w, 2);
    File f(lm_test::streamOf(c.bytes));
    bool ok = true;
    // The binary reader is called directly, so the choice between text and binary that read makes
    // by itself plays no part in these cases.
    const std::string err = lm_test::stderrOf([&] { ok = back.readCountsBinary(f, 2, false); });
    if (c.name == "bytes after the root") {
      // The root's length says where the counts end; what follows is not read.
      EXPECT_TRUE(ok);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // The text reader's check of the first line sends a damaged magic line to the text reader.
  Vocab w;
  NgramStats back(w, 2);
  // The magic line alone is enough for read to take the data as binary: the message expected is
  // the binary reader's, the same as in the case without an order.
  File f(lm_test::streamOf("KELDA_BINARY_COUNTS_001\n"));
  std::string err = lm_test::stderrOf([&] { EXPECT_FALSE(back.read(f)); });
  EXPECT_NE(err.find("could not read ngram order"), std::string::npos);
}

TEST_F(CountFiles, MinimumCountsFoldIntoMetaTags) {
  // Sorted by context: "a" has bigrams of counts 5, 1 and 1; "b" only small ones.
  const std::string text = "a\t7\na x\t5\na y\t1\na z\t1\nb\t2\nb x\t1\nb y\t1\nx\t5\n";
  // The minimum for n-grams of length n stands at position n - 1: unigrams need a count of 1,
  // bigrams a count of 2.
  const std::uint32_t minimum[] = {1, 2};
  {
    Vocab v;
    // The array is static and so outlives v. The prefix has to be set before the read, which forms
    // the tag from it.
    static const char prefix[] = "__meta";
    v.metaWordPrefix() = prefix;
    NgramStats s(v, 2);
    File f(lm_test::streamOf(text));
    EXPECT_TRUE(s.readMinCounts(f, 2, minimum, false));
    // "a y" and "a z" are below 2 and end up together in "a __meta1" with 2. Both bigrams of "b"
    // are too small as well, but "b" has no kept bigram and gets no tag entry.
    const std::map<lm_test::Spelled, std::uint32_t> expected = {
        {{"a"}, 7}, {{"a", "x"}, 5}, {{"a", "__meta1"}, 2}, {{"b"}, 2}, {{"x"}, 5}};
    EXPECT_EQ(lm_test::countsBySpelling(s), expected);
    // The number behind the prefix is the type of the tag, so "__meta1" has type 1.
    EXPECT_EQ(v.metaWordType(v.lookupIndex("__meta1")), 1u);
  }
  {
    Vocab v;
    // Without a prefix there is no tag to fold into: the small bigrams are dropped and the rest is
    // the same as above.
    NgramStats s(v, 2);
    File f(lm_test::streamOf(text));
    EXPECT_TRUE(s.readMinCounts(f, 2, minimum, false));
    EXPECT_EQ(lm_test::countsBySpelling(s),
              (std::map<lm_test::Spelled, std::uint32_t>{{{"a"}, 7}, {{"a", "x"}, 5}, {{"b"}, 2}, {{"x"}, 5}}));
  }
  {
    Vocab v;
    NgramStats s(v, 2);
    // The counts are still empty here, as the header is enough to have the binary form refused.
    File f(lm_test::streamOf(binaryOf(s, 0)));
    const std::string err = lm_test::stderrOf([&] { EXPECT_FALSE(s.readMinCounts(f, 2, minimum, false)); });
    EXPECT_EQ(err, "binary format not yet support in readMinCounts\n");
  }
}

// Writes counts in the directory form: DIR/1gms/vocab, and for each order from 2 files of at
// most perFile n-grams (names longer than 13 bytes) listed in DIR/Ngms/Ngm.idx.
void writeDirectory(const std::string& root, NgramStats& counts, std::size_t perFile) {
  namespace fs = std::filesystem;
  Vocab::compareByIndex(&counts.vocab);
  std::map<unsigned, std::vector<std::string>> byOrder;
  // One slot more than the order leaves room for the end mark after the longest n-gram.
  std::vector<WordIndex> keys(counts.order + 1);
  for (unsigned n = 1; n <= counts.order; ++n) {
    // The iterator visits the nodes at depth n and puts the words leading to each into keys, which
    // is why the line is built before the next step. Comparing by index gives the nodes a fixed
    // order.
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), n, Vocab::compareByIndex(&counts.vocab));
    while (auto* node = iter.next()) {
      std::string line;
      for (unsigned i = 0; i < n; ++i) line += (i ? " " : "") + std::string(counts.vocab.lookupWord(keys[i]));
      byOrder[n].push_back(line + "\t" + std::to_string(node->value()) + "\n");
    }
  }
  fs::create_directories(root + "/1gms");
  std::string unigrams;
  for (const std::string& l : byOrder[1]) unigrams += l;
  // Unigrams are not split: they go into one file and need no index.
  lm_test::writeBytes(root + "/1gms/vocab", unigrams);
  for (unsigned n = 2; n <= counts.order; ++n) {
    const std::string folder = root + "/" + std::to_string(n) + "gms/";
    fs::create_directories(folder);
    std::string index;
    const std::vector<std::string>& lines = byOrder[n];
    // Consecutive runs of lines become files: 10 lines with perFile 4 give parts of 4, 4 and 2.
    // perFile must be above zero, since start advances by it.
    for (std::size_t start = 0, part = 0; start < lines.size(); start += perFile, ++part) {
      const std::string name = "counts-of-order-" + std::to_string(n) + "-part-" + std::to_string(part);
      std::string body;
      for (std::size_t i = start; i < std::min(lines.size(), start + perFile); ++i) body += lines[i];
      lm_test::writeBytes(folder + name, body);
      // An index entry is the file name followed by the first n-gram of that file, cut off before
      // the tab and its count.
      index += name + " " + lines[start].substr(0, lines[start].find('\t')) + "\n";
    }
    lm_test::writeBytes(folder + std::to_string(n) + "gm.idx", index);
  }
}

TEST_F(CountFiles, DirectoryForm) {
  Vocab v;
  NgramStats s(v, 3);
  s.countBuf("the cat sat on the mat\nthe cat ran\na dog sat\n");
  const std::string root = dir / "counts";
  // Four n-grams per file splits the bigrams and trigrams over several files, so the reader has to
  // follow the whole index.
  writeDirectory(root, s, 4);
  {
    Vocab w;
    NgramStats back(w, 3);
    // At level 1 the reader names the files it opens, which the last check of this block looks
    // for.
    back.setDebugLevel(1);
    std::ostringstream debug;
    back.setDebugStream(debug);
    EXPECT_TRUE(back.readCountDirectory(root.c_str(), 3, false));
    EXPECT_EQ(lm_test::countsBySpelling(back), lm_test::countsBySpelling(s));
    EXPECT_NE(debug.str().find("reading " + root + "/3gms/counts-of-order-3-part-0\n"), std::string::npos);
  }
  {
    // With a limited vocabulary a file whose n-grams cannot hold known words only is skipped
    // (its bytes are not even counts).
    lm_test::writeBytes(root + "/2gms/zz-first", "KELDA_BINARY_COUNTS_001\nbroken\n");
    std::string index = lm_test::fileBytes(root + "/2gms/2gm.idx") + "zz-first zz zz\n";
    lm_test::writeBytes(root + "/2gms/2gm.idx", index);
    Vocab w;
    // All words of the text are listed, so no regular n-gram is lost to the vocabulary and "zz" is
    // the one unknown word.
    for (const char* word : {"the", "cat", "sat", "on", "mat", "ran", "a", "dog"}) w.insertWord(word);
    NgramStats back(w, 2);
    EXPECT_TRUE(back.readCountDirectory(root.c_str(), 2, true));
    Vocab all;
    NgramStats open(all, 2);
    // The same directory with an open vocabulary does reach the broken file and fails on it, which
    // proves that the read above passed because the file was skipped.
    std::string err = lm_test::stderrOf([&] { EXPECT_FALSE(open.readCountDirectory(root.c_str(), 2, false)); });
    EXPECT_NE(err.find("could not read ngram order"), std::string::npos) << err;
  }
  struct Case {
    std::string name, index, message;
  };
  // At order 2 an entry is a name and exactly two words. A name is refused for two dots in a row
  // anywhere in it, so "x..y" fails although it has no slash.
  const std::vector<Case> cases = {
      {"a name with a slash", "../outside the cat\n", "index entry names a file outside its folder: ../outside\n"},
      {"a name with two dots", "x..y the cat\n", "index entry names a file outside its folder: x..y\n"},
      {"too few words", "counts-of-order-2-part-0 the\n", "malformed index entry\n"},
      {"too many words", "counts-of-order-2-part-0 the cat sat\n", "malformed index entry\n"},
      {"a missing file", "no-such-counts-file the cat\n", "no-such-counts-file: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index is replaced as a whole, so the reader meets just this one entry. The unigram file
    // from before is still good, which leaves the index as the cause of the failure.
    lm_test::writeBytes(root + "/2gms/2gm.idx", c.index);
    Vocab w;
    NgramStats back(w, 2);
    const std::string err = lm_test::stderrOf([&] { EXPECT_FALSE(back.readCountDirectory(root.c_str(), 2, false)); });
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  Vocab w;
  NgramStats back(w, 2);
  const std::string missing = dir / "none";
  const std::string err = lm_test::stderrOf([&] { EXPECT_FALSE(back.readCountDirectory(missing.c_str(), 2, false)); });
  // The unigram file is the first thing opened, so a missing directory shows up under that path
  // and nothing else is reported.
  EXPECT_EQ(err, missing + "/1gms/vocab: No such file or directory\n");
}

TEST_F(CountFiles, GplCountsThroughEveryFormStayTheSame) {
  const std::string gpl = lm_test::linesOf("/usr/share/common-licenses/GPL-3");
  // ASSERT ends the test here if the text is missing or short, as the comparisons below would then
  // prove little.
  ASSERT_GT(gpl.size(), 30000u);
  Vocab v;
  NgramStats counted(v, 3);
  counted.countBuf(gpl.c_str());
  const std::string text = lm_test::written([&](File& f) { EXPECT_TRUE(counted.write(f, 0, true)); });

  // text -> counts -> binary -> counts -> directory -> counts -> text
  Vocab v1;
  NgramStats fromText(v1, 3);
  File textFile(lm_test::streamOf(text));
  ASSERT_TRUE(fromText.read(textFile));
  Vocab v2;
  NgramStats fromBinary(v2, 3);
  File binaryFile(lm_test::streamOf(binaryOf(fromText, 0)));
  ASSERT_TRUE(fromBinary.read(binaryFile));
  // With 5000 n-grams per file an order with more than that is spread over several files.
  writeDirectory(dir / "gpl", fromBinary, 5000);
  Vocab v3;
  NgramStats fromDirectory(v3, 3);
  const std::string root = dir / "gpl";
  ASSERT_TRUE(fromDirectory.readCountDirectory(root.c_str(), 3, false));
  const std::string again = lm_test::written([&](File& f) { EXPECT_TRUE(fromDirectory.write(f, 0, false)); });

  // The last write is unsorted and its order may differ from the first one's, so both texts are
  // compared as sorted lists of lines.
  auto sortedLines = [](const std::string& t) {
    std::vector<std::string> lines;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> expected = sortedLines(text);
  // A lower bound on the lines keeps the comparison from passing on two nearly empty texts.
  EXPECT_GT(expected.size(), 10000u);
  EXPECT_EQ(sortedLines(again), expected);
}

}  // namespace
}  // namespace ngramkit
