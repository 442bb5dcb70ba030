// The Chinese recognition-paper maker: the amplitude of the item, recognised syllables and their
// keys, the paper written from the word alignment (matched, missing, inserted and substituted
// syllables, pauses and fillers, trailing units), serialise levels, the recognition tree sentence by
// sentence, and pause codes read through a form-3 set's names.
#include "engine/decode/rectree/tree_cn_common.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/datatrees/node_records.h"
#include "tests/engine/decode/rectree/testutil/cn_world.h"
#include "engine/res/acoustic/hmm_res.h"

namespace {

using cn_test::cn_world;
using cn_test::decoded_unit;
using cn_test::GUO;
using cn_test::HAO;
using cn_test::NI;
using cn_test::WO;
using cn_test::ZHONG;
using datatrees::mark_is_set;
constexpr int k_fail = static_cast<int>(0x80000000u);

// One sentence: ni3hao3 (a word of two syllables).
std::vector<cn_test::sentence_def> nihao() { return {{{{NI, "ni3"}, {HAO, "hao3"}}}}; }

DOMElement* syll_at(paper_info_mgr& t, int index) { return t.get_descendant(t.get_root(), index, "syll", 0); }
DOMElement* phone_of(paper_info_mgr& t, DOMElement* syll, int index) { return t.get_descendant(syll, index, "phone", 0); }

TEST(TreeCnCommon, ReadyTakesTheItemsAmplitudeList) {
  cn_world w(nihao());
  w.amplitude->assign(12, 100);
  EXPECT_EQ(w.ready(), 0);
  EXPECT_EQ(w.maker.amplitude(), w.amplitude);
  // A node without values leaves none (never the earlier item's); no node at all fails.
  cn_world bare(nihao(), 1, false);
  EXPECT_EQ(bare.ready(), 0);
  EXPECT_EQ(bare.maker.amplitude(), nullptr);
  bare.items.drop_node("NODE_WAV_AMPLITUDE");
  EXPECT_EQ(bare.ready(), k_fail);
  // A null context changes nothing.
  EXPECT_EQ(w.maker.set_context(nullptr), 0);
}

TEST(TreeCnCommon, NiHaoReadRight) {
  cn_world w(nihao());
  w.say("ni", 0);
  w.say("hao", 1);
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  EXPECT_EQ(cn_world::syllables_of(w.rec), "ni/0@0-10 hao/0@10-20");
  DOMElement* root = w.rec.get_root();
  char name[64] = {};
  w.rec.get_node_name(root, name, sizeof name);
  EXPECT_STREQ(name, "read_chapter");
  EXPECT_EQ(cn_world::i32(root, "beg_pos"), 0);
  EXPECT_EQ(cn_world::i32(root, "end_pos"), 20);
  ASSERT_EQ(w.rec.count_descendants(root, "word", 0), 1);
  DOMElement* word = w.rec.first_at_level(root, "word", 0);
  EXPECT_EQ(cn_world::text(word, "content"), NI + HAO);
  EXPECT_EQ(cn_world::text(word, "symbol"), "ni3hao3");
  EXPECT_EQ(cn_world::i32(word, "beg_pos"), 0);
  EXPECT_EQ(cn_world::i32(word, "end_pos"), 20);
  const std::string chars[] = {NI, HAO};
  const char* initials[] = {"n", "h"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    DOMElement* s = syll_at(w.rec, k);
    EXPECT_EQ(cn_world::text(s, "content"), chars[k]);
    EXPECT_EQ(cn_world::text(s, "rec_node_type"), "paper");
    EXPECT_EQ(cn_world::i32(s, "is_first_syll"), k == 0 ? 1 : 0);
    EXPECT_EQ(cn_world::i32(s, "is_single_syll_word"), 0);
    EXPECT_EQ(cn_world::i32(s, "time_len"), 10);
    DOMElement* p0 = phone_of(w.rec, s, 0);
    DOMElement* p1 = phone_of(w.rec, s, 1);
    EXPECT_EQ(cn_world::text(p0, "content"), initials[k]);
    EXPECT_EQ(cn_world::i32(p0, "is_yun"), 0);
    EXPECT_EQ(cn_world::i32(p1, "is_yun"), 1);
    EXPECT_FALSE(cn_world::has(p0, "tone"));
    EXPECT_EQ(cn_world::text(p1, "tone"), "TONE3");
    EXPECT_EQ(cn_world::i32(p1, "is_first_syll"), k == 0 ? 1 : 0);
    EXPECT_EQ(cn_world::i32(p1, "dp_message"), 0);
    EXPECT_FLOAT_EQ(cn_world::f32(p1, "likelihood"), -6.0f);
    EXPECT_FLOAT_EQ(cn_world::f32(p1, "gwpp"), -0.5f);
    // Shown attributes carry 257, the length 1.
    EXPECT_EQ(find_private_attr("content", p1)->flags, 0x101);
    EXPECT_EQ(find_private_attr("time_len", p1)->flags, 1);
  }
  // The recognised syllables and their unit kinds.
  ASSERT_EQ(w.maker.recognised().size(), 2u);
  EXPECT_EQ(w.maker.recognised()[1].key, "hao_1");
  EXPECT_FLOAT_EQ(w.maker.recognised()[1].score, -0.5f);
  EXPECT_EQ(w.maker.unit_kinds(), (std::vector<std::pair<int, int>>{{3, 2}, {3, 2}}));
}

TEST(TreeCnCommon, AlignmentVerdictsOverTheTableOfCases) {
  struct row {
    const char* what;
    void (*read)(cn_world&);
    const char* summary;
  } rows[] = {
      {"missing second syllable", [](cn_world& w) { w.say("ni", 0); }, "ni/0@0-10 hao/16@10-10"},
      {"missing first syllable", [](cn_world& w) { w.say("hao", 1); }, "ni/16@0-0 hao/0@0-10"},
      // A syllable of no paper place is keyed by the resource; a weight above -3 makes it 64.
      {"inserted", [](cn_world& w) { w.say("ni", 0); w.say("ma", -1); w.say("hao", 1); },
       "ni/0@0-10 ma/64@10-20 hao/0@20-30"},
      {"inserted, low weight", [](cn_world& w) { w.say("ni", 0); w.say("ma", -1, 4, 6, -4.0f); w.say("hao", 1); },
       "ni/0@0-10 ma/32@10-20 hao/0@20-30"},
      {"substituted", [](cn_world& w) { w.say("ni", 0); w.say("ma", -1); }, "ni/0@0-10 ma/128@10-20"},
      // Pauses between syllables are written where they fall, fillers as inserted units.
      {"silence and filler", [](cn_world& w) { w.sil(3); w.say("ni", 0); w.fil(12); w.say("hao", 1); w.sil(4); },
       "sil/0@0-3 ni/0@3-13 fil/32@13-25 hao/0@25-35 sil/0@35-39"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cn_world w(nihao());
    r.read(w);
    w.loudness(200);
    ASSERT_EQ(w.ready(), 0);
    ASSERT_EQ(w.maker.create_rec_paper(), 0);
    EXPECT_EQ(cn_world::syllables_of(w.rec), r.summary);
  }
}

TEST(TreeCnCommon, MissingInsertedAndSubstitutedSyllablesCarryTheirAttributes) {
  cn_world w(nihao());
  w.say("ma", -1);  // inserted before the paper's syllables
  w.say("ni", 0);   // hao is not read
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  ASSERT_EQ(cn_world::syllables_of(w.rec), "ma/64@0-10 ni/0@10-20 hao/16@20-20");
  DOMElement* ins = syll_at(w.rec, 0);
  EXPECT_EQ(cn_world::text(ins, "content"), "ma");  // no character: the recognised pinyin
  EXPECT_FALSE(cn_world::has(ins, "is_first_syll"));
  EXPECT_FALSE(cn_world::has(ins, "is_single_syll_word"));
  DOMElement* ins_final = phone_of(w.rec, ins, 1);
  EXPECT_EQ(cn_world::i32(ins_final, "is_yun"), 1);
  EXPECT_FALSE(cn_world::has(ins_final, "tone"));
  EXPECT_FALSE(cn_world::has(ins_final, "is_first_syll"));
  EXPECT_FALSE(cn_world::has(ins_final, "is_single_syll_word"));
  // The inserted syllable leaves the word's first syllable to the next read one.
  EXPECT_EQ(cn_world::i32(syll_at(w.rec, 1), "is_first_syll"), 1);

  DOMElement* miss = syll_at(w.rec, 2);
  EXPECT_EQ(cn_world::text(miss, "content"), HAO);
  EXPECT_EQ(cn_world::i32(miss, "time_len"), 0);
  EXPECT_EQ(cn_world::i32(miss, "is_first_syll"), 0);
  DOMElement* mi = phone_of(w.rec, miss, 0);
  DOMElement* mf = phone_of(w.rec, miss, 1);
  EXPECT_EQ(cn_world::text(mi, "content"), "h");
  EXPECT_EQ(cn_world::text(mf, "content"), "ao");
  EXPECT_EQ(cn_world::i32(mf, "dp_message"), 16);
  EXPECT_EQ(cn_world::text(mf, "tone"), "TONE3");
  EXPECT_FALSE(cn_world::has(mi, "beg_pos"));
  EXPECT_FALSE(cn_world::has(mf, "end_pos"));

  cn_world sub(nihao());
  sub.say("ni", 0);
  sub.say("ma", -1, 3, 5);
  sub.loudness(200);
  ASSERT_EQ(sub.ready(), 0);
  ASSERT_EQ(sub.maker.create_rec_paper(), 0);
  DOMElement* s = syll_at(sub.rec, 1);
  EXPECT_EQ(cn_world::i32(s, "dp_message"), 128);
  EXPECT_EQ(cn_world::text(s, "content"), HAO);  // the paper's character
  EXPECT_EQ(cn_world::text(s, "symbol"), "ma");   // the recognised pinyin
  EXPECT_EQ(cn_world::text(phone_of(sub.rec, s, 0), "content"), "m");
  EXPECT_EQ(cn_world::text(phone_of(sub.rec, s, 1), "content"), "a");
  EXPECT_EQ(cn_world::i32(phone_of(sub.rec, s, 1), "end_pos"), 18);
  EXPECT_EQ(cn_world::text(phone_of(sub.rec, s, 1), "tone"), "TONE3");
}

TEST(TreeCnCommon, WordsTakeTheirSyllablesAndPausesGoWhereTheyFall) {
  // Two sentences of two words; the second sentence's last word is not read.
  cn_world w({{{{NI, "ni3"}, {HAO, "hao3"}}, {{WO, "wo3"}}}, {{{ZHONG, "zhong1"}, {GUO, "guo2"}}}});
  w.say("ni", 0);
  w.say("hao", 1);
  w.sil(8);
  w.say("wo", 2);
  w.sil(5);
  w.say("zhong", 3);
  w.fil(30);
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  EXPECT_EQ(cn_world::syllables_of(w.rec),
            "ni/0@0-10 hao/0@10-20 | sil/0@20-28 wo/0@28-38 | sil/0@38-43 zhong/0@43-53 fil/32@53-83 guo/16@83-83");
  DOMElement* root = w.rec.get_root();
  DOMElement* s0 = w.rec.get_descendant(root, 0, "sentence", 0);
  DOMElement* s1 = w.rec.get_descendant(root, 1, "sentence", 0);
  EXPECT_EQ(cn_world::i32(s0, "beg_pos"), 0);
  EXPECT_EQ(cn_world::i32(s0, "end_pos"), 38);
  EXPECT_EQ(cn_world::i32(s1, "beg_pos"), 38);
  // Pauses before a missing syllable are written first: the missing one is placed after them.
  EXPECT_EQ(cn_world::i32(s1, "end_pos"), 83);
  EXPECT_EQ(cn_world::i32(root, "end_pos"), 83);
  DOMElement* wo = w.rec.get_descendant(root, 1, "word", 0);
  EXPECT_EQ(cn_world::i32(wo, "beg_pos"), 20);  // from its first syllable, the silence
  EXPECT_EQ(cn_world::i32(syll_at(w.rec, 3), "is_single_syll_word"), 1);
  DOMElement* sil = syll_at(w.rec, 2);
  EXPECT_EQ(w.rec.count_descendants(sil, "phone", 0), 1);
  EXPECT_EQ(cn_world::text(phone_of(w.rec, sil, 0), "rec_node_type"), "sil");
  EXPECT_EQ(w.rec.count_descendants(root, "syll", paper_info_mgr_i::kind_sil), 3);
}

TEST(TreeCnCommon, AShortPauseIsNeverHalfASyllable) {
  // An "sp" unit between two syllables is written as a pause of its own class.
  cn_world w(nihao());
  w.say("ni", 0);
  w.pause("sp", 74, 2);
  w.say("hao", 1);
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  EXPECT_EQ(cn_world::syllables_of(w.rec), "ni/0@0-10 sp/0@10-12 hao/0@12-22");
  EXPECT_EQ(w.rec.count_descendants(w.rec.get_root(), "syll", paper_info_mgr_i::kind_sp), 1);
}

TEST(TreeCnCommon, KeysOfRecognisedSyllables) {
  cn_world w(nihao());
  // A phone string the paper lacks, claimed for place 7: empty pinyin and the place.
  w.say("ma", 7);
  // No claim: the resource's key for initial and final; none known: an empty key.
  w.say("ma", -1);
  decoded_unit odd;
  odd.set_label("q");
  odd.mark[1] = 1;
  w.units.push_back(odd);
  odd.set_label("zz");
  w.units.push_back(odd);
  w.fil(2);
  w.pause("silv", 73, 2);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.identify_word(w.units), 0);
  ASSERT_EQ(w.maker.recognised().size(), 3u);
  EXPECT_EQ(w.maker.recognised()[0].key, "_7");
  EXPECT_EQ(w.maker.recognised()[1].key, "ma");
  EXPECT_EQ(w.maker.recognised()[2].key, "");
  EXPECT_EQ(w.maker.unit_kinds(), (std::vector<std::pair<int, int>>{{3, 2}, {3, 2}, {3, 2}, {1, 1}, {2, 1}}));
  // Expected keys: the toneless symbol and the place in the whole paper.
  ASSERT_EQ(w.maker.do_all_word_dp(), 0);
  EXPECT_EQ(w.maker.expected_keys(), (std::vector<std::string>{"ni_0", "hao_1"}));
}

TEST(TreeCnCommon, BothAlignersWeighTheSame) {
  cn_world w(nihao());
  for (const dp::string_dp* d : {&w.maker.word_aligner(), &w.maker.sentence_aligner()}) {
    EXPECT_FLOAT_EQ(d->skip_second_cost, -1.0f);
    EXPECT_FLOAT_EQ(d->skip_first_cost, -1.0f);
    EXPECT_FLOAT_EQ(d->mismatch_cost, -1.2f);
    EXPECT_FLOAT_EQ(d->weight_gain, 0.1f);
    EXPECT_FLOAT_EQ(d->run_gain, 0.1f);
    EXPECT_FLOAT_EQ(d->position_gain, 0.1f);
  }
}

TEST(TreeCnCommon, APaperSyllableWithoutPinyinItemFailsThePaper) {
  // A symbol longer than the key buffer is cut, never written past it: no item, FAIL.
  cn_world long_symbol({{{{NI, std::string(40, 'q') + "3"}}}});
  long_symbol.say("ni", 0);
  ASSERT_EQ(long_symbol.ready(), 0);
  EXPECT_EQ(long_symbol.maker.create_rec_paper(), k_fail);
  cn_world w({{{{NI, "ni3"}, {HAO, "xyz3"}}}});
  w.say("ni", 0);
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  EXPECT_EQ(w.maker.create_rec_paper(), k_fail);
  EXPECT_EQ(w.rec.get_root(), nullptr);
  // The units are read all the same.
  EXPECT_EQ(w.maker.recognised().size(), 1u);
  EXPECT_EQ(w.maker.create_rec_tree(), k_fail);
  EXPECT_EQ(w.tree.get_root(), nullptr);
}

TEST(TreeCnCommon, SerialiseLevels) {
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    cn_world w(nihao(), level);
    w.say("ni", 0);
    w.say("hao", 1);
    w.loudness(200);
    ASSERT_EQ(w.ready(), 0);
    ASSERT_EQ(w.maker.create_rec_paper(), 0);
    DOMElement* root = w.rec.get_root();
    DOMElement* sentence = w.rec.first_at_level(root, "sentence", 0);
    DOMElement* word = w.rec.first_at_level(root, "word", 0);
    DOMElement* syll = syll_at(w.rec, 0);
    DOMElement* phone = phone_of(w.rec, syll, 0);
    EXPECT_EQ(mark_is_set(sentence, u"serialize"), level != 3);
    EXPECT_EQ(mark_is_set(word, u"serialize"), level != 3);
    EXPECT_EQ(mark_is_set(syll, u"serialize"), level == 1);
    EXPECT_EQ(mark_is_set(phone, u"serialize"), level == 1);
    EXPECT_TRUE(mark_is_set(phone, u"output"));
  }
}

