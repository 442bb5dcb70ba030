// The fixed-text factory and its calculators: the input records built from a paper and a
// recognition tree, the level statistics over hand-made records, and the count ratios.
#include "engine/features/fixtxt/fixtxt_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/features/featextract/generator.h"
#include "engine/features/fixtxt/fixtxt_ratios.h"
#include "engine/features/fixtxt/fixtxt_stats.h"
#include "tests/engine/text/paper/testutil/main_module.h"

namespace {

using eftr::phone_rec;
using eftr::sent_rec;
using eftr::syll_rec;
using eftr::word_rec;
// The level tables return this for a key they do not know and for a null key, and the likelihood
// ratios return its negative when no right phone exists. It is finite, so plain equality checks
// work on it.
constexpr float k_big = std::numeric_limits<float>::max();
// The cast turns the lone sign bit into the most negative int, the hard failure code. The tests
// expect it for a "retell" paper, both from gen_std_word and from warm_data.
constexpr int k_fail = static_cast<int>(0x80000000u);
// Returned when the node to read is absent: a null paper root, a null current node, or a paper
// whose text node does not have the name its type needs.
constexpr int k_not_found = 2055;

// A standard paper and a recognition tree with attribute writers.
struct trees {
  // Builds root > node > sentence > three words, "w0" to "w2", with global_index 0 to 2. A null
  // text_node leaves the paper with a bare root. The recognition tree starts as a root alone, and
  // each test hangs its own levels below it.
  trees(const char* paper_tag = "read_sentence", const char* text_node = "content") {
    paper_test::main_module();
    paper.create_root(paper_tag, &proot, &heap);
    rec.create_root("rec_paper", &rroot, &heap);
    if (text_node) {
      DOMElement* node = paper.create_child(proot, -1, "node", 1, 1, 1);
      put_heap_string(&heap, text_node, node, "node_name", 0x101);
      DOMElement* s = paper.create_child(node, -1, "sentence", 1, 1, 1);
      for (int i = 0; i < 3; ++i) {
        DOMElement* w = paper.create_child(s, -1, "word", 1, 1, 1);
        put_heap_string(&heap, ("w" + std::to_string(i)).c_str(), w, "content", 0x101);
        put_heap_value(&heap, "global_index", w, std::int32_t{i}, 0x101);
      }
    }
    // The context holds addresses of this object's own members and the factory is handed the
    // context's address, so a trees object must stay where it was built and not be copied. Tests
    // change ctx or amp after construction and the factory sees the change on its next call.
    ctx.paper = &paper;
    ctx.paper_root = proot;
    ctx.rec_tree = &rec;
    ctx.current_node = rroot;
    ctx.amplitude = &amp;
    f.set_context(&ctx);
  }
  // Appends a recognition node with the attributes the tests give every level. gwpp, likelihood
  // and phone_dp_message are left unwritten, so a test that needs them adds them with f32 or i32;
  // an unwritten phone_dp_message reads as 16, not 0.
  DOMElement* child(DOMElement* parent, const char* level, const char* content, int beg, int end, int dp = 0) {
    DOMElement* n = rec.create_child(parent, -1, level, 1, 1, 1);
    put_heap_string(&heap, content, n, "content", 0x101);
    put_heap_value(&heap, "beg_pos", n, static_cast<std::uint32_t>(beg), 0x101);
    put_heap_value(&heap, "end_pos", n, static_cast<std::uint32_t>(end), 0x101);
    put_heap_value(&heap, "dp_message", n, std::int32_t{dp}, 0x101);
    return n;
  }
  void f32(DOMElement* n, const char* name, float v) { put_private_value(&heap, n, name, v, 0x101); }
  void i32(DOMElement* n, const char* name, int v) { put_heap_value(&heap, name, n, std::int32_t{v}, 0x101); }

