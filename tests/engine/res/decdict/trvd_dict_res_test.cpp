#include "engine/res/decdict/trvd_dict_res.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/engine/res/decdict/testutil/decdict_fixture.h"

namespace trvd_dict_res_test {

using namespace decdict_test;

constexpr int k_fail_code = static_cast<int>(0x80000000u);

// The word count (header word 0) of a saved file's blob, and the name pool offset of a word.
void set_blob_word(bytes& file, int k, std::int32_t v) { trvd::wr<std::int32_t>(file.data() + 1024, static_cast<std::size_t>(k), v); }
std::int32_t blob_word(const bytes& file, int k) { return trvd::rd<std::int32_t>(file.data() + 1024, static_cast<std::size_t>(k)); }

// The word table alone: names found by id and ids by name past the table's growth, the unnamed
// first word never found, a taken name refused without an id.
TEST(TrvdDictWords, NamesAndIdsThroughGrowth) {
  sres::trvd_dict_words t;
  t.add_unnamed("NULL", -1);
  EXPECT_TRUE(t.add("sil", -1));
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(t.add("w" + std::to_string(i), i % 7)) << i;
  EXPECT_FALSE(t.add("w17", 1));
  EXPECT_FALSE(t.add("sil", 1));
  ASSERT_EQ(t.size(), 3002u);
  EXPECT_EQ(t.find("NULL"), -1);
  EXPECT_EQ(t.find("sil"), 1);
  EXPECT_EQ(t.find(""), -1);
  EXPECT_EQ(t.find("w"), -1);
  for (int i = 0; i < 3000; i += 37) {
    const std::string name = "w" + std::to_string(i);
    ASSERT_EQ(t.find(name), i + 2) << name;
    EXPECT_STREQ(t.word(static_cast<std::size_t>(i + 2)), name.c_str());
    EXPECT_EQ(t.phones[static_cast<std::size_t>(i + 2)], i % 7);
  }
  EXPECT_STREQ(t.word(0), "NULL");
}

TEST(TrvdDictRes, SavedDictionaryLoadsWithFixedWordsAndHead) {
  saved_dict s;
  ASSERT_TRUE(s.ok()) << s.rc_dict << " " << s.rc_lex;
  sres::trvd_dict_res d(lib());
  ASSERT_EQ(d.LoadFromBinaryFile(s.bin().c_str(), true), 0);
  EXPECT_TRUE(d.data_loaded());
  EXPECT_STREQ(d.language_name(), "English");
  EXPECT_STREQ(d.language_code(), "en");
  EXPECT_EQ(d.head()->data_size(), static_cast<std::int32_t>(read_bytes(s.bin()).size()));
  // 50 words (two with two readings) after the five fixed ones.
  EXPECT_EQ(d.word_count(), 5 + 50);
  struct {
    const char* word;
    int id, phones;
  } cases[] = {{"sil", 1, -1}, {"sp", 2, -1}, {"<s>", 3, -1}, {"</s>", 4, -1}, {"a", 5, 1}, {"about", 6, 4},
               {"usual", -2, 6}, {"zebra", -1, -1}, {nullptr, -1, -1}};
  for (const auto& c : cases) {
    const int id = d.word_to_id(c.word);
    if (c.id != -2) EXPECT_EQ(id, c.id) << (c.word ? c.word : "null");
    if (c.word && c.id != -1) EXPECT_STREQ(d.id_to_word(id), c.word);
    if (c.id == -2 || c.id >= 5) EXPECT_EQ(d.word_phone_count(c.word), c.phones) << c.word;
  }
  EXPECT_EQ(d.word_phone_count("<s>"), -1);
  EXPECT_STREQ(d.id_to_word(0), "NULL");
  EXPECT_STREQ(d.id_to_word(-1), "ERROR");
  EXPECT_STREQ(d.id_to_word(d.word_count()), "ERROR");
  EXPECT_EQ(d.word_at(d.word_count()), nullptr);
  // Syllables need the HMM set's phone names.
  EXPECT_EQ(d.unit_count("usual"), 0);
  d.set_hmm_res(&hmm());
  EXPECT_EQ(d.unit_count("usual"), 3);
  EXPECT_EQ(d.unit_count("apple"), 2);
  EXPECT_EQ(d.unit_count("zebra"), 0);
}

TEST(TrvdDictRes, RoundTripThroughCloneNewWordsAndRecord) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  int rc = -1;
  working w(s, &rc);
  ASSERT_EQ(rc, 0);
  auto& copy = w.dict;
  ASSERT_NE(copy->handle(), nullptr);
  const int before = copy->word_count();
  bool is_new = false;
  ASSERT_EQ(copy->add_new_words("zebra", {"Z IY B R AH"}, &is_new, false), 0);
  EXPECT_TRUE(is_new);
  ASSERT_EQ(copy->add_new_words("garage", {"G ER AA ZH", "G ER AA JH"}, &is_new, true), 0);
  EXPECT_EQ(copy->word_to_id("zebra"), before);
  EXPECT_EQ(copy->word_to_id("garage"), before + 1);
  EXPECT_EQ(copy->unit_count("garage"), 2);
  EXPECT_EQ(copy->word_phone_count("zebra"), -1);  // words added later have no phone count