TEST(TreeCnCommon, RecognitionTreeSentenceBySentence) {
  cn_world w({{{{NI, "ni3"}, {HAO, "hao3"}}}, {{{WO, "wo3"}}, {{ZHONG, "zhong1"}}}});
  w.sil(4);
  w.say("ni", 0);
  w.say("hao", 1);
  w.say("wo", 2);
  w.sil(3);
  w.say("zhong", 3);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_tree(), 0);
  DOMElement* root = w.tree.get_root();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(w.tree.count_descendants(root, "sentence", 0), 2);
  DOMElement* s0 = w.tree.get_descendant(root, 0, "sentence", 0);
  DOMElement* s1 = w.tree.get_descendant(root, 1, "sentence", 0);
  EXPECT_EQ(cn_world::i32(s0, "sent_index"), 0);
  EXPECT_EQ(cn_world::i32(s1, "sent_index"), 1);
  EXPECT_EQ(cn_world::text(s0, "content"), NI + HAO);
  EXPECT_EQ(cn_world::syllables_of(w.tree, s0), "sil/0@0-4 ni/0@4-14 hao/0@14-24");
  EXPECT_EQ(cn_world::syllables_of(w.tree, s1), "wo/0@24-34 | sil/0@34-37 zhong/0@37-47");
  EXPECT_EQ(w.tree.count_descendants(s1, "word", 0), 2);
  EXPECT_EQ(cn_world::i32(s0, "beg_pos"), 0);
  EXPECT_EQ(cn_world::i32(s0, "end_pos"), 24);
  EXPECT_EQ(cn_world::i32(root, "end_pos"), 47);
  // The tree's syllables are never the recognition paper's.
  EXPECT_EQ(w.rec.get_root(), nullptr);

  // Without a recognition tree nothing is written.
  cn_world none(nihao());
  none.ctx.rec_tree = nullptr;
  none.say("ni", 0);
  ASSERT_EQ(none.ready(), 0);
  EXPECT_EQ(none.maker.create_rec_tree(), 0);
  // Without units neither build writes.
  cn_world empty(nihao());
  ASSERT_EQ(empty.ready(), 0);
  EXPECT_EQ(empty.maker.create_rec_tree(), 0);
  EXPECT_EQ(empty.tree.get_root(), nullptr);
  empty.maker.set_rec_units(nullptr);
  EXPECT_EQ(empty.maker.create_rec_paper(), 0);
  EXPECT_EQ(empty.rec.get_root(), nullptr);
}