  // Declared first so that it is destroyed last: both trees allocate from this heap, and the
  // context and factory refer to the trees.
  heap_mgr heap;
  paper_info_mgr paper, rec;
  DOMElement* proot = nullptr;
  DOMElement* rroot = nullptr;
  std::vector<std::int32_t> amp;
  eftr::generator_context ctx;
  eftr::eftr_fixtxt_factory f;
};

// The paper type decides which node name is accepted. "read_word" finds its words under "word" but
// not under "content", while "topic", "choices" and "free_choice" succeed with no words and need
// no text node at all.
TEST(FixtxtRecords, StandardWordsByPaperType) {
  struct row {
    const char* tag;
    const char* node;
    int rc;
    std::size_t words;
  } rows[] = {
      {"read_sentence", "content", 0, 3}, {"read_chapter", "content_cn", 0, 3}, {"read_word", "word", 0, 3},
      {"read_word", "content", k_not_found, 0}, {"topic", nullptr, 0, 0}, {"choices", nullptr, 0, 0},
      {"free_choice", nullptr, 0, 0}, {"retell", "content", k_fail, 0},
  };
  for (const row& r : rows) {
    // A fresh fixture for each row, because gen_std_word appends and words left from an earlier
    // row would spoil the counts.
    trees t(r.tag, r.node);
    EXPECT_EQ(t.f.gen_std_word(), r.rc) << r.tag;
    EXPECT_EQ(t.f.record().std_words.size(), r.words) << r.tag;
  }
  trees t;
  t.ctx.paper_root = nullptr;
  EXPECT_EQ(t.f.gen_std_word(), k_not_found);
  // Producing a calculator does not read the paper, so it succeeds even while the root is null.
  ASSERT_EQ(t.f.produce("std_paper_word_cnt"), 0);
  trees u;
  ASSERT_EQ(u.f.gen_std_word(), 0);
  EXPECT_EQ(u.f.record().std_words[2].content, "w2");
  EXPECT_EQ(u.f.record().std_words[2].global_index, 2);
  // The paper is read once a pass (the factory's life): every node after the first gets the same
  // words, appended as the first were.
  u.f.reset_all();
  ASSERT_EQ(u.f.gen_std_word(), 0);
  ASSERT_EQ(u.f.record().std_words.size(), 3u);
  ASSERT_EQ(u.f.gen_std_word(), 0);
  // No reset_all stands between the two calls, so the count is 3 + 3. Entry 5 is the third word of
  // the second copy, and it keeps global_index 2 instead of being renumbered.
  ASSERT_EQ(u.f.record().std_words.size(), 6u);
  EXPECT_EQ(u.f.record().std_words[5].content, "w2");
  EXPECT_EQ(u.f.record().std_words[5].global_index, 2);
}

// Checks how the tree is flattened into one array per level. Each parent record keeps the index of
// its first child and a child count, and the children keep the flat number of their parent. The
// tree holds an empty sentence, a syllable without phones, a word without syllables and a phone
// with reversed positions.
TEST(FixtxtRecords, LevelsPositionsAndEdges) {
  trees t;
  // Assigned after the constructor has run; this works because the context holds the vector's
  // address and not a copy of its contents.
  t.amp = {1, 2, 3, 4, 5, 6};  // shorter than the last phone
  DOMElement* s = t.child(t.rroot, "sentence", "a b", 0, 10);
  DOMElement* w1 = t.child(s, "word", "a", 0, 4);
  DOMElement* y1 = t.child(w1, "syll", "a", 0, 4);
  DOMElement* p1 = t.child(y1, "phone", "ae", 0, 4);
  t.f32(p1, "gwpp", 0.6f);
  t.f32(p1, "likelihood", -2.5f);
  t.i32(p1, "phone_dp_message", 0);
  DOMElement* w2 = t.child(s, "word", "b", 4, 10, 128);
  t.f32(w2, "gwpp", 0.5f);
  DOMElement* y2 = t.child(w2, "syll", "b", 4, 10);
  t.child(y2, "phone", "b", 4, 8);
  t.child(y2, "phone", "iy", 8, 3);  // end before beginning
  t.child(w2, "syll", "x", 10, 10);  // syllable without phones
  t.child(t.rroot, "sentence", "empty", 10, 12);  // a sentence without words
  DOMElement* w3 = t.child(t.child(t.rroot, "sentence", "c", 12, 14), "word", "c", 12, 14);
  t.f32(w3, "gwpp", 0.25f);  // no phones: its own value

  ASSERT_EQ(t.f.gen_onebest_tree(), 0);
  const eftr::fixtxt_input& in = t.f.record();
  ASSERT_EQ(in.sents.size(), 3u);
  ASSERT_EQ(in.words.size(), 3u);
  ASSERT_EQ(in.sylls.size(), 3u);
  ASSERT_EQ(in.phones.size(), 3u);
  EXPECT_EQ(in.sents[0].word_cnt, 2);
  EXPECT_EQ(in.sents[0].syll_cnt, 3);
  EXPECT_EQ(in.sents[1].word_cnt, 0);
  // An empty sentence still gets a valid start: the number of words stored so far, which is also
  // where the next sentence's words begin. Its range 2..2 holds nothing.
  EXPECT_EQ(in.sents[1].first_word, 2);
  EXPECT_EQ(in.sents[2].first_syll, 3);
  // The word's own value and those of its phones are summed and divided by the phone count. This
  // word has none of its own, so (0 + 0.6) / 1.
  EXPECT_FLOAT_EQ(in.words[0].gwpp, 0.6f);
  EXPECT_FLOAT_EQ(in.words[1].gwpp, 0.25f);  // (0.5 + 0 + 0) / 2
  // With no phones there is nothing to divide by, so the word's own value is kept as it is.
  EXPECT_FLOAT_EQ(in.words[2].gwpp, 0.25f);
  EXPECT_EQ(in.words[1].dp_message, 128);
  // Indexes are flat across the whole record, not counted from the start of the word: the first
  // word owns phone 0, so this one begins at 1.
  EXPECT_EQ(in.words[1].first_phone, 1);
  EXPECT_EQ(in.words[1].syll_cnt, 2);
  EXPECT_EQ(in.sylls[2].phone_cnt, 0);
  EXPECT_EQ(in.phones[0].phone_dp_message, 0);
  EXPECT_EQ(in.phones[1].phone_dp_message, 16);  // not written
  EXPECT_FLOAT_EQ(in.phones[0].likelihood, -2.5f);
  // The end position is exclusive: a phone at 0..4 sums samples 0, 1, 2 and 3.
  EXPECT_EQ(in.phones[0].magnitude, 1 + 2 + 3 + 4);
  EXPECT_EQ(in.phones[1].magnitude, 5 + 6);  // only positions inside the track
  // End 3 lies before beginning 8. The duration is unsigned, so a plain subtraction would wrap to
  // a huge value; it must come out as 0, and the magnitude then covers no samples.
  EXPECT_EQ(in.phones[2].duration, 0u);
  EXPECT_EQ(in.phones[2].magnitude, 0);
  EXPECT_EQ(in.phones[2].word_no, 1);
  EXPECT_EQ(in.phones[2].syll_no, 1);
  EXPECT_EQ(in.phones[2].phone_no, 2);
  EXPECT_EQ(in.sylls[1].first_phone, 1);
  EXPECT_EQ(in.sylls[1].sent_no, 0);
  EXPECT_EQ(in.sents[0].duration, 10u);

  ASSERT_EQ(t.f.gen_onebest_tree(), 0);  // appended again
  EXPECT_EQ(t.f.record().phones.size(), 6u);
  t.f.reset_all();
  EXPECT_TRUE(t.f.record().phones.empty());
  t.ctx.current_node = nullptr;
  EXPECT_EQ(t.f.gen_onebest_tree(), k_not_found);
}

// When a level is missing, one record is still made for it, so a single word can be scored alone.
// Here the sentence record takes the word's content "go", and one syllable record owns both
// phones.
TEST(FixtxtRecords, NodeWithoutChildrenIsOneOfEach) {
  trees t;
  DOMElement* w = t.child(t.rroot, "word", "go", 0, 5);
  t.child(w, "phone", "g", 0, 2);
  t.child(w, "phone", "ow", 2, 5);
  t.ctx.current_node = w;  // a word computed on its own: no sentence or syllable below it
  ASSERT_EQ(t.f.gen_onebest_tree(), 0);
  const eftr::fixtxt_input& in = t.f.record();
  ASSERT_EQ(in.sents.size(), 1u);
  ASSERT_EQ(in.words.size(), 1u);
  ASSERT_EQ(in.sylls.size(), 1u);
  EXPECT_EQ(in.phones.size(), 2u);
  EXPECT_EQ(in.sents[0].content, "go");
  EXPECT_EQ(in.sylls[0].phone_cnt, 2);
}

TEST(FixtxtRecords, WarmDataFeedsTheLevelBases) {
  trees t;
  // Names are split at the bars. Unknown ones do not make the call fail, and count() covers the
  // two requested calculators but not the level bases, which exist all the same.
  ASSERT_EQ(t.f.produce("delete_ratio|time_gauss|nonsense"), 0);  // unknown names skipped
  EXPECT_EQ(t.f.count(), 2u);
  ASSERT_NE(t.f.find("fixtxt_sent_base"), nullptr);
  t.child(t.child(t.child(t.rroot, "word", "a", 0, 3), "syll", "a", 0, 3), "phone", "a", 0, 3);
  // Reads the paper and the tree into the record and leaves the level bases ready to use, so no
  // set_input is needed before calc.
  ASSERT_EQ(t.f.warm_data(), 0);
  EXPECT_FLOAT_EQ(t.f.find("fixtxt_phone_base")->calc("ALL_PH_CNT"), 1.0f);
  EXPECT_FLOAT_EQ(t.f.find("fixtxt_phone_base")->calc("RIGHT_PH_CNT"), 1.0f);
  // No phone code on the node reads as 16: a penalised right phone adds no right time.
  EXPECT_FLOAT_EQ(t.f.find("fixtxt_phone_base")->calc("RIGHT_PH_TIME_LEN"), 0.0f);
  // The phone has no likelihood attribute, but a penalised right phone adds a fixed -40 in place
  // of its own value.
  EXPECT_FLOAT_EQ(t.f.find("fixtxt_phone_base")->calc("RIGHT_PH_LIKE_SUM"), -40.0f);
  ASSERT_EQ(t.f.warm_data(), 0);  // twice without reset_all: the records double
  EXPECT_FLOAT_EQ(t.f.find("fixtxt_phone_base")->calc("ALL_PH_CNT"), 2.0f);
  // A failure while reading the standard words is passed on by warm_data unchanged.
  trees bad("retell");
  EXPECT_EQ(bad.f.warm_data(), k_fail);
}

// ---- statistics over hand-made records -----------------------------------------------------------

phone_rec ph(const char* c, unsigned d, int dp, float like = 0, float gwpp = 0, int pdp = 0, int word = 0) {
  phone_rec p;
  p.content = c;
  p.duration = d;
  // Codes used throughout these tests: 0 right, 16 deleted, 32 inserted, 64 repeated, 128
  // replaced. Any other code, such as 7, enters the total count and none of the classes.
  p.dp_message = dp;
  p.likelihood = like;
  p.gwpp = gwpp;
  // The default 0 means no penalty, unlike a tree node with the attribute unwritten. Nonzero codes
  // take a phone's frames out of the time sums.
  p.phone_dp_message = pdp;
  p.word_no = word;
  return p;
}

syll_rec sy(const char* c, int beg, int end, int dp = 0) {
  syll_rec y;
  y.content = c;
  y.beg_pos = beg;
  y.end_pos = end;
  // Requires end >= beg: a negative difference would wrap in the unsigned cast.
  y.duration = static_cast<unsigned>(end - beg);
  y.dp_message = dp;
  return y;
}

// A factory with the named calculators whose bases read the given record.
struct calcs {
  explicit calcs(const char* names) {
    // The four level bases are built whatever names are given, so an empty list is enough for
    // tests that read only the tables; rebind() relies on this when it uses find() without a null
    // check.
    EXPECT_EQ(f.produce(names), 0);
    rebind();
  }
  // Clears the totals of the bases and points them at the record again. They hold a pointer and
  // add up on demand, so records filled in after construction are seen; call this when the records
  // change after a base has already been read.
  void rebind() {
    for (const char* b : {"fixtxt_phone_base", "fixtxt_syll_base", "fixtxt_word_base", "fixtxt_sent_base"}) {
      f.find(b)->reset();
      f.find(b)->set_input(&f.record());
    }
  }
  float stat(const char* level, const char* key) { return f.find(level)->calc(key); }
  // Runs a calculator through its whole cycle: reset, init, input, check, value. Only the named
  // calculator is reset, not the level bases, so a test that swaps records between two calls also
  // calls rebind().
  float value(const char* name) {
    eftr::calculator_i* c = f.find(name);
    EXPECT_NE(c, nullptr) << name;
    // EXPECT_NE does not stop the function, so this avoids using a null pointer. NaN equals
    // nothing, so the caller's own comparison fails as well.
    if (!c) return NAN;
    c->reset();
    c->init(nullptr, "");
    c->set_input(&f.record());
    c->check();
    return c->value();
  }
  eftr::fixtxt_input& in() { return f.record(); }
  eftr::eftr_fixtxt_factory f;
};

// A penalty replaces the gwpp score with -4 in the sums and drops the frames, but only right
// phones also lose their likelihood to -40. Without a penalty, FGPPP weights by frames: 0.5 x 6 =
// 3 for the deleted phone. The frame-average sum divides likelihood by frames, so -8 over 4 frames
// adds -2, while a phone of 0 frames adds its likelihood undivided.
TEST(FixtxtStatistics, PhoneTable) {
  struct row {
    const char* what;
    std::vector<phone_rec> phones;
    std::vector<std::pair<const char*, float>> expect;
  } rows[] = {
      {"silence, filler and pause only",
       {ph("sil", 5, 0), ph("fil", 3, 0), ph("sp", 2, 0), ph("silv", 1, 16)},
       {{"ALL_PH_CNT", 4}, {"SIL_CNT", 2}, {"FIL_CNT", 1}, {"SP_CNT", 1}, {"SP_TIME_LEN", 2}, {"RIGHT_PH_CNT", 0},
        {"DELETE_PH_CNT", 0}, {"VOICED_PH_TIME_LEN", 0}, {"RIGHT_VOICED_AVG_MAGNITUDE", 0}}},
      {"zero-frame phones add their whole likelihood",
       {ph("a", 0, 0, -3), ph("b", 0, 32, -2), ph("c", 0, 64, -1), ph("d", 0, 128, -5), ph("e", 4, 0, -8)},
       {{"RIGHT_FRAME_AVG_LIKE_SUM", -3 - 2}, {"INSERT_FRAME_AVG_LIKE_SUM", -2}, {"REPEAT_FRAME_AVG_LIKE_SUM", -1},
        {"REPLACE_FRAME_AVG_LIKE_SUM", -5}, {"RIGHT_FRAME_LIKE_SUM", -32}}},
      {"right phone with phone code 32",
       {ph("a", 5, 0, -2, 0.5f, 32)},
       {{"RIGHT_PH_CNT", 1}, {"RIGHT_PH_GPPP_SUM", -4}, {"RIGHT_PH_FGPPP_SUM", -4}, {"RIGHT_PH_LIKE_SUM", -40},
        {"RIGHT_PH_TIME_LEN", 0}, {"RIGHT_FRAME_LIKE_SUM", 0}, {"VOICED_PH_TIME_LEN", 5}}},
      {"replaced phone penalised keeps its likelihood",
       {ph("a", 2, 128, -3, 0.5f, 64)},
       {{"REPLACE_PH_GPPP_SUM", -4}, {"REPLACE_PH_LIKE_SUM", -3}, {"REPLACE_FRAME_LIKE_SUM", -6},
        {"REPLACE_PH_TIME_LEN", 0}}},
      {"deleted phone is not voiced",
       {ph("a", 6, 16, -1, 0.5f)},
       {{"DELETE_PH_CNT", 1}, {"DELETE_PH_TIME_LEN", 6}, {"VOICED_PH_TIME_LEN", 0}, {"DELETE_PH_FGPPP_SUM", 3},
        {"DELETE_FRAME_LIKE_SUM", 0}}},
      {"sp with code 0 only in SP_CNT",
       {ph("sp", 3, 0)},
       {{"SP_CNT", 1}, {"RIGHT_PH_CNT", 0}, {"VOICED_PH_TIME_LEN", 0}}},
      {"unknown code counts nowhere",
       {ph("a", 3, 7)},
       {{"ALL_PH_CNT", 1}, {"RIGHT_PH_CNT", 0}, {"VOICED_PH_TIME_LEN", 0}}},
  };
  for (const row& r : rows) {
    calcs c("");
    c.in().phones = r.phones;
    for (const auto& [key, v] : r.expect) EXPECT_FLOAT_EQ(c.stat("fixtxt_phone_base", key), v) << r.what << " " << key;
  }
  calcs c("");
  // The key is valid, but for the phone table and not for the word table.
  EXPECT_EQ(c.stat("fixtxt_word_base", "RIGHT_PH_CNT"), k_big);
  EXPECT_EQ(c.stat("fixtxt_phone_base", nullptr), k_big);
  c.in().phones = {ph("a", 4, 0)};
  c.in().phones[0].magnitude = 10;
  c.in().phones[0].is_yun = true;
  c.rebind();
  // Magnitude per frame: 10 / 4.
  EXPECT_FLOAT_EQ(c.stat("fixtxt_phone_base", "RIGHT_VOICED_AVG_MAGNITUDE"), 2.5f);
  EXPECT_FLOAT_EQ(c.stat("fixtxt_phone_base", "RIGHT_YM_PH_CNT"), 1.0f);
}

TEST(FixtxtStatistics, SentenceBounds) {
  // first and count select a range in the flat syllable array. The duration stays unset unless a
  // test fills it in, since the bounds come from the syllables' own positions.
  auto sent = [](int first, int count, const char* content = "s") {
    sent_rec s;
    s.content = content;
    s.first_syll = first;
    s.syll_cnt = count;
    return s;
  };
  {
    calcs c("");
    c.in().sylls = {sy("a", 2, 5), sy("b", 5, 9), sy("sil", 9, 15)};
    c.in().sents = {sent(0, 3)};
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "REAL_SENT_TIME_LEN"), 7);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "NORMAL_SENT_TIME_LEN"), 7);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "TAIL_SENT_SIL_TIME_LEN"), 6);
    // From the start of the first speech syllable to the end of the last, 9 - 2, with the trailing
    // silence left out.
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "BOUND_SENT_TIME_LEN"), 7);
  }
  {
    calcs c("");
    c.in().sylls = {sy("a", 2, 5), sy("sil", 5, 15)};
    c.in().sents = {sent(0, 2)};
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "TAIL_SENT_SIL_TIME_LEN"), 10);
    // Speech sits only in the first syllable, so the end stays at the last syllable: 15 - 2 = 13.
    // The silence is still reported in full as a tail of 10.
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "BOUND_SENT_TIME_LEN"), 13);  // the walk stops early
  }
  {
    calcs c("");
    c.in().sylls = {sy("sil", 0, 3), sy("fil", 3, 5), sy("a", 5, 8, 16), sy("b", 8, 10), sy("silv", 10, 11),
                    sy("c", 11, 14, 32), sy("fil", 14, 20)};
    sent_rec inter = sent(0, 0, "sil");
    inter.duration = 4;
    sent_rec s = sent(0, 7);
    s.duration = 20;
    // first_syll 7 equals the number of syllables, one past the last valid index, so a sentence
    // with a count of 0 must not have its first syllable read.
    c.in().sents = {s, inter, sent(7, 0)};  // a sentence without syllables adds no bound
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "ALL_SENT_TIME_LEN"), 24);
    // A sentence record whose content is silence counts as a gap between sentences, and its 4
    // frames are also part of the total 20 + 4.
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "INTER_SENT_SIL_TIME_LEN"), 4);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "HEAD_SENT_SIL_TIME_LEN"), 3);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "HEAD_SENT_FIL_TIME_LEN"), 2);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "TAIL_SENT_FIL_TIME_LEN"), 6);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "INNER_SENT_SIL_TIME_LEN"), 1);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "INNER_SENT_V_TIME_LEN"), 1);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "NORMAL_SENT_TIME_LEN"), 2);
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "REAL_SENT_TIME_LEN"), 6);
    // The deleted "a" at 5..8 is not spoken, so the bound opens at "b" (8). The inserted "c" was
    // spoken and closes it at 14.
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "BOUND_SENT_TIME_LEN"), 14 - 8);
  }
  {
    calcs c("");  // a real sentence of silence only adds 0, not an absolute position
    c.in().sylls = {sy("sil", 100, 140)};
    c.in().sents = {sent(0, 1)};
    EXPECT_FLOAT_EQ(c.stat("fixtxt_sent_base", "BOUND_SENT_TIME_LEN"), 0);
  }
}

