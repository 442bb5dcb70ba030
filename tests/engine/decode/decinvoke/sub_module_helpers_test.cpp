// The sub-modules' shared helpers: label tests, the decoded unit's initial state, adaptation
// batches, the recognition-tree and user-model look-ups, the dynamic beam's two checks and
// matrix rows.
#include "engine/decode/decinvoke/sub_module_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/decode/decinvoke/submod_data.h"

namespace {

using namespace decinvoke;

// Silence, "sp" and "null" labels must match whole: "silx", "SIL" and "spa" all fall through to
// the phone test. The filler test instead finds "fil" anywhere, as in "xfily". A phone is what
// remains, so it is true exactly where the other five are false, and the empty label counts as
// one.
TEST(LabelTests, TableOfLabels) {
  struct row {
    const char* label;
    bool sil, silv, filler, sp, null, phone;
  } rows[] = {
      {"", false, false, false, false, false, true},
      {"sil", true, false, false, false, false, false},
      {"silv", true, true, false, false, false, false},
      {"silx", false, false, false, false, false, true},
      {"SIL", false, false, false, false, false, true},
      {"si", false, false, false, false, false, true},
      {"fil", false, false, true, false, false, false},
      {"xfily", false, false, true, false, false, false},
      {"filv", false, false, true, false, false, false},
      {"sp", false, false, false, true, false, false},
      {"spa", false, false, false, false, false, true},
      {"null", false, false, false, false, true, false},
      {"aa", false, false, false, false, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(is_sil_label(r.label), r.sil);
    EXPECT_EQ(is_silv_label(r.label), r.silv);
    EXPECT_EQ(is_filler_label(r.label), r.filler);
    EXPECT_EQ(is_sp_label(r.label), r.sp);
    EXPECT_EQ(is_null_label(r.label), r.null);
    EXPECT_EQ(is_phone_label(r.label), r.phone);
  }
  // A null pointer belongs to no class. The phone test therefore can't be a bare negation of the
  // other five, which would make null a phone.
  for (auto* test : {is_sil_label, is_silv_label, is_filler_label, is_sp_label, is_null_label, is_phone_label})
    EXPECT_FALSE(test(nullptr));
}

TEST(DecodedUnit, ResetGivesTheInitialState) {
  decoded_unit u;
  // Every field set here differs from its initial value, so the expectations after reset() fail if
  // it skips one of them.
  u.set_label("aa");
  u.start = 5;
  u.gwpp = 1.0f;
  u.set_item("word", 1, 2);
  u.reset();
  EXPECT_STREQ(u.label, "");
  EXPECT_EQ(u.mark[0], 0x84);
  EXPECT_EQ(u.mark[2], 0x84);
  EXPECT_EQ(u.block_index[0], -1);
  EXPECT_EQ(u.block_index[2], -1);
  EXPECT_EQ(u.tail_index[1], -1);
  EXPECT_EQ(u.tail_value, 0);
  EXPECT_EQ(u.start, 0);
  EXPECT_EQ(u.item_count, 0);
  EXPECT_EQ(u.find_item("word"), nullptr);
  EXPECT_EQ(u.gwpp, 0.0f);

  // Texts are bounded; items are found by level name, at most five.
  u.set_label(std::string(100, 'x').c_str());
  // 100 characters are cut to 63, and strlen stopping there shows that the terminator is kept
  // inside the bound.
  EXPECT_EQ(std::strlen(u.label), 63u);
  EXPECT_TRUE(u.set_item("sentence", 3));
  EXPECT_TRUE(u.set_item("word", 4, 9));
  // Setting a level that is already present overwrites it in place: item_count stays 2 and the
  // second value goes from 9 to 10.
  EXPECT_TRUE(u.set_item("word", 5, 10));
  EXPECT_EQ(u.item_count, 2);
  EXPECT_EQ(u.find_item("word")->v[1], 10);
  // An unknown level name is refused even though only two of the five places are taken.
  EXPECT_FALSE(u.set_item("bogus", 1));
}

TEST(AdaptBatch, AppendsLabelsAndFrames) {
  adapt_batch b;
  EXPECT_EQ(b.unit_count, 0);
  EXPECT_EQ(b.state, 0);
  float f[3] = {};
  adapt_source a, c;
  a.unit.set_label("aa");
  // The first source brings two frames and the second one, so the second source's frame lands at
  // index 2 of the batch.
  a.frames = {{f, 1, 0}, {f + 1, 1, 0}};
  c.unit.set_label("b");
  c.frames = {{f + 2, 1, 7}};
  b.append(a);
  b.append(c);
  EXPECT_EQ(b.unit_count, 2);
  EXPECT_EQ(b.labels, (std::vector<std::string>{"aa", "b"}));
  ASSERT_EQ(b.frames.size(), 3u);
  // The batch keeps the sample pointer and does not copy the samples, so the memory behind the
  // frames has to outlive the batch.
  EXPECT_EQ(b.frames[2].data, f + 2);
  EXPECT_EQ(b.frames[2].extra, 7);
}

TEST(FindRecTree, FirstEntryByExactName) {
  submod_data d;
  paper_info_mgr t1, t2, t3;
  d.rec_trees.push_back({"rec", &t1, 1, false});
  // This entry repeats the name of the one before it, and the look-up must stop at the first.
  d.rec_trees.push_back({"rec", &t2, 1, false});
  d.rec_trees.push_back({"NULL", &t3, 1, false});
  EXPECT_EQ(find_rec_tree(&d, "rec"), &t1);
  // "NULL" is treated as no name at all: t3 is stored under exactly that text and is still not
  // found.
  EXPECT_EQ(find_rec_tree(&d, "NULL"), nullptr);
  EXPECT_EQ(find_rec_tree(&d, ""), nullptr);
  EXPECT_EQ(find_rec_tree(&d, "re"), nullptr);
  EXPECT_EQ(find_rec_tree(nullptr, "rec"), nullptr);
}

TEST(UserModelTable, FindAndSet) {
  // b keeps an empty key, which marks a free entry. It stands before c on purpose, as the set
  // below depends on that order.
  user_model_entry a, b, c;
  std::strcpy(a.key, "alice");
  std::strcpy(c.key, "carol");
  user_model_table table{&a, &b, &c};
  EXPECT_EQ(find_user_model_entry(table, "alice"), table.begin());
  // Keys compare whole: neither a shorter nor a longer text with the same beginning matches.
  EXPECT_EQ(find_user_model_entry(table, "alic"), table.end());
  EXPECT_EQ(find_user_model_entry(table, "alicex"), table.end());
  // The existing key is looked for before a free entry is taken. Otherwise "carol" would land in
  // b, which comes first, and the table would hold her twice.
  EXPECT_EQ(set_user_model_entry(table, "carol", "res_c", 3), 0);
  EXPECT_EQ(c.res_name, "res_c");
  EXPECT_EQ(c.handle, 3u);
  // A new key goes into the free entry b, which fills the table for the next call.
  EXPECT_EQ(set_user_model_entry(table, "dave", "res_d", 4), 0);
  EXPECT_STREQ(b.key, "dave");
  EXPECT_EQ(b.handle, 4u);
  // The table is full: nothing changes.
  EXPECT_EQ(set_user_model_entry(table, "erin", "res_e", 5), static_cast<int>(0x80000000u));
  EXPECT_STREQ(a.key, "alice");
  EXPECT_STREQ(b.key, "dave");
  EXPECT_STREQ(c.key, "carol");
  EXPECT_EQ(set_user_model_entry(table, "", "x", 1), static_cast<int>(0x80000000u));
}

// A recognition paper of sentences of words with the attributes the checks read.
struct word_spec {
  // The values used below are 0 for a plain word, 16 for a deleted one, 32 for an inserted one and
  // 128 for a replaced one.
  int dp;  // -1: no dp_message
  int beg, end, video_beg, video_end, fuzzy;  // fuzzy -1: no fuzzy_phone_count
  const char* content = "w";
};

struct paper_fixture {
  paper_info_mgr tree;
  heap_mgr heap;
  DOMElement* root = nullptr;
  paper_fixture() { tree.create_root("rec", &root, &heap); }
  void sentence(const std::vector<word_spec>& words) {
    DOMElement* s = tree.create_child(root, -1, "sentence", 1, 1, 1);
    for (const word_spec& w : words) {
      DOMElement* n = tree.create_child(s, -1, "word", 1, 1, 1);
      put_private_attr_text(&heap, n, "content", w.content);
      if (w.dp >= 0) put_heap_value(&heap, "dp_message", n, std::int32_t{w.dp}, 0x101);
      put_heap_value(&heap, "beg_pos", n, static_cast<std::uint32_t>(w.beg), 0x101);
      put_heap_value(&heap, "end_pos", n, static_cast<std::uint32_t>(w.end), 0x101);
      put_heap_value(&heap, "video_beg", n, std::int32_t{w.video_beg}, 0x101);
      put_heap_value(&heap, "video_end", n, std::int32_t{w.video_end}, 0x101);
      // 0 is stored like any other count, because a word with zero fuzzy phones and a word without
      // the attribute are separate cases.
      if (w.fuzzy >= 0) put_heap_value(&heap, "fuzzy_phone_count", n, std::int32_t{w.fuzzy}, 0x101);
    }
  }
};

TEST(FuzzyPhones, CountsAndMap) {
  paper_fixture p;
  p.sentence({{0, 0, 10, 0, 100, 3, "a"}, {0, 10, 20, 100, 200, -1, "b"}, {0, 20, 30, 200, 300, 5, "a"}});
  std::map<std::string, int> m{{"stale", 1}};
  // The sum runs over words, 3 + 0 + 5 = 8, with the missing count taken as 0. The map is keyed by
  // content, so the second "a" replaces 3 by 5, while "b" still gets an entry with 0.
  EXPECT_EQ(count_fuzzy_phones(&p.tree, &m), 8);
  EXPECT_EQ(m, (std::map<std::string, int>{{"a", 5}, {"b", 0}}));
  // The map is emptied even when there is no tree, so a caller never sees entries from an earlier
  // paper.
  EXPECT_EQ(count_fuzzy_phones(nullptr, &m), 0);
  EXPECT_TRUE(m.empty());
}

// One frame counts as 10 ms. An end at frame 20 is 200, equal to video_end 150 plus the tolerance
// 50, and passes; frame 21 gives 210 and fails. The begin has no tolerance: frame 10 equals
// video_beg 100 and passes, frame 9 gives 90 and fails.
TEST(SentErrorRatio, BoundariesAndCounts) {
  // dtm 50 ms; one word of one sentence; the word spans 10 frames of 20 fuzzy phones.
  struct row {
    const char* what;
    std::vector<word_spec> words;
    bool flag;
  } rows[] = {
      {"end at the tolerance", {{0, 10, 20, 100, 150, 20}}, false},
      {"end one frame past", {{0, 10, 21, 100, 150, 20}}, true},
      {"begin at video_beg", {{0, 10, 20, 100, 200, 20}}, false},
      {"begin before video_beg", {{0, 9, 20, 100, 200, 20}}, true},
      {"replaced word", {{128, 10, 20, 0, 0, 20}}, true},
      {"deleted and inserted only", {{16, 10, 40, 0, 0, 1}, {32, 40, 60, 0, 0, 1}}, false},
      {"no dp_message", {{-1, 10, 40, 0, 0, 1}}, false},
      {"zero fuzzy phones", {{128, 10, 20, 0, 0, 0}}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    paper_fixture p;
    p.sentence(r.words);
    // The flag starts as the opposite of the expected value, so a check that returns without
    // writing it fails the row.
    bool flag = !r.flag;
    // bad time 10 over 20 phones = 0.5 against ster 0.4; one bad word of one > wcer 0.5.
    EXPECT_EQ(dy_beam::check_sent_error_ratio(&p.tree, &flag, 50, 0.5f, 0.4f), 0);
    EXPECT_EQ(flag, r.flag);
  }
  // A ratio equal to the threshold leaves the flag false.
  paper_fixture p;
  p.sentence({{128, 10, 20, 0, 0, 20}});
  bool flag = true;
  // Both ratios must exceed their thresholds: here the word ratio is 1 against 0.5, but the time
  // ratio 10 / 20 only equals 0.5.
  dy_beam::check_sent_error_ratio(&p.tree, &flag, 50, 0.5f, 0.5f);
  EXPECT_FALSE(flag);
}

// Only words with dp_message 16 go into the numerator, 2 + 2 = 4, while every word's phones go
// into the denominator, 2 + 4 + 2 = 8. Both sums run across sentences, and the comparison is
// strict, so 0.5 against 0.5 is no error.
TEST(PhoneErrorRatio, MissingWordsAgainstAllPhones) {
  paper_fixture p;
  p.sentence({{16, 0, 0, 0, 0, 2}, {0, 0, 10, 0, 0, 4}});
  p.sentence({{16, 10, 10, 0, 0, 2}});
  bool flag = false;
  EXPECT_EQ(dy_beam::check_phone_error_ratio(&p.tree, &flag, 0.49f), 0);  // 4 of 8
  EXPECT_TRUE(flag);
  EXPECT_EQ(dy_beam::check_phone_error_ratio(&p.tree, &flag, 0.5f), 0);
  EXPECT_FALSE(flag);
  paper_fixture zero;
  zero.sentence({{16, 0, 0, 0, 0, 0}});
  // With no phones at all there is no ratio to compare, yet the flag must still be written, hence
  // the preset to true.
  flag = true;
  dy_beam::check_phone_error_ratio(&zero.tree, &flag, 0.0f);
  EXPECT_FALSE(flag);
}

TEST(FloatMatrix, Rows) {
  float v[6] = {0, 1, 2, 3, 4, 5};
  float_matrix m{v, 3, 2};
  // With two columns, row 2 begins at value 2 * 2 = 4. Row 3 is one past the last and gives null,
  // as does a matrix without data.
  EXPECT_EQ(float_matrix::row(m, 2), v + 4);
  EXPECT_EQ(float_matrix::row(m, 3), nullptr);
  EXPECT_EQ(float_matrix::row(float_matrix{nullptr, 3, 2}, 0), nullptr);
}

}  // namespace
