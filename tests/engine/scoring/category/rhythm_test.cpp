// The rhythm score of an imitation reading on small papers: identical timing, missing words,
// one matched word, one-frame pauses and the faults.
#include "engine/scoring/category/rhythm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/category/pitch_process.h"

namespace {

// One sentence of words; each word {beg, length, dp_message, phones} with its phones splitting
// the word evenly ("ah", "t", ...), each phone's time_len its length.
struct timed {
  struct word {
    int beg, len;
    std::int32_t dp = 0;
    std::vector<const char*> phones{"ah"};
  };
  explicit timed(const std::vector<word>& words, int sentences = 1) {
    DOMElement* r = nullptr;
    paper.create_root("rec", &r, &heap);
    for (int k = 0; k < sentences; ++k) {
      DOMElement* s = paper.create_child(r, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
      if (k > 0) continue;
      for (const word& w : words) {
        DOMElement* n = paper.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
        put(n, "beg_pos", w.beg);
        put(n, "end_pos", w.beg + w.len);
        put(n, "dp_message", w.dp);
        const int each = w.len / static_cast<int>(w.phones.size());
        for (std::size_t i = 0; i < w.phones.size(); ++i) {
          DOMElement* p = paper.create_child(n, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
          put_private_attr_text(&heap, p, "content", w.phones[i]);
          put(p, "beg_pos", w.beg + each * static_cast<int>(i));
          put(p, "end_pos", w.beg + each * static_cast<int>(i + 1));
          put(p, "time_len", each);
        }
      }
    }
  }
  void put(DOMElement* n, const char* name, std::int32_t v) { put_private_value(&heap, n, name, v, 1); }
  heap_mgr heap;
  paper_info_mgr paper;
};

struct stats {
  stats() { EXPECT_EQ(res.LoadFromText("ah_mean\t2.0\nah_var\t0.5\nt_mean\t1.5\nt_var\t0.3\n"), 0); }
  sres::cost_weight_res res;
};

float rhythm(const timed& standard, const timed& student, int* rc = nullptr) {
  stats s;
  scorecalc::imitate_scores rec;
  const int r = scorecalc::calc_rhythm_score(&s.res, &rec, const_cast<paper_info_mgr*>(&standard.paper),
                                             const_cast<paper_info_mgr*>(&student.paper));
  if (rc) *rc = r;
  return rec.r[3];
}

TEST(Rhythm, Scores) {
  // Identical timing with one-frame pauses (both truncate to 1: no pause penalty): every term 1,
  // the relative rhythm 5, so 5.
  const std::vector<timed::word> words{{0, 20, 0, {"t", "ah"}}, {21, 12}, {34, 16, 0, {"ah", "t"}}, {51, 10}};
  EXPECT_NEAR(rhythm(timed(words), timed(words)), 5.0f, 1e-5);

  // A missing 40-frame word in 400 student frames: K = 0.95; its phone is not looked at, R = 0.9.
  std::vector<timed::word> ten, missing;
  for (int i = 0; i < 10; ++i) ten.push_back({40 * i, 40});
  missing = ten;
  missing[5].dp = 32;
  EXPECT_NEAR(rhythm(timed(ten), timed(missing)), 5.0f * 0.9f * 0.95f, 1e-4);

  // A student reading slower than the standard scores lower.
  std::vector<timed::word> slow;
  for (int i = 0; i < 10; ++i) slow.push_back({80 * i, 80});
  EXPECT_LT(rhythm(timed(ten), timed(slow)), 4.0f);

  // Faults: no resource; different sentence counts.
  scorecalc::imitate_scores rec;
  timed a(words), b(words, 2);
  EXPECT_EQ(scorecalc::calc_rhythm_score(nullptr, &rec, &a.paper, &a.paper), 517);
  int rc = 0;
  rhythm(a, b, &rc);
  EXPECT_EQ(rc, static_cast<int>(0x80000000u));
}

TEST(Rhythm, RelativeRhythm) {
  stats s;
  float rel = 0;
  // One matched word: no relative rhythm.
  timed one({{0, 20}});
  ASSERT_EQ(scorecalc::cal_rel_rhythm(&one.paper, &rel, &s.res, &one.paper), 0);
  EXPECT_FLOAT_EQ(rel, -1.0f);
  // Rates that change alike in both readings: 5; a student whose rates do not follow: lower.
  timed standard({{0, 20}, {20, 40}, {60, 20}}), same({{0, 40}, {40, 80}, {120, 40}}), flat({{0, 30}, {30, 30}, {60, 30}});
  ASSERT_EQ(scorecalc::cal_rel_rhythm(&standard.paper, &rel, &s.res, &same.paper), 0);
  EXPECT_NEAR(rel, 5.0f, 1e-5);
  ASSERT_EQ(scorecalc::cal_rel_rhythm(&standard.paper, &rel, &s.res, &flat.paper), 0);
  EXPECT_LT(rel, 4.0f);
  EXPECT_EQ(scorecalc::cal_rel_rhythm(&standard.paper, &rel, nullptr, &flat.paper), 517);
}

}  // namespace