TEST(FixtxtStatistics, SyllableWordTablesAndLogAdd) {
  calcs c("");
  c.in().sylls = {sy("a", 0, 1, 64), sy("b", 1, 2, 64), sy("fil", 2, 3, 64), sy("c", 3, 4, 16)};
  word_rec w1, w2, w3;
  w1.content = "sil", w1.duration = 5;
  w2.content = "x", w2.dp_message = 16;
  w3.content = "filv", w3.duration = 2;
  c.in().words = {w1, w2, w3};
  // Three syllables carry code 64, but the filler among them is not counted as a repeat.
  EXPECT_FLOAT_EQ(c.stat("fixtxt_syll_base", "REPEAT_SYLL_CNT"), 2);
  EXPECT_FLOAT_EQ(c.stat("fixtxt_syll_base", "DELETE_SYLL_CNT"), 1);
  EXPECT_FLOAT_EQ(c.stat("fixtxt_word_base", "ALL_SIL_TIME_LEN"), 5);
  EXPECT_FLOAT_EQ(c.stat("fixtxt_word_base", "ALL_FIL_TIME_LEN"), 2);
  EXPECT_FLOAT_EQ(c.stat("fixtxt_word_base", "DELETE_WORD_CNT"), 1);
  // Adds two probabilities held as logarithms: log(2 + 3).
  EXPECT_NEAR(eftr::log_add(std::log(2.0f), std::log(3.0f)), std::log(5.0f), 1e-6);
  // The smaller term adds about 1e-13, which must vanish completely. EXPECT_FLOAT_EQ allows only a
  // few float steps, and next to 0 those are far finer than 1e-13.
  EXPECT_FLOAT_EQ(eftr::log_add(0.0f, -30.0f), 0.0f);
  // For operands this low the result is a fixed floor, which lies below both of them.
  EXPECT_FLOAT_EQ(eftr::log_add(-6e9f, -7e9f), -1e10f);
}

