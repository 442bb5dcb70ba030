/*
 * Checks the lexical tree resource from three sides: which error code each unready state gives,
 * how added words travel to the dictionary, and what the tree's bytes look like afterwards. A
 * recording dictionary takes the place of a real one where the calls themselves matter; the other
 * tests use dictionaries and trees saved to disk by the fixture. The bytes from lex_data() are the
 * measure of equality: a tree grown word by word must match one built in one go, and a refused
 * load must leave them unchanged.
 */
#include "engine/res/decdict/trvd_lexnet_res.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/res/decdict/testutil/decdict_fixture.h"

namespace trvd_lexnet_res_test {

using namespace decdict_test;

// A dictionary that records what the tree asks of it; add_new_words of `fail_word` fails.
class recording_dict : public sres::trvd_dict_res {
 public:
  recording_dict() : trvd_dict_res(decdict_test::lib()) {}
  struct call {
    std::string word;
    std::vector<std::string> prons;
    bool last;
  };
  std::vector<call> calls;
  std::string fail_word;
  // The address is an opaque non-null value; no ResInst lies behind it, so nothing may read
  // through the handle.
  ResInst* handle() override { return reinterpret_cast<ResInst*>(this); }
  int add_new_words(const char* word, const std::vector<std::string>& prons, bool* is_new, bool last) override {
    // The call is recorded before the result is chosen, so the failing word is in the list too.
    calls.push_back({word, prons, last});
    if (is_new) *is_new = true;
    return fail_word == word ? 1281 : 0;
  }
};

TEST(TrvdLexnetRes, CallsBeforeADictionaryAreRefused) {
  sres::trvd_lexnet_res lex(lib());
  EXPECT_EQ(lex.set_hmm_res(nullptr), 1281);
  EXPECT_EQ(lex.set_hmm_res(&hmm()), 0);
  sres::test::temp_folder dir;
  EXPECT_EQ(lex.SaveToBinaryFile(dir.file("l.bin").c_str(), true, false), 1281);
  EXPECT_EQ(lex.update(), 1281);
  EXPECT_EQ(lex.reload_instance(), 1281);
  EXPECT_EQ(lex.add_new_words({{"zebra", "Z IY B R AH"}}), 1281);
  sres::trvd_dict_res no_instance(lib());
  // The two clone_from calls differ in the source alone: a null source gives 517 even though the
  // dictionary has no instance, so the pointer check comes first.
  EXPECT_EQ(lex.clone_from(&lex, &no_instance), 1281);
  EXPECT_EQ(lex.clone_from(nullptr, &no_instance), 517);
  EXPECT_EQ(lex.assign_to(nullptr), 517);
  // This tree has no dictionary either, yet update gives 48 and not 1281: the lack of the library
  // is reported first.
  sres::trvd_lexnet_res bare(missing_lib());
  EXPECT_EQ(bare.update(), 48);
  EXPECT_EQ(bare.LoadFromTextFile(dir.file("l.res").c_str(), false), 48);
}

TEST(TrvdLexnetRes, NewWordsGoThroughTheDictionaryLastFlagOnTheLastWord) {
  sres::trvd_lexnet_res lex(lib());
  recording_dict dict;
  lex.set_dict_res(&dict);
  EXPECT_EQ(lex.add_new_words({}), 0);
  EXPECT_TRUE(dict.calls.empty());
  // The first text has four pieces between bars, two of them blank; the blank ones are dropped and
  // the others trimmed, which leaves two pronunciations.
  ASSERT_EQ(lex.add_new_words({{"one", " W AH N | | W AA N |"}, {"two", "T UW"}, {"three", "TH R IY"}}), 0);
  ASSERT_EQ(dict.calls.size(), 3u);
  EXPECT_EQ(dict.calls[0].prons, (std::vector<std::string>{"W AH N", "W AA N"}));
  EXPECT_FALSE(dict.calls[0].last);
  EXPECT_FALSE(dict.calls[1].last);
  EXPECT_TRUE(dict.calls[2].last);

  dict.calls.clear();
  dict.fail_word = "two";
  EXPECT_EQ(lex.add_new_words({{"one", "W AH N"}, {"two", "T UW"}, {"three", "TH R IY"}}), 1281);
  // The loop stops at the first failure: "one" has already been added, "two" is refused and
  // "three" is never passed on.
  ASSERT_EQ(dict.calls.size(), 2u);
  EXPECT_EQ(dict.calls[1].word, "two");
}

TEST(TrvdLexnetRes, PronunciationPieces) {
  struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {{"", {}},
               {"K AE T", {"K AE T"}},
               {"K AE T||K AA T|", {"K AE T", "K AA T"}},
               {" \tK AE T \r| \n |  D AO G", {"K AE T", "D AO G"}}};
  for (const auto& c : cases) EXPECT_EQ(sres::trvd_split_prons(c.text), c.pieces) << c.text;
}

TEST(TrvdLexnetRes, RecordTreeHasNewWordsAndEqualsTheTreeOfTheExtendedText) {
  saved_dict s;
  ASSERT_TRUE(s.ok()) << s.rc_dict << " " << s.rc_lex;
  sres::trvd_lexnet_res loaded(lib());
  ASSERT_EQ(loaded.LoadFromBinaryFile(s.lex_bin().c_str(), true), 0);
  EXPECT_STREQ(loaded.language_code(), "en");
  int rc = -1;
  working w(s, &rc);
  ASSERT_EQ(rc, 0);
  // Static storage is zero just once, so the memset gives the same start when the test is repeated
  // in one process.
  alignas(16) static trvd_inst before;
  std::memset(&before, 0, sizeof before);
  ASSERT_EQ(w.lex->assign_to(&before), 0);
  const std::int32_t nodes_before = before.m_nNodeNum;
  // The working copy starts out byte for byte as the saved tree, so later differences come from
  // the added words.
  EXPECT_EQ(w.lex->lex_data(), loaded.lex_data());

  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& nw : trellis_fixture::new_words()) {
    // Variants are joined with the bar that add_new_words splits on: "A" and "B" become "A|B",
    // with no leading bar.
    std::string joined;
    for (const char* p : nw.prns) joined += std::string(joined.empty() ? "" : "|") + p;
    pairs.emplace_back(nw.word, joined);
  }
  ASSERT_EQ(w.lex->add_new_words(pairs), 0);
  alignas(16) static trvd_inst after;
  std::memset(&after, 0, sizeof after);
  ASSERT_EQ(w.lex->assign_to(&after), 0);
  EXPECT_GT(after.m_nNodeNum, nodes_before);
  ASSERT_EQ(w.dict->assign_to(&after), 0);
  EXPECT_EQ(record_word(after, w.dict->word_to_id("garage")), "garage");