  alignas(16) static trvd_inst record;
  std::memset(&record, 0, sizeof record);
  ASSERT_EQ(copy->assign_to(&record), 0);
  ASSERT_NE(copy->dynamic_data(), nullptr);
  EXPECT_EQ(record.m_nWordNum, before + 2);
  EXPECT_EQ(record_word(record, before), "zebra");
  EXPECT_EQ(record_word(record, before + 1), "garage");

  // A second resource loaded from the same file answers the same ids for the same additions.
  working w2(s, &rc);
  ASSERT_EQ(rc, 0);
  auto& other = w2.dict;
  ASSERT_EQ(other->add_new_words("zebra", {"Z IY B R AH"}, &is_new, true), 0);
  EXPECT_EQ(other->word_to_id("zebra"), copy->word_to_id("zebra"));
  EXPECT_EQ(other->word_to_id("usual"), copy->word_to_id("usual"));

  // reload drops the words appended to the instance.
  ASSERT_EQ(copy->reload_instance(), 0);
  EXPECT_EQ(copy->word_to_id("zebra"), -1);
  EXPECT_EQ(copy->word_count(), before);
}

// Every instance's working copies come from one shared dictionary: a copy given its own model
// (an instance's, maybe a user's adapted one) keeps it and leaves the shared one's alone, copies
// answer the shared words alike, and words appended to one copy reach neither the source nor
// another copy (the blob's word tables are shared between them, the appended ones are not).
TEST(TrvdDictRes, CopiesOfOneSourceKeepTheirOwnModelAndWords) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  sres::trvd_dict_res source(lib());
  ASSERT_EQ(source.LoadFromBinaryFile(s.bin().c_str(), true), 0);
  source.set_hmm_res(&hmm());
  sres::trvd_lexnet_res source_lex(lib());
  ASSERT_EQ(source_lex.LoadFromBinaryFile(s.lex_bin().c_str(), true), 0);
  sres::hmm_res own;
  ASSERT_EQ(acoustic_test::load_image(own, acoustic_test::form3_file(trellis_fixture::cmu_desc())), 0);
  sres::trvd_dict_res first(lib()), second(lib());
  sres::trvd_lexnet_res first_lex(lib()), second_lex(lib());
  first.set_hmm_res(&own);
  ASSERT_EQ(first.clone_from(&source), 0);
  ASSERT_EQ(second.clone_from(&source), 0);
  // The trees take the words appended through their dictionaries.
  ASSERT_EQ(first_lex.clone_from(&source_lex, &first), 0);
  ASSERT_EQ(second_lex.clone_from(&source_lex, &second), 0);
  EXPECT_EQ(first.hmm(), &own);
  EXPECT_EQ(second.hmm(), &hmm());  // no model of its own: the source's
  EXPECT_EQ(source.hmm(), &hmm());
  bool is_new = false;
  ASSERT_EQ(first.add_new_words("zebra", {"Z IY B R AH"}, &is_new, true), 0);
  ASSERT_TRUE(is_new);
  const int base = source.word_count();
  EXPECT_EQ(first.word_count(), base + 1);
  EXPECT_EQ(first.word_to_id("zebra"), base);
  EXPECT_STREQ(first.word_at(base), "zebra");
  for (sres::trvd_dict_res* d : {&source, &second}) {
    EXPECT_EQ(d->word_count(), base);
    EXPECT_EQ(d->word_to_id("zebra"), -1);
    EXPECT_EQ(d->word_at(base), nullptr);
  }
  // The second copy appends its own word under the same id.
  ASSERT_EQ(second.add_new_words("garage", {"G ER AA ZH"}, &is_new, true), 0);
  EXPECT_EQ(second.word_to_id("garage"), base);
  EXPECT_EQ(first.word_to_id("garage"), -1);
  for (const char* w : {"a", "usual", "sil", "</s>"}) {
    EXPECT_EQ(first.word_to_id(w), source.word_to_id(w)) << w;
    EXPECT_EQ(second.word_phone_count(w), source.word_phone_count(w)) << w;
  }
  // A copy of a copy has the blob's words only.
  sres::trvd_dict_res third(lib());
  ASSERT_EQ(third.clone_from(&first), 0);
  EXPECT_EQ(third.word_count(), base);
  EXPECT_EQ(third.hmm(), &own);
}