// ---- ratios ----------------------------------------------------------------------------------------

constexpr const char* k_all =
    "delete_ratio|delete_ratio_word|integrity|time_len|time_len_con_fil|rsp_time_len|time_len_dp_right|"
    "speech_frm_ratio|ros|right_ratio|likelihood|nlikelihood|realback|std_paper_word_cnt|sent_phone_err|"
    "all_ym_err|short_phone_rate|gwpp_bad_ratio|gwpp_good_ratio|correct_phone_ratio|correct_word_ratio|"
    "filler_ratio|insert_ratio";

// With no speech phones the formulas have nothing to divide by, so each gives a fixed finite
// answer: 0 for most ratios, 1 for integrity and short_phone_rate, and the lowest float for the
// two likelihoods.
TEST(FixtxtRatios, SilenceOnly) {
  calcs c(k_all);
  c.in().phones = {ph("sil", 10, 0)};
  c.in().sylls = {sy("sil", 0, 10)};
  EXPECT_EQ(c.value("delete_ratio"), 0);
  EXPECT_EQ(c.value("ros"), 0);
  EXPECT_EQ(c.value("right_ratio"), 0);
  EXPECT_EQ(c.value("integrity"), 1);
  EXPECT_EQ(c.value("short_phone_rate"), 1);
  EXPECT_EQ(c.value("likelihood"), -k_big);
  EXPECT_EQ(c.value("nlikelihood"), -k_big);
  EXPECT_EQ(c.value("sent_phone_err"), 0);
  EXPECT_EQ(c.value("insert_ratio"), 0);
}