  // The tree Trellisres builds from the dictionary text with the new words appended.
  saved_dict extended(trellis_fixture::dict50() + trellis_fixture::new_words_text());
  ASSERT_TRUE(extended.ok());
  sres::trvd_lexnet_res fresh(lib());
  ASSERT_EQ(fresh.LoadFromBinaryFile(extended.lex_bin().c_str(), true), 0);
  // Adding words to a loaded tree must give the very bytes of a tree built with them from the
  // start, node order included.
  EXPECT_EQ(w.lex->lex_data(), fresh.lex_data());
  EXPECT_EQ(after.m_nNodeNum, trvd::rd<std::int32_t>(fresh.lex_data().data(), trvd::LH_NODE_COUNT));
}

TEST(TrvdLexnetRes, DamagedTreeFilesKeepTheLoadedTree) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  sres::trvd_lexnet_res lex(lib());
  ASSERT_EQ(lex.LoadFromBinaryFile(s.lex_bin().c_str(), true), 0);
  const bytes kept = lex.lex_data();
  const bytes file = read_bytes(s.lex_bin());
  // With k = -1, v is the new file length; otherwise k counts int32 values after the 1024-byte
  // head and v is written there. The "cut" case drops the last four bytes.
  struct {
    const char* name;
    int k;
    std::int32_t v;
    int expect;
  } cases[] = {{"empty", -1, 0, static_cast<int>(0x80000000u)},
               {"head only", -1, 1024, 1290},
               {"cut", -1, static_cast<std::int32_t>(file.size() - 4), 1290},
               {"node count", trvd::LH_NODE_COUNT, 1 << 26, 1290},
               {"negative arcs", trvd::LH_SIL_ARCS, -1, 1290},
               {"look-ahead offset", trvd::LH_LA_OFF, static_cast<std::int32_t>(file.size()), 1290}};
  for (const auto& c : cases) {
    // Each case damages a new copy of the file, while the same tree object is reused to show that
    // a refused load changes nothing.
    bytes b = file;
    if (c.k < 0) b.resize(static_cast<std::size_t>(c.v));
    else trvd::wr<std::int32_t>(b.data() + 1024, static_cast<std::size_t>(c.k), c.v);
    write_bytes(s.dir.file("bad.bin"), b);
    EXPECT_EQ(lex.LoadFromBinaryFile(s.dir.file("bad.bin").c_str(), true), c.expect) << c.name;
    EXPECT_EQ(lex.lex_data(), kept) << c.name;
  }
  EXPECT_EQ(lex.LoadFromBinaryFile(s.dir.file("none.bin").c_str(), true), 770);
}

}  // namespace trvd_lexnet_res_test