TEST(TrvdDictRes, NewWordLimitsAndKnownWords) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  int rc = -1;
  working w(s, &rc);
  ASSERT_EQ(rc, 0);
  auto& copy = w.dict;
  const int before = copy->word_count();
  bool is_new = true;
  // A known word is not added again and takes no id.
  ASSERT_EQ(copy->add_new_words("cat", {"K AE T"}, &is_new, false), 0);
  EXPECT_FALSE(is_new);
  EXPECT_EQ(copy->word_count(), before);
  // 768 characters are refused before anything is appended; 767 reach Trellisres.
  std::string long_pron;
  while (long_pron.size() < 768) long_pron += "AH ";
  long_pron.resize(768);
  EXPECT_EQ(copy->add_new_words("long", {"K AE T", long_pron}, &is_new, false), 28682);
  EXPECT_EQ(copy->word_count(), before);
  long_pron.resize(767);
  if (long_pron.back() == ' ') long_pron.back() = 'T';
  EXPECT_EQ(copy->add_new_words("long", {long_pron}, &is_new, true), 0);
  EXPECT_TRUE(is_new);
  EXPECT_EQ(copy->word_to_id("long"), before);
}

TEST(TrvdDictRes, BlobWithFewWordsOrDuplicateNames) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  bytes file = read_bytes(s.bin());
  // Five words or fewer: only the fixed five.
  bytes five = file;
  set_blob_word(five, trvd::DH_WORD_COUNT, 5);
  write_bytes(s.dir.file("five.bin"), five);
  sres::trvd_dict_res d5(lib());
  ASSERT_EQ(d5.LoadFromBinaryFile(s.dir.file("five.bin").c_str(), true), 0);
  EXPECT_EQ(d5.word_count(), 5);
  EXPECT_EQ(d5.word_to_id("a"), -1);

  // The word "all" renamed "sil", a name of the fixed words.
  bytes dup = file;
  sres::trvd_dict_res plain(lib());
  ASSERT_EQ(plain.LoadFromBinaryFile(s.bin().c_str(), true), 0);
  const std::int32_t words_at = blob_word(dup, trvd::DH_WORD_OFF), pool_at = blob_word(dup, trvd::DH_NAME_OFF);
  auto info = trvd::rd<trvd::WordInfo>(dup.data() + 1024 + words_at, static_cast<std::size_t>(plain.word_to_id("all")));
  ASSERT_EQ(info.name_len, 3);
  std::memcpy(dup.data() + 1024 + pool_at + info.name_offset, "sil", 3);
  write_bytes(s.dir.file("dup.bin"), dup);
  sres::trvd_dict_res loaded(lib());
  EXPECT_EQ(loaded.LoadFromBinaryFile(s.dir.file("dup.bin").c_str(), true), 0);
  loaded.set_hmm_res(&hmm());
  sres::trvd_dict_res copy(lib());
  // Trellisres refuses the blob itself (1281) before the resource's own duplicate check (1299).
  EXPECT_EQ(copy.clone_from(&loaded), 1281);
  EXPECT_EQ(copy.handle(), nullptr);
}