// The voiced share of the speech's span does not depend on the quiet before or after it (a
// student who waits before speaking, a recorder left running): it once took the head and tail
// silences off a span that never held them, and went negative when they outlasted the speech.
TEST(FixtxtRatios, SpeechFrameRatioIgnoresTheQuietAroundTheSpeech) {
  struct row {
    int before, after;  // frames of silence
  } rows[] = {{0, 0}, {5, 5}, {300, 0}, {0, 1500}, {1000, 1000}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.before) + " frames before, " + std::to_string(r.after) + " after");
    calcs c("speech_frm_ratio");
    auto& in = c.in();
    // "ab" then "cd" with a short pause: 6 + 4 voiced frames over a span of 14.
    const int b = r.before;
    // Phones carry only durations here, while the syllables carry positions, so the leading
    // silence shifts the syllables alone.
    in.phones = {ph("a", 3, 0), ph("b", 3, 0), ph("sil", 4, 0), ph("c", 2, 0), ph("d", 2, 0)};
    in.sylls = {sy("ab", b, b + 6), sy("sil", b + 6, b + 10), sy("cd", b + 10, b + 14)};
    // Silence is added only when it has frames, so the {0, 0} row really begins and ends with
    // speech.
    if (r.before > 0) {
      in.phones.insert(in.phones.begin(), ph("sil", static_cast<unsigned>(r.before), 0));
      in.sylls.insert(in.sylls.begin(), sy("sil", 0, b));
    }
    if (r.after > 0) {
      in.phones.push_back(ph("sil", static_cast<unsigned>(r.after), 0));
      in.sylls.push_back(sy("sil", b + 14, b + 14 + r.after));
    }
    sent_rec s;
    // Must follow the insertions above, so that the sentence's range covers the added silences
    // too.
    s.content = "s", s.first_syll = 0, s.syll_cnt = static_cast<std::int32_t>(in.sylls.size());
    s.duration = static_cast<std::uint32_t>(b + 14 + r.after);
    in.sents = {s};
    // The pause inside the speech stays in the span, 6 + 4 + 4 = 14, but not among the voiced
    // frames.
    EXPECT_FLOAT_EQ(c.value("speech_frm_ratio"), 10.0f / 14);
  }
}

