/*
 * Tests of the n-gram model LmMode, which reads ARPA text of order 1 to 3 against an LmDict and
 * keeps it as sorted index arrays that can be written to a blob and read back. The LmModeText
 * tests run twice, from a file and from memory, and expect the same results except where a text
 * runs out early. The dictionary must be loaded before the model, because words are stored as its
 * ids and array sizes depend on its word count. The plain tests at the end cover the score
 * encoding, argument checks and damaged blobs.
 */
#include "engine/trellis/lm_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/trellis/lm_dict.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace trellisres {
namespace {

using trellis_fixture::AcFixture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Needs a loaded model: on an empty one the size call gives -1. The buffer has exactly the
// reported size, so size() of the result can be compared with the expected layout.
std::vector<uint8_t> lm_blob(const LmMode& lm) {
  int32_t size = 0;
  EXPECT_EQ(lm.GetMemorySize(&size), 0);
  std::vector<uint8_t> b(size);
  EXPECT_EQ(lm.SaveToMemory(b.data(), size), 0);
  return b;
}

// The ARPA reader over both line sources: a file (param true) and a text in memory.
class LmModeText : public ::testing::TestWithParam<bool> {
 protected:
  // Model and dictionary are built once for the suite, since the tests only read them. A test that
  // needs other words passes its own dictionary to load().
  static void SetUpTestSuite() {
    model_ = new AcFixture(trellis_fixture::cmu_desc());
    dict_ = new LmDict(&model_->phones);
    testutil::ScratchDir dir("/tmp/lmmode_XXXXXX");
    testutil::WriteText(dir / "d.txt", trellis_fixture::dict50());
    ASSERT_EQ(dict_->LoadFromTextFile((dir / "d.txt").c_str()), 0);
  }
  static void TearDownTestSuite() {
    // The dictionary was built on model_->phones, so it goes before the model.
    delete dict_;
    delete model_;
  }

  bool from_file() const { return GetParam(); }
  // Both loaders print the same messages under their own names, so the expected texts are put
  // together from this prefix.
  const char* who() const { return from_file() ? "LmMode::LoadFromTextFile" : "LmMode::LoadFromTextContent"; }

  // Runs the text through the source chosen by the test parameter. Without a dict argument the
  // shared dictionary is used, so a null dictionary cannot be tested through this helper.
  int32_t load(LmMode& lm, const std::string& text, std::string* printed = nullptr, const LmDict* dict = nullptr) {
    if (!dict) dict = dict_;
    CaptureStdout();
    int32_t rc;
    if (from_file()) {
      const std::string path = dir_ / "lm.arpa";
      testutil::WriteText(path, text);
      rc = lm.LoadFromTextFile(path.c_str(), dict);
    } else {
      rc = lm.LoadFromTextContent(text.c_str(), dict);
    }
    const std::string out = GetCapturedStdout();
    if (printed) *printed = out;
    return rc;
  }
  int32_t id(const char* w) const { return dict_->word_id(w); }