// A set whose phone codes are indexes of its own table: 0 "sil", 1 "n", 2 "i", 3 "fil".
struct form3_set : sres::hmm_res {
  std::uint32_t GetModelForm() override { return 3; }
  const char* GetPhoneName(std::int32_t id) override {
    static const char* const names[] = {"sil", "n", "i", "fil"};
    return id >= 0 && id < 4 ? names[id] : "err";
  }
};

TEST(TreeCnCommon, PausesOfAForm3SetAreToldByTheSetsNames) {
  cn_world w({{{{NI, "ni3"}}}});
  form3_set set;
  w.ctx.hmm = &set;
  w.pause("sil", 0, 3);
  w.say("ni", 0);
  w.units[1].mark[1] = 1;
  w.units[2].mark[1] = 2;
  w.pause("fil", 3, 12);
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  EXPECT_EQ(cn_world::syllables_of(w.rec), "sil/0@0-3 ni/0@3-13 fil/32@13-25");
  // Without the set the same codes are speech phones: 0 and 1 pair up as a syllable.
  cn_world plain({{{{NI, "ni3"}}}});
  plain.pause("sil", 0, 3);
  plain.say("ni", 0);
  ASSERT_EQ(plain.maker.identify_word(plain.units), 0);
  EXPECT_EQ(plain.maker.recognised().size(), 1u);
  EXPECT_EQ(plain.maker.unit_kinds().size(), 1u);
}

}  // namespace