TEST(FixtxtRatios, EachFormulaOnOneRecord) {
  calcs c(k_all);
  auto& in = c.in();
  in.std_words.resize(4);
  // Word 0: a(right, 4 frames) b(right 2, short) c(deleted 3); word 1: fil; word 2: d(inserted 5)
  // e(repeated 2) f(replaced 4); a sil and an sp between.
  in.phones = {ph("sil", 6, 0),        ph("a", 4, 0, -8, -1.0f),  ph("b", 2, 0, -2, -4.0f, 0, 0),
               ph("c", 3, 16, -1, 0, 16), ph("fil", 5, 0, 0, 0, 0, 1), ph("d", 5, 32, -5, 0, 0, 2),
               ph("e", 2, 64, -2, 0, 0, 2), ph("sp", 1, 0, 0, 0, 0, 2), ph("f", 4, 128, -4, -2.0f, 0, 2)};
  // ph() defaults to word 0, which would make this leading silence part of the first word.
  in.phones[0].word_no = -1;
  in.sylls = {sy("sil", 0, 6), sy("ab", 6, 15), sy("fil", 15, 20), sy("def", 20, 32, 64)};
  in.sylls[2].magnitude = 50;  // 10 per frame
  in.phones[1].magnitude = 40;
  in.phones[2].magnitude = 8;  // right phones: 48 over 6 frames
  word_rec w0, w1, w2;
  w0.content = "abc", w0.dp_message = 0;
  w1.content = "fil", w1.duration = 5;
  w2.content = "def", w2.dp_message = 16;
  in.words = {w0, w1, w2};
  sent_rec s;
  s.content = "s", s.first_syll = 0, s.syll_cnt = 4, s.duration = 32;
  in.sents = {s};

  // P = 9 - 1 fil - 1 sil - 1 sp = 6 speech phones, 1 deleted.
  EXPECT_FLOAT_EQ(c.value("delete_ratio"), 1.0f / 6);
  // "abc" is kept and "def" is deleted; the filler word is not counted, which leaves 1 of 2.
  EXPECT_FLOAT_EQ(c.value("delete_ratio_word"), 1.0f / 2);
  EXPECT_FLOAT_EQ(c.value("integrity"), 0.5f);
  // Tsp = 32 - head sil 6 - tail 0 = 26 (the fil syllable lies inside); over 6 - 1.
  EXPECT_FLOAT_EQ(c.value("time_len"), 26.0f / 5);
  EXPECT_FLOAT_EQ(c.value("time_len_con_fil"), (26.0f + 5) / (6 + 1));
  // Bound: from the first speech syllable (6) to the end of the last (32).
  EXPECT_FLOAT_EQ(c.value("rsp_time_len"), 26.0f / 5);
  // Frames of the right phones a and b, 4 + 2, over those two phones.
  EXPECT_FLOAT_EQ(c.value("time_len_dp_right"), 6.0f / 2);
  // Voiced: 4 + 2 + 5 + 2 + 4 = 17; the speech's span 26 (6..32: the head silence lies before it).
  EXPECT_FLOAT_EQ(c.value("speech_frm_ratio"), 17.0f / 26);
  // The divisor is the five voiced phones a, b, d, e and f. The deleted one adds neither frames
  // nor a count.
  EXPECT_FLOAT_EQ(c.value("ros"), 17.0f / (1 + 2 + 1 + 1));
  EXPECT_FLOAT_EQ(c.value("right_ratio"), 2.0f / (2 + 1 + 1));
  // Weighted by frames, so the longer phone dominates: -36 / 6 = -6. nlikelihood weights the
  // phones equally instead, giving -10 / 2 = -5.
  EXPECT_FLOAT_EQ(c.value("likelihood"), (-8.0f * 4 - 2 * 2) / 6);
  EXPECT_FLOAT_EQ(c.value("nlikelihood"), (-8.0f - 2) / 2);
  EXPECT_FLOAT_EQ(c.value("realback"), 1);
  EXPECT_FLOAT_EQ(c.value("std_paper_word_cnt"), 4);
  EXPECT_FLOAT_EQ(c.value("sent_phone_err"), 1.0f);
  EXPECT_FLOAT_EQ(c.value("all_ym_err"), 0.0f);
  // dp-0 records: sil, a, b, fil, sp; right + deleted = 3.
  EXPECT_FLOAT_EQ(c.value("short_phone_rate"), (1.0f + 2) / 3);  // b and sp are short
  EXPECT_FLOAT_EQ(c.value("gwpp_bad_ratio"), (1.0f + 1) / 3);    // b
  // This can exceed 1: the numerator takes every code-0 record above the limit, silence and filler
  // included, while the divisor counts only right and deleted speech phones.
  EXPECT_FLOAT_EQ(c.value("gwpp_good_ratio"), 4.0f / 3);         // sil, a, fil, sp
  EXPECT_FLOAT_EQ(c.value("correct_phone_ratio"), 4.0f / 3);
  // Filler frames 5 over voiced 17.
  EXPECT_FLOAT_EQ(c.value("filler_ratio"), 5.0f / 17);
  // Threshold 0: the filler (10 per frame) counts.
  EXPECT_FLOAT_EQ(c.value("insert_ratio"), (5.0f + 2 + 5) / (17 + 5));
  auto* ins = static_cast<eftr::fixtxt_insert_ratio*>(c.f.find("insert_ratio"));
  ins->insert_fil_threshold = 1.25f;  // 1.25 x 8 = 10: not strictly above
  // reset() makes value() compute again but leaves the settings in place. The filler now drops out
  // of both parts of the fraction, giving 7 / 17.
  ins->reset();
  EXPECT_FLOAT_EQ(ins->value(), (5.0f + 2) / 17);
  // The switch alone shuts fillers out: the threshold goes back to 0, at which this one passed
  // before.
  ins->insert_fil_select = 0;
  ins->insert_fil_threshold = 0;
  ins->reset();
  EXPECT_FLOAT_EQ(ins->value(), (5.0f + 2) / 17);
  in.sylls[2].end_pos = in.sylls[2].beg_pos;
  // Position and duration are changed together to keep the record consistent. With no frames there
  // is no magnitude per frame, so even a threshold of -100, which any real filler would exceed,
  // does not admit it.
  in.sylls[2].duration = 0;  // a filler of no frames never passes
  ins->insert_fil_select = 1;
  ins->insert_fil_threshold = -100;
  ins->reset();
  EXPECT_FLOAT_EQ(ins->value(), (5.0f + 2) / 17);

  auto* err = static_cast<eftr::fixtxt_weighted_ph_cnt_ratio*>(c.f.find("sent_phone_err"));
  // select chooses which phone counts enter the ratio. With none chosen the result is 0, not a
  // division by zero.
  for (int& s2 : err->select) s2 = 0;
  err->reset();
  EXPECT_EQ(err->value(), 0.0f);
}