  static AcFixture* model_;
  static LmDict* dict_;
  // gtest builds a new fixture object for each test, so each test has its own folder for lm.arpa.
  testutil::ScratchDir dir_{"/tmp/lmmode_XXXXXX"};
};
AcFixture* LmModeText::model_ = nullptr;
LmDict* LmModeText::dict_ = nullptr;

INSTANTIATE_TEST_SUITE_P(Sources, LmModeText, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_P(LmModeText, TrigramModel) {
  LmMode lm;
  ASSERT_EQ(load(lm, trellis_fixture::trigram_arpa()), 0);
  const trvd::LmInfo& in = lm.info();
  const int32_t W = dict_->word_count();
  EXPECT_EQ(in.lm_type, 3);
  EXPECT_EQ(in.word_num, W);
  // uni_num is the count from the header line plus 3, as in TextErrors, where "ngram 1=53" becomes
  // 56.
  EXPECT_EQ(in.uni_num, 13);
  EXPECT_EQ(in.bi_num, 9);
  EXPECT_EQ(in.tri_num, 4);
  // Scores are stored in steps of 1/256: -1.5 * 256 = -384. The unigram arrays are indexed by
  // dictionary id, so words of the dictionary without a line in the model have entries too, and
  // these hold NO_SCORE.
  EXPECT_EQ(in.uni_prob[id("the")], trvd::q_score(-1.5));
  EXPECT_EQ(in.uni_prob[id("the")], -384);
  EXPECT_EQ(in.uni_bow[id("the")], trvd::q_score(-0.3));
  EXPECT_EQ(in.uni_bow[id("book")], 0);           // no backoff weight given
  EXPECT_EQ(in.uni_prob[id("usual")], -2032);     // -99
  EXPECT_EQ(in.uni_prob[id("yes")], trvd::NO_SCORE);  // no unigram line
  EXPECT_EQ(in.uni_prob[1], trvd::NO_SCORE);
  // Bigram ranges: ids 0-3 start at 0, every entry after the last history holds bi_num.
  for (int w = 0; w <= 3; ++w) EXPECT_EQ(in.bi_start[w], 0);
  // bi_start has W + 1 entries: the bigrams of history w lie from bi_start[w] up to, but not
  // including, bi_start[w + 1]. The extra entry closes the range of the last word.
  EXPECT_EQ(in.bi_start[W], 9);
  EXPECT_EQ(in.bi_start[id("the") + 1] - in.bi_start[id("the")], 2);
  const int32_t the = in.bi_start[id("the")];
  // Within one history the second words ascend by id, whatever their order in the text, and score
  // and backoff weight move along with them.
  EXPECT_EQ(in.bi_w2[the], id("cat"));  // given as "the dog", then "the cat"
  EXPECT_EQ(in.bi_w2[the + 1], id("dog"));
  EXPECT_EQ(in.bi_prob[the], trvd::q_score(-0.5));
  EXPECT_EQ(in.bi_bow[the], trvd::q_score(-0.15));
  // These compare pointers: the trigram side uses the bigram arrays themselves, not copies. A
  // trigram is reached through its history word, then the position of its bigram, then its third
  // word.
  EXPECT_EQ(in.tri_bi_start, in.bi_start);
  EXPECT_EQ(in.tri_w2_list, in.bi_w2);
  // Trigrams of the bigram position of "<s> i": one, "read".
  const int32_t s = in.bi_start[3];
  ASSERT_EQ(in.bi_w2[s], id("i"));
  ASSERT_EQ(in.bi_w2[s + 1], id("the"));
  // tri_start is indexed by bigram position, not by word id, and has bi_num + 1 entries for the
  // same reason as bi_start.
  EXPECT_EQ(in.tri_start[s + 1] - in.tri_start[s], 1);
  EXPECT_EQ(in.tri_w3[in.tri_start[s]], id("read"));
  EXPECT_EQ(in.tri_start[in.bi_num], 4);

  const std::vector<uint8_t> b = lm_blob(lm);
  EXPECT_EQ(static_cast<int64_t>(b.size()), trvd::lm_blob_size(3, W, 9, 4));
  // The last int32 of the blob is the word count of the dictionary the model was built with.
  EXPECT_EQ(trvd::rd<int32_t>(b.data(), b.size() / 4 - 1), W);
}

TEST_P(LmModeText, BothSourcesGiveOneBlob) {
  LmMode a, b;
  const std::string text = trellis_fixture::trigram_arpa();
  ASSERT_EQ(load(a, text), 0);
  // This side always comes from memory, so the file run compares the two readers with each other.
  ASSERT_EQ(b.LoadFromTextContent(text.c_str(), dict_), 0);
  EXPECT_EQ(lm_blob(a), lm_blob(b));
  // The blob loads back and writes the same bytes.
  LmMode c;
  const std::vector<uint8_t> blob = lm_blob(a);
  ASSERT_EQ(c.LoadFromMemory(blob.data(), static_cast<int32_t>(blob.size())), 0);
  EXPECT_EQ(lm_blob(c), blob);
  // The blob holds the shared arrays once, so a load has to point the trigram side at the bigram
  // arrays again.
  EXPECT_EQ(c.info().tri_bi_start, c.info().bi_start);
}

TEST_P(LmModeText, UnigramOnly) {
  LmMode lm;
  ASSERT_EQ(load(lm, "\\data\\\nngram 1=2\n\\1-grams:\n-1 <s>\n-1 cat -0.5\n\\end\\\n"), 0);
  EXPECT_EQ(lm.info().lm_type, 1);
  // Without bigrams there is no array at all, so a reader of bi_start has to look at lm_type
  // first.
  EXPECT_EQ(lm.info().bi_start, nullptr);
  // Three single values (type, unigram count, word count) and two arrays of 55 entries: 3 + 110 =
  // 113 int32, or 452 bytes.
  EXPECT_EQ(lm_blob(lm).size(), 4u * (3 + 2 * 55));
}

TEST_P(LmModeText, TextErrors) {
  // Some rows turn on arithmetic: 53 + 3 = 56 is more than the 55 words of the dictionary, and
  // 2147483645 + 3 is one past the largest int32. In the row "trigram without its bigram" the text
  // lists "cat dog" but not "dog cat", so the trigram "dog cat dog" has no position to hang on.
  // The row "no count line" has an empty expected message, which matches any output.
  struct Case {
    const char* what;
    std::string text;
    int32_t rc;
    std::string printed;
  } cases[] = {
      {"dictionary below N + 3", "ngram 1=53\n\\1-grams:\n-1 cat\n\\end\\\n", -1,
       std::string(who()) + " The dict word number(55) < lm file UniNum(56)!"},
      {"six bigrams for five", "ngram 1=2\nngram 2=5\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n-1 cat dog\n-1 cat cat\n"
       "-1 dog cat\n-1 dog dog\n-1 <s> cat\n-1 <s> dog\n\\end\\\n", -1,
       "LmMode::ParseBiGram 2-gram number is wrong(content:6 != head:5)"},
      {"trigram with a backoff weight", "ngram 1=2\nngram 2=1\nngram 3=1\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n"
       "-1 cat dog\n\\3-grams:\n-1 cat dog cat -0.5\n\\end\\\n", -1, std::string(who()) + " ParseTriGram failed! ERR[0xffffffff]"},
      {"no count line", "\\data\\\n\\1-grams:\n-1 cat\n\\end\\\n", -1, ""},
      {"count of three pieces", "ngram 1=2=3\n\\1-grams:\n", -1, "LmMode::ParseHeader format is wrong - ngram 1=2=3"},
      {"count past the arrays", "ngram 1=2147483645\n\\1-grams:\n", -1, "format is wrong - ngram 1=2147483645"},
      {"negative count", "ngram 2=-1\n\\1-grams:\n", -1, "format is wrong - ngram 2=-1"},
      {"unknown unigram word", "ngram 1=1\n\\1-grams:\n-1 zzz\n\\end\\\n", -1, "LmMode::ParseUniGram word(zzz) id is invalid!"},
      {"unigram of four tokens", "ngram 1=1\n\\1-grams:\n-1 cat 0 0\n\\end\\\n", -1,
       "LmMode::ParseUniGram the item format is wrong - -1 cat 0 0"},
      {"unknown second word", "ngram 1=1\nngram 2=1\n\\1-grams:\n-1 cat\n\\2-grams:\n-1 cat zzz\n\\end\\\n", -1,
       "LmMode::ParseBiGram word2(zzz) id is invalid!"},
      {"unknown history", "ngram 1=1\nngram 2=1\n\\1-grams:\n-1 cat\n\\2-grams:\n-1 zzz cat\n\\end\\\n", -1,
       "LmMode::ParseBiGram word(zzz) id is invalid!"},
      {"trigram without its bigram", "ngram 1=2\nngram 2=1\nngram 3=1\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n"
       "-1 cat dog\n\\3-grams:\n-1 dog cat dog\n\\end\\\n", -1, "LmMode::ParseTriGram Cannot find w2 in the tri_w2_list!"},
      {"trigram count", "ngram 1=2\nngram 2=1\nngram 3=2\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n"
       "-1 cat dog\n\\3-grams:\n-1 cat dog cat\n\\end\\\n", -1, "The tri-number is wrong!(content:1 != head:2)"},
      {"unknown third word", "ngram 1=2\nngram 2=1\nngram 3=1\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n"
       "-1 cat dog\n\\3-grams:\n-1 cat dog zzz\n\\end\\\n", -1, "LmMode::ParseTriGram word3(zzz) id is invalid!"},
  };
  for (const Case& c : cases) {
    // A new model for each row, so that the size call below cannot be answered by tables from an
    // earlier load.
    LmMode lm;
    std::string printed;
    EXPECT_EQ(load(lm, c.text, &printed), c.rc) << c.what;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.what << "\n" << printed;
    int32_t size = 0;
    EXPECT_EQ(lm.GetMemorySize(&size), -1) << c.what;  // nothing to write after a failed read
  }
}

TEST_P(LmModeText, SectionsThatRunOut) {
  LmMode lm;
  // Without "\end\" a file is read to its end; a memory text runs out before the next section.
  for (const char* text : {"ngram 1=1\n\\1-grams:\n-1 cat\n",
                           "ngram 1=2\nngram 2=1\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n-1 cat dog\n"}) {
    // The two texts are of order 1 and 2 and stop inside their last section. The file reader takes
    // the end of the file as the end of that section, the memory reader returns 1026.
    EXPECT_EQ(load(lm, text), from_file() ? 0 : 1026) << text;
  }
  // An order-3 text without "\end\" is read to its end from both.
  EXPECT_EQ(load(lm, "ngram 1=2\nngram 2=1\nngram 3=1\n\\1-grams:\n-1 cat\n-1 dog\n\\2-grams:\n-1 cat dog\n"
                     "\\3-grams:\n-1 cat dog cat\n"),
            0);
  // No "\1-grams:" line: the file says so; the memory text has run out already.
  std::string printed;
  EXPECT_EQ(load(lm, "ngram 1=1\n-1 cat\n", &printed), from_file() ? -1 : 1026);
  if (from_file()) EXPECT_NE(printed.find("Cannot find \"\\1-grams:\" string"), std::string::npos);
  EXPECT_EQ(load(lm, "ngram 1=0x2\n\\1-grams:\n-1 cat\n-1 dog\n\\end\\\n"), 0);  // automatic base
  // "0x2" is read as hexadecimal 2, and 2 + 3 gives 5.
  EXPECT_EQ(lm.info().uni_num, 5);
}

TEST_P(LmModeText, HistoryWordsOfTheBuiltInIds) {
  // After a blob load the dictionary knows "sil" (1) and "-sp-" (2): as history words they have
  // no bigram range and are refused.
  int32_t size = 0;
  ASSERT_EQ(dict_->GetMemorySize(0, &size), 0);
  std::vector<uint8_t> b(size);
  ASSERT_EQ(dict_->SaveToMemory(b.data(), size, 0), 0);
  // A separate dictionary, so that the shared one stays without these names for the other tests.
  LmDict d(&model_->phones);
  ASSERT_EQ(d.LoadFromMemory(b.data(), size), 0);
  LmMode lm;
  std::string printed;
  // bi_start is 0 up to and including entry 3, the one of "<s>", so the ids 0 to 2 have empty
  // ranges. "sil" with id 1 therefore cannot be a history, although its unigram line is accepted.
  EXPECT_EQ(load(lm, "ngram 1=2\nngram 2=1\n\\1-grams:\n-1 cat\n-1 sil\n\\2-grams:\n-1 sil cat\n\\end\\\n", &printed, &d),
            -1);
  EXPECT_NE(printed.find("LmMode::ParseBiGram word(sil) id is invalid!"), std::string::npos);
  // The bigram "cat sil" is valid here, so the reading gets as far as the trigram and fails on its
  // first word.
  EXPECT_EQ(load(lm, "ngram 1=2\nngram 2=1\nngram 3=1\n\\1-grams:\n-1 cat\n-1 sil\n\\2-grams:\n-1 cat sil\n"
                     "\\3-grams:\n-1 -sp- sil cat\n\\end\\\n",
                 &printed, &d),
            -1);
  EXPECT_NE(printed.find("LmMode::ParseTriGram word1(-sp-) id is invalid!"), std::string::npos);
  // As second words they are ordinary.
  EXPECT_EQ(load(lm, "ngram 1=2\nngram 2=1\n\\1-grams:\n-1 cat\n-1 sil\n\\2-grams:\n-1 cat sil\n\\end\\\n", nullptr, &d),
            0);
}

TEST_P(LmModeText, LongSuccessorListsAreSorted) {
  // Twelve bigrams of "the" and twelve trigrams of "the cat", in descending word order.
  const char* words[] = {"you", "yes", "with", "we", "usual", "to", "thing", "the", "sing", "she", "read", "one"};
  std::string text = "ngram 1=14\nngram 2=13\nngram 3=12\n\\1-grams:\n-1 the\n-1 cat\n";
  for (const char* w : words) text += std::string("-1 ") + w + "\n";
  text += "\\2-grams:\n-0.5 the cat\n";
  // The score is the negative place in the list, which ties it to its word: "you" gets -1, stored
  // as -256, and "thing" -7, stored as -1792. From -8 on, -2048 and below are clamped to -2032.
  for (int i = 0; i < 12; ++i) text += "-" + std::to_string(i + 1) + " the " + words[i] + "\n";
  text += "\\3-grams:\n";
  for (int i = 0; i < 12; ++i) text += "-" + std::to_string(i + 1) + " the cat " + words[i] + "\n";
  text += "\\end\\\n";
  LmMode lm;
  ASSERT_EQ(load(lm, text), 0);
  const trvd::LmInfo& in = lm.info();
  const int32_t b = in.bi_start[id("the")], e = in.bi_start[id("the") + 1];
  // Twelve words from the list and "cat".
  ASSERT_EQ(e - b, 13);
  for (int32_t k = b + 1; k < e; ++k) EXPECT_LT(in.bi_w2[k - 1], in.bi_w2[k]);
  for (int32_t k = b; k < e; ++k) {
    // Each probability moved with its word.
    for (int i = 0; i < 12; ++i) {
      if (in.bi_w2[k] == id(words[i])) EXPECT_EQ(in.bi_prob[k], trvd::q_score(-(i + 1)));
    }
  }
  // The loop has no upper bound of its own; it ends because "the cat" was loaded and so lies in
  // this range.
  int32_t cat = b;
  while (in.bi_w2[cat] != id("cat")) ++cat;
  ASSERT_EQ(in.tri_start[cat + 1] - in.tri_start[cat], 12);
  for (int32_t k = in.tri_start[cat] + 1; k < in.tri_start[cat + 1]; ++k) EXPECT_LT(in.tri_w3[k - 1], in.tri_w3[k]);
  for (int32_t k = in.tri_start[cat]; k < in.tri_start[cat + 1]; ++k) {
    for (int i = 0; i < 12; ++i) {
      if (in.tri_w3[k] == id(words[i])) EXPECT_EQ(in.tri_prob[k], trvd::q_score(-(i + 1)));
    }
  }
}

TEST(LmMode, ScoreEncoding) {
  struct Case {
    double x;
    int32_t q;
  } cases[] = {{0, 0}, {-1.5, -384}, {0.001, 0}, {0.002, 1}, {-0.002, -1}, {-99, -2032}, {7.94, 2032},
               {-7.93, -2030}, {1e300, 2032}, {-1e300, -2032}};
  for (const Case& c : cases) EXPECT_EQ(trvd::q_score(c.x), c.q) << c.x;
  EXPECT_EQ(trvd::dq_score(trvd::NO_SCORE), -1e10);
  // Both limits decode to -1e10 like a missing score, so a clamped value does not come back as
  // about 7.94 or -7.94.
  EXPECT_EQ(trvd::dq_score(2032), -1e10);
  EXPECT_EQ(trvd::dq_score(-2032), -1e10);
  EXPECT_EQ(trvd::dq_score(-384), -1.5);
}

TEST(LmMode, ArgumentsAndBuffers) {
  LmMode lm;
  AcFixture model(trellis_fixture::cmu_desc());
  // No words are loaded into this dictionary; the calls below fail before any word is looked up.
  LmDict d(&model.phones);
  CaptureStdout();
  EXPECT_EQ(lm.LoadFromTextFile(nullptr, &d), 515);
  EXPECT_EQ(lm.LoadFromTextFile("/x", nullptr), 515);
  EXPECT_EQ(lm.LoadFromTextContent(nullptr, &d), 515);
  // Line ends and blanks alone count as no content, and this is told apart from a null text by the
  // code 3.
  EXPECT_EQ(lm.LoadFromTextContent("\r\n \n", &d), 3);
  EXPECT_EQ(lm.LoadFromTextFile("/nonexistent/lm.arpa", &d), 769);
  const std::string printed = GetCapturedStdout();
  EXPECT_NE(printed.find("LmMode::LoadFromTextFile dict is NULL!"), std::string::npos);
  EXPECT_NE(printed.find("LmMode::LoadFromTextContent pcText or dict is NULL!"), std::string::npos);
  EXPECT_NE(printed.find("LmMode::LoadFromTextContent text content is empty!"), std::string::npos);
  EXPECT_NE(printed.find("LmMode::LoadFromTextFile Cannot open file \"/nonexistent/lm.arpa\""), std::string::npos);
  int32_t size = 0;
  EXPECT_EQ(lm.GetMemorySize(&size), -1);  // empty
  uint8_t buf[16];
  EXPECT_EQ(lm.SaveToMemory(buf, 16), -1);
  // The null buffer is reported although the model is empty too, so the argument check comes
  // before the one for tables.
  EXPECT_EQ(lm.SaveToMemory(nullptr, 16), 515);
}

TEST(LmModeBlob, DamagedBlobsAreRefused) {
  AcFixture model(trellis_fixture::cmu_desc());
  LmDict d(&model.phones);
  testutil::ScratchDir dir("/tmp/lmblob_XXXXXX");
  testutil::WriteText(dir / "d.txt", trellis_fixture::dict50());
  ASSERT_EQ(d.LoadFromTextFile((dir / "d.txt").c_str()), 0);
  LmMode lm;
  ASSERT_EQ(lm.LoadFromTextContent(trellis_fixture::trigram_arpa().c_str(), &d), 0);
  const std::vector<uint8_t> good = lm_blob(lm);
  const int32_t W = d.word_count();
  const int32_t B = lm.info().bi_num;
  // Word positions of the arrays.
  const std::size_t bi_num_at = 2 + 2 * W, bi_start_at = bi_num_at + 1, bi_w2_at = bi_start_at + W + 1;
  const std::size_t tri_num_at = bi_w2_at + 3 * B, tri_start_at = tri_num_at + 1, tri_w3_at = tri_start_at + B + 1;
  auto set = [](std::vector<uint8_t>& b, std::size_t word, int32_t v) { trvd::wr(b.data(), word, v); };
  // Counts that are negative or do not fit the byte length give 3; a wrong type or wrong array
  // contents give -1. "one word more" inserts before the last int32, so the closing word count
  // stays in place and only the length is off. A bigram count of 1 << 28 would need 3 * 2^30 bytes
  // for the bigram arrays alone, more than an int32 holds.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t rc;
  } cases[] = {
      {"type 0", [&](auto& b) { set(b, 0, 0); }, -1},
      {"type 4", [&](auto& b) { set(b, 0, 4); }, -1},
      {"one word more", [&](auto& b) { b.insert(b.end() - 4, 4, 0); }, 3},
      {"cut", [&](auto& b) { b.resize(b.size() - 2); }, 3},
      {"word count changed", [&](auto& b) { set(b, b.size() / 4 - 1, W - 1); }, 3},
      {"word count -1", [&](auto& b) { set(b, b.size() / 4 - 1, -1); }, 3},
      {"bigram count -1", [&](auto& b) { set(b, bi_num_at, -1); }, 3},
      {"bigram count large", [&](auto& b) { set(b, bi_num_at, 1 << 28); }, 3},
      {"unigram count -1", [&](auto& b) { set(b, 1, -1); }, 3},
      {"unigram count above W", [&](auto& b) { set(b, 1, W + 1); }, -1},
      {"bi_start falls", [&](auto& b) { set(b, bi_start_at + 5, B); }, -1},
      {"bi_start ends below bi_num", [&](auto& b) { set(b, bi_start_at + W, B - 1); }, -1},
      {"second word W", [&](auto& b) { set(b, bi_w2_at, W); }, -1},
      {"tri_start past tri_num", [&](auto& b) { set(b, tri_start_at + 1, 99); }, -1},
      {"third word -1", [&](auto& b) { set(b, tri_w3_at, -1); }, -1},
  };
  // The target holds a good model before the first damaged blob comes, so a load that replaced
  // tables before its checks were done would show in the compare.
  LmMode target;
  ASSERT_EQ(target.LoadFromMemory(good.data(), static_cast<int32_t>(good.size())), 0);
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    CaptureStdout();
    EXPECT_EQ(target.LoadFromMemory(b.data(), static_cast<int32_t>(b.size())), c.rc) << c.what;
    GetCapturedStdout();
    EXPECT_EQ(lm_blob(target), good) << c.what;  // the loaded model stays
  }
  EXPECT_EQ(target.LoadFromMemory(nullptr, 8), 515);
  // Four bytes hold the type alone, so the blob ends before its unigram count.
  EXPECT_EQ(target.LoadFromMemory(good.data(), 4), 3);
  // One byte too few is enough for a refusal; the model is not cut to fit.
  std::vector<uint8_t> small(good.size() - 1);
  EXPECT_EQ(target.SaveToMemory(small.data(), static_cast<int32_t>(small.size())), 516);
}

}  // namespace
}  // namespace trellisres