TEST(TrvdDictRes, DamagedOrMissingFilesKeepTheLoadedDictionary) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  sres::trvd_dict_res d(lib());
  ASSERT_EQ(d.LoadFromBinaryFile(s.bin().c_str(), true), 0);
  const int words = d.word_count();
  const bytes file = read_bytes(s.bin());
  struct {
    const char* name;
    int k;         // blob head word to change, -1: cut the file
    std::int32_t v;
    int expect;
  } cases[] = {
      {"empty", -1, 0, k_fail_code},
      {"head only", -1, 1024, 1290},
      {"cut in half", -1, static_cast<std::int32_t>(file.size() / 2), 1290},
      {"word count past the records", trvd::DH_WORD_COUNT, 1 << 20, 1290},
      {"negative name pool size", trvd::DH_NAME_SIZE, -5, 1290},
      {"phone ids past the file", trvd::DH_PHONE_ID_COUNT, 1 << 28, 1290},
      {"word records outside", trvd::DH_WORD_OFF, static_cast<std::int32_t>(file.size()), 1290},
  };
  for (const auto& c : cases) {
    bytes b = file;
    if (c.k < 0) b.resize(static_cast<std::size_t>(c.v));
    else set_blob_word(b, c.k, c.v);
    write_bytes(s.dir.file("bad.bin"), b);
    EXPECT_EQ(d.LoadFromBinaryFile(s.dir.file("bad.bin").c_str(), true), c.expect) << c.name;
    EXPECT_EQ(d.word_count(), words) << c.name;
    EXPECT_EQ(d.word_to_id("usual"), 50) << c.name;
  }
  EXPECT_EQ(d.LoadFromBinaryFile(s.dir.file("none.bin").c_str(), true), 770);
}

// Where a saved file's word records, pronunciation records and names are.
struct dict_layout {
  std::size_t words, prns, pool;
  explicit dict_layout(const bytes& file)
      : words(1024 + static_cast<std::size_t>(blob_word(file, trvd::DH_WORD_OFF))),
        prns(1024 + static_cast<std::size_t>(blob_word(file, trvd::DH_PRN_OFF))),
        pool(1024 + static_cast<std::size_t>(blob_word(file, trvd::DH_NAME_OFF))) {}
  trvd::WordInfo word(const bytes& b, int id) const { return trvd::rd<trvd::WordInfo>(b.data() + words, static_cast<std::size_t>(id)); }
  void set_word(bytes& b, int id, const trvd::WordInfo& w) const { trvd::wr(b.data() + words, static_cast<std::size_t>(id), w); }
};