TEST(FixtxtRatios, CorrectWordRatio) {
  calcs c("correct_word_ratio");
  word_rec w;
  w.dp_message = 0;
  c.in().words = {w, w};
  // Word 0: five right phones, three at or above -1.5 (0.6 x 5 = 3): good. Word 1: two of five.
  for (float g : {-1.5f, 0.0f, -1.0f, -2.0f, -3.0f}) c.in().phones.push_back(ph("p", 3, 0, 0, g, 0, 0));
  for (float g : {-1.0f, -1.0f, -2.0f, -2.0f, -2.0f}) c.in().phones.push_back(ph("p", 3, 0, 0, g, 0, 1));
  // Both limits include equality: the phone at exactly -1.5 counts, and 3 of 5 meets the required
  // 3. The second word has 2 and fails, so 1 word of 2 is correct.
  EXPECT_FLOAT_EQ(c.value("correct_word_ratio"), 0.5f);
  // A word whose last phone is not right carries its tally into the next word.
  c.in().phones = {ph("p", 3, 0, 0, 0, 0, 0), ph("q", 3, 16, 0, 0, 0, 0), ph("r", 3, 0, 0, -5, 0, 1),
                   ph("s", 3, 0, 0, -5, 0, 1)};
  c.rebind();
  // n = 3 (p, r, s), g = 1: not good; the first word never closes.
  EXPECT_FLOAT_EQ(c.value("correct_word_ratio"), 0.0f);
  // The phones stay in place while the words are removed, so the divisor is 0 and the ratio must
  // still come out as 0.
  c.in().words.clear();
  c.rebind();
  EXPECT_FLOAT_EQ(c.value("correct_word_ratio"), 0.0f);
}

}  // namespace