// A word index out of order (the records of two words swapped, a pronunciation given to another
// word, a word without pronunciations) or a name with a NUL inside would answer look-ups with
// another word's entry: such a file is refused and the loaded dictionary kept.
TEST(TrvdDictRes, WordIndexOutOfOrderIsRefused) {
  saved_dict s;
  ASSERT_TRUE(s.ok());
  sres::trvd_dict_res d(lib());
  ASSERT_EQ(d.LoadFromBinaryFile(s.bin().c_str(), true), 0);
  const int words = d.word_count();
  const int about = d.word_to_id("about"), usual = d.word_to_id("usual");
  const bytes file = read_bytes(s.bin());
  const dict_layout at(file);
  struct {
    const char* name;
    void (*damage)(bytes&, const dict_layout&, int about, int usual);
  } cases[] = {
      {"two words' records swapped",
       [](bytes& b, const dict_layout& at, int a, int u) {
         const trvd::WordInfo x = at.word(b, a), y = at.word(b, u);
         at.set_word(b, a, y);
         at.set_word(b, u, x);
       }},
      {"a pronunciation of another word",
       [](bytes& b, const dict_layout& at, int a, int u) {
         const std::size_t k = static_cast<std::size_t>(at.word(b, a).first_prn + trvd::RESERVED_WORDS);
         auto p = trvd::rd<trvd::WordPrnInfo>(b.data() + at.prns, k);
         p.word_id = u;
         trvd::wr(b.data() + at.prns, k, p);
       }},
      {"a word without pronunciations",
       [](bytes& b, const dict_layout& at, int a, int) {
         trvd::WordInfo w = at.word(b, a);
         w.prn_count = 0;
         at.set_word(b, a, w);
       }},
      {"a NUL inside a name",
       [](bytes& b, const dict_layout& at, int a, int) {
         b[at.pool + static_cast<std::size_t>(at.word(b, a).name_offset) + 1] = '\0';
       }},
  };
  for (const auto& c : cases) {
    bytes b = file;
    c.damage(b, at, about, usual);
    write_bytes(s.dir.file("bad.bin"), b);
    EXPECT_EQ(d.LoadFromBinaryFile(s.dir.file("bad.bin").c_str(), true), 1290) << c.name;
    EXPECT_EQ(d.word_count(), words) << c.name;
    EXPECT_EQ(d.word_to_id("about"), about) << c.name;
    EXPECT_EQ(d.word_phone_count("about"), 4) << c.name;
    sres::trvd_dict_res fresh(lib());
    EXPECT_EQ(fresh.LoadFromBinaryFile(s.dir.file("bad.bin").c_str(), true), 1290) << c.name;
    EXPECT_EQ(fresh.word_count(), 0) << c.name;
  }
}

}  // namespace trvd_dict_res_test

namespace trvd_dict_res_test {

// A binary file names and types the resource that loads it through the framework, also when the
// text form it was saved from had neither: the plug-in's foundries find it again by them.
TEST(TrvdDictRes, SavedHeadsNameAndTypeTheirResources) {
  sres::test::temp_folder dir;
  sres::test::write_file(dir.file("d.txt"), trellis_fixture::dict50());
  sres::test::write_file(dir.file("d.res"), "Norvane Resource File\n[head]\ndict_name = " + dir.file("d.txt") + "\n[data]\n");
  sres::trvd_dict_res text(lib());
  sres::trvd_lexnet_res text_lex(lib());
  text.set_hmm_res(&hmm());
  ASSERT_EQ(text.LoadFromTextFile(dir.file("d.res").c_str(), true), 0);
  ASSERT_EQ(text.SaveToBinaryFile(dir.file("d.bin").c_str(), true, false), 0);
  text_lex.set_dict_res(&text);
  ASSERT_EQ(text_lex.SaveToBinaryFile(dir.file("l.bin").c_str(), true, false), 0);
  struct {
    sres::SRes_Resource* res;
    const char* file;
    const char* name;
    int type;
  } cases[] = {{new sres::trvd_dict_res(lib()), "d.bin", "trvd_dict", 22},
               {new sres::trvd_lexnet_res(lib()), "l.bin", "trvd_lexnet", 23}};
  for (const auto& c : cases) {
    sres::sr_res_cfg cfg;
    cfg.set_file(dir.file(c.file).c_str());
    cfg.set_mode(sres::res_mode_binary);
    EXPECT_EQ(c.res->load(&cfg), 0) << c.file;
    EXPECT_STREQ(c.res->name(), c.name);
    EXPECT_EQ(c.res->type(), c.type);
    delete c.res;
  }
}

}  // namespace trvd_dict_res_test
