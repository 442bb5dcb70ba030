// The linking and sense-group pause checks on hand-built recognised papers: which joins they
// judge, the thresholds at their edges, the class means cached on the sentence, the codes they
// answer and the trace file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/detectcalc/conti_read.h"
#include "engine/checks/detectcalc/detected_computing.h"
#include "engine/checks/detectcalc/sense_group_pause.h"
#include "tests/engine/checks/detectcalc/testutil/detectcalc_world.h"

namespace {

using detectcalc_test::attrs;
using detectcalc_test::world;

// One phone: its content, frames [beg, end) and the state of the alignment.
struct join_phone {
  std::string content;
  std::int32_t beg, end;
  std::int32_t pdm = 0;
};

// A recognised paper built word by word; each word's bounds are its phones' (pitch bounds the
// same unless given).
template <class Check>
struct prosody_world : world {
  prosody_world() {
    // The linking cases are written for these thresholds (the shipped ones are fitted).
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"consonant_rate", "1.0"}, {"vowel_rate", "1.0"},
                                     {"min_pitch_size", "3.0"}, {"time_min_threshold", "6.0"},
                                     {"time_max_threshold", "50.0"}, {"like_diff_threshold", "10.0"}})
      u.put("conti_read\\strategy", key, value);
    load_rc = u.load();
    check.set_submod_data(&d);
    sentence = t.sentence();
  }
  DOMElement* word(const std::string& content, std::vector<join_phone> phones, attrs extra = {}) {
    const std::int32_t beg = phones.empty() ? 0 : phones.front().beg;
    const std::int32_t end = phones.empty() ? 0 : phones.back().end;
    DOMElement* w = t.add(sentence, "word",
                          {{"content", content},
                           {"index", static_cast<std::int32_t>(words.size())},
                           {"dp_message", std::int32_t{0}},
                           {"property", std::int32_t{0}},
                           {"beg_pos", beg},
                           {"end_pos", end},
                           {"pitch_beg", beg},
                           {"pitch_end", end}});
    t.set(w, extra);
    DOMElement* s = t.add(w, "syll", {});
    for (const join_phone& p : phones)
      t.add(s, "phone", {{"content", p.content}, {"beg_pos", p.beg}, {"end_pos", p.end},
                         {"time_len", p.end - p.beg}, {"phone_dp_message", p.pdm}});
    words.push_back(w);
    return w;
  }
  // A filler of the decoder (link set 5 only) over [beg, end).
  DOMElement* filler(const char* content, std::int32_t beg, std::int32_t end) {
    DOMElement* f = t.rec->create_child(sentence, -1, "word", paper_info_mgr_i::kind_fil, 1, 1);
    t.set(f, {{"content", std::string(content)}, {"beg_pos", beg}, {"end_pos", end}});
    return f;
  }
  int run() {
    int rc = check.init();
    if (rc == 0) rc = check.ready();
    if (rc == 0) rc = check.final_run(0);
    return rc;
  }
  std::int32_t werr(int k) { return t.int_of(words[static_cast<std::size_t>(k)], "werr_msg", 0); }

  Check check;
  DOMElement* sentence = nullptr;
  std::vector<DOMElement*> words;
};

using linking_world = prosody_world<detectcalc::conti_read>;

// Shipped thresholds: rates 1.0, pitch gap below 3, joint length in (6, 50], diff_like up to 10.
TEST(ContiRead, JudgesLinkedJoins) {
  struct row {
    const char* what;
    std::function<void(linking_world&)> build;  // word 0 is linked to word 1 (werr_msg 0x800 before)
    std::int32_t werr;
  } rows[] = {
      {"3 + 4 frames, no gap",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}}, {{"property", std::int32_t{0x10}}});
         w.word("up", {{"ah", 13, 17}, {"p", 17, 21}});
       },
       0x800},
      {"3 + 3 frames: 6 is outside the window",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 10}, {"eh", 10, 17}, {"t", 17, 20}}, {{"property", std::int32_t{0x10}}});
         w.word("to", {{"t", 20, 23}, {"uw", 23, 33}});
       },
       0xA00},
      {"25 + 25 frames: 50 is inside the window",
       [](linking_world& w) {
         w.word("miss", {{"m", 0, 40}, {"ih", 40, 50}, {"s", 50, 75}}, {{"property", std::int32_t{0x10}}});
         w.word("some", {{"s", 75, 100}, {"ah", 100, 110}, {"m", 110, 150}});
       },
       0x800},
      {"next word starts two frames late, no filler",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}}, {{"property", std::int32_t{0x10}}});
         w.word("up", {{"ah", 15, 19}, {"p", 19, 23}});
       },
       0xA00},
      {"filler exactly at the end: the pitch gap is measured to its start",
       [](linking_world& w) {
         // Vowel boundaries: the gap is filler start 13 - pitch_end 12 = 1 (to the next word's
         // pitch_beg it would be 28).
         w.word("go", {{"g", 0, 3}, {"ow", 3, 13}}, {{"property", std::int32_t{0x10}}, {"pitch_end", std::int32_t{12}}});
         w.filler("fil", 13, 40);
         w.word("on", {{"aa", 40, 48}, {"n", 48, 60}});
         w.word("now", {{"n", 60, 70}, {"aw", 70, 90}});
       },
       0x800},
      {"filler two frames after the end",
       [](linking_world& w) {
         w.word("go", {{"g", 0, 3}, {"ow", 3, 13}}, {{"property", std::int32_t{0x10}}});
         w.filler("fil", 15, 40);
         w.word("on", {{"aa", 40, 48}, {"n", 48, 60}});
       },
       0xA00},
      // The aligner's word ends are their last frames: the next word then starts one frame later.
      {"next word starts on the frame after the word's last",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}}, {{"property", std::int32_t{0x10}}});
         w.word("up", {{"ah", 14, 18}, {"p", 18, 22}});
       },
       0x800},
      {"filler on the frame after the word's last",
       [](linking_world& w) {
         w.word("go", {{"g", 0, 3}, {"ow", 3, 13}}, {{"property", std::int32_t{0x10}}, {"pitch_end", std::int32_t{12}}});
         w.filler("fil", 14, 40);
         w.word("on", {{"aa", 40, 48}, {"n", 48, 60}});
         w.word("now", {{"n", 60, 70}, {"aw", 70, 90}});
       },
       0x800},
      {"a silence is no filler",
       [](linking_world& w) {
         w.word("go", {{"g", 0, 3}, {"ow", 3, 13}}, {{"property", std::int32_t{0x10}}});
         w.filler("sil", 13, 40);
         w.word("on", {{"aa", 40, 48}, {"n", 48, 60}});
       },
       0xA00},
      {"last word of the paper",
       [](linking_world& w) {
         w.word("up", {{"ah", 0, 4}, {"p", 4, 8}});
         w.word("get", {{"g", 8, 11}, {"eh", 11, 18}, {"t", 18, 21}}, {{"property", std::int32_t{0x10}}});
         std::swap(w.words[0], w.words[1]);
       },
       0xA00},
      {"next word not the next in the paper",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}}, {{"property", std::int32_t{0x10}}});
         w.word("up", {{"ah", 13, 17}, {"p", 17, 21}}, {{"index", std::int32_t{2}}});
       },
       0xA00},
      {"pitch gap of 3 frames across vowels",
       [](linking_world& w) {
         w.word("go", {{"g", 0, 3}, {"ow", 3, 8}}, {{"property", std::int32_t{0x10}}, {"pitch_end", std::int32_t{5}}});
         w.word("on", {{"aa", 8, 12}, {"n", 12, 30}});
         w.word("now", {{"n", 30, 40}, {"aw", 40, 60}});
       },
       0xA00},
      {"pitch gap of 2 frames across vowels",
       [](linking_world& w) {
         w.word("go", {{"g", 0, 3}, {"ow", 3, 8}}, {{"property", std::int32_t{0x10}}, {"pitch_end", std::int32_t{6}}});
         w.word("on", {{"aa", 8, 12}, {"n", 12, 30}});
         w.word("now", {{"n", 30, 40}, {"aw", 40, 60}});
       },
       0x800},
      {"boundary vowel exactly the mean vowel length",
       [](linking_world& w) {
         // Vowels 10 and 10: mean 10, the boundary vowel of 10 is not below it.
         w.word("go", {{"g", 0, 10}, {"ow", 10, 20}}, {{"property", std::int32_t{0x10}}});
         w.word("on", {{"n", 20, 24}, {"aa", 24, 34}});
       },
       0xA00},
      {"boundary vowel just below the mean vowel length",
       [](linking_world& w) {
         // Vowels 10 and 11: the boundary vowel of 10 is below the mean 10.5.
         w.word("go", {{"g", 0, 10}, {"ow", 10, 20}}, {{"property", std::int32_t{0x10}}});
         w.word("on", {{"n", 20, 24}, {"aa", 24, 35}});
       },
       0x800},
      {"diff_like above the threshold",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}},
                {{"property", std::int32_t{0x10}}, {"diff_like", 10.5f}});
         w.word("up", {{"ah", 13, 17}, {"p", 17, 21}});
       },
       0xA00},
      {"diff_like at the threshold",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}},
                {{"property", std::int32_t{0x10}}, {"diff_like", 10.0f}});
         w.word("up", {{"ah", 13, 17}, {"p", 17, 21}});
       },
       0x800},
      {"a word not read as expected is not examined",
       [](linking_world& w) {
         w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}},
                {{"property", std::int32_t{0x10}}, {"dp_message", std::int32_t{1}}});
       },
       0x800},
      {"a boundary pause with no vowel in the sentence: mean 0 fails",
       [](linking_world& w) {
         w.word("mm", {{"m", 0, 3}, {"sp", 3, 6}}, {{"property", std::int32_t{0x10}}});
         w.word("hm", {{"hh", 6, 10}, {"m", 10, 14}});
       },
       0xA00},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    linking_world w;
    r.build(w);
    w.t.set(w.words[0], {{"werr_msg", std::int32_t{0x800}}});
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.werr(0), r.werr);
    // The class means kept on the sentence are never NaN.
    EXPECT_FALSE(std::isnan(w.t.float_of(w.sentence, "vowel_len")));
    EXPECT_FALSE(std::isnan(w.t.float_of(w.sentence, "consonant_len")));
  }
}

TEST(ContiRead, MeansAreComputedOncePerSentenceAndKept) {
  linking_world w;
  w.word("go", {{"g", 0, 3}, {"ow", 3, 13}}, {{"property", std::int32_t{0x10}}});
  w.word("on", {{"aa", 13, 22}, {"n", 22, 38}, {"ih", 38, 58}, {"sil", 58, 68}});
  ASSERT_EQ(w.run(), 0);
  EXPECT_FLOAT_EQ(w.t.float_of(w.sentence, "vowel_len"), 13.0f);
  EXPECT_FLOAT_EQ(w.t.float_of(w.sentence, "consonant_len"), 9.5f);  // g 3, n 16; the silence is neither
  EXPECT_EQ(w.werr(0), 0);
  // A kept mean is used as it is: with a vowel mean of 5 the boundary vowel of 10 fails.
  w.t.set(w.sentence, {{"vowel_len", 5.0f}});
  ASSERT_EQ(w.check.final_run(0), 0);
  EXPECT_EQ(w.werr(0), 0x200);

  // Without vowels the mean is 0, stored as 0.
  linking_world v;
  v.word("mm", {{"m", 0, 3}, {"sp", 3, 6}}, {{"property", std::int32_t{0x10}}});
  v.word("hm", {{"hh", 6, 10}, {"m", 10, 14}});
  ASSERT_EQ(v.run(), 0);
  EXPECT_EQ(v.t.float_of(v.sentence, "vowel_len"), 0.0f);
}

TEST(ContiRead, NeverStopsAndAnswersTheLastRecordedAccess) {
  linking_world w;
  // The linked word's next word lacks its start: a linking error, and the run goes on.
  w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}}, {{"property", std::int32_t{0x10}}});
  DOMElement* up = w.word("up", {{"ah", 13, 17}, {"p", 17, 21}});
  w.word("to", {{"t", 21, 25}, {"uw", 25, 40}});
  w.t.rec->remove_value(up, "beg_pos");
  EXPECT_EQ(w.run(), 0);  // the later accesses succeeded
  EXPECT_EQ(w.werr(0), 0x200);
  EXPECT_EQ(w.werr(1), 0);
  // dp_message of the last word missing: its read is the last recorded access.
  w.t.rec->remove_value(w.words[2], "dp_message");
  EXPECT_EQ(w.check.final_run(0), 2055);
  EXPECT_EQ(w.werr(1), 0);
}

TEST(ContiRead, TraceLinesOnlyWhenConfigured) {
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output);
    detectcalc_test::scratch_home home;
    {
      linking_world w;
      w.u.cfg.conti_read.is_output_file = output;
      w.word("get", {{"g", 0, 3}, {"eh", 3, 10}, {"t", 10, 13}},
             {{"property", std::int32_t{0x10}}, {"add_phone_size", std::int32_t{2}}, {"diff_like", 1.5f}});
      w.word("up", {{"ah", 13, 17}, {"p", 17, 21}});
      w.word("go", {{"g", 21, 24}, {"ow", 24, 30}}, {{"property", std::int32_t{0x10}}});
      EXPECT_EQ(w.run(), 0);
    }
    const std::string file = home.debug_folder() + "/continuas_check.txt";
    EXPECT_EQ(std::filesystem::exists(file), output);
    if (output) {
      // Means: consonants g 3, t 3, p 4, g 3 -> 3.25; vowels eh 7, ah 4, ow 6 -> 5.666667.
      EXPECT_EQ(testutil::ReadText(file),
                "get\tup\t3\t3.250000\t1.000000\t4\t5.666667\t1.000000\t0\t0.000000\t0.000000\t0.000000\t0.000000\t2\t"
                "1.500000\tcorrect!\n\t"
                "go\t\t0\t0.000000\t0.000000\t0\t0.000000\t0.000000\t0\t0.000000\t0.000000\t0.000000\t0.000000\t0\t"
                "0.000000\terror!\n\t\n");
    }
    EXPECT_FALSE(std::filesystem::exists("continuas_check.txt"));
  }
}

using pause_world = prosody_world<detectcalc::sense_group_pause>;

TEST(SenseGroupPause, FactoryValuesUntilInit) {
  detectcalc::sense_group_pause p;
  EXPECT_FLOAT_EQ(p.improper_pause_rate(), 1.4f);
  EXPECT_FLOAT_EQ(p.min_pitch_size(), 10.0f);
  pause_world w;
  w.u.cfg.improper_pause_rate = 2.0f;
  w.u.cfg.conti_read.min_pitch_size = 4.0f;
  ASSERT_EQ(w.check.init(), 0);
  EXPECT_FLOAT_EQ(w.check.improper_pause_rate(), 2.0f);
  EXPECT_FLOAT_EQ(w.check.min_pitch_size(), 4.0f);
}

// Phones of 10 frames; joins inside groups span 20 frames (last phone start to next first phone
// end), so m2 = 20 and B = 1.4 * 20 = 28 with the shipped rate; the pitch gap must reach 3.
TEST(SenseGroupPause, MarksMissingPauses) {
  struct row {
    const char* what;
    std::function<void(pause_world&)> build;  // the word judged is word 1 (werr_msg 0xA00 before)
    std::optional<std::int32_t> werr;         // none: not written
  } rows[] = {
      {"pause of 20 frames is present",
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}});
         w.word("c", {{"k", 40, 50}});
         w.word("d", {{"d", 50, 60}});
       },
       0xA00},
      {"no pause: 0x100 replaces the earlier bits",
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}});
         w.word("c", {{"k", 20, 30}});
         w.word("d", {{"d", 30, 40}});
       },
       0x100},
      {"span long enough but the pitch gap below 3",
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}, {"pitch_end", std::int32_t{39}}});
         w.word("c", {{"k", 41, 50}});
         w.word("d", {{"d", 50, 60}});
       },
       0x100},
      {"a long join inside a group is left out of m2",
       // m1 = 10: the join a-b spans 110 > 30 and is not counted; m2 = 20 (c-d), B = 28 < 35.
       // Counted, it would make m2 = 65 and flag the span of 35.
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 100, 110}}, {{"property", std::int32_t{2}}});
         w.word("c", {{"k", 125, 135}});
         w.word("d", {{"d", 135, 145}});
       },
       0xA00},
      {"phones with phone_dp_message 16 are left out of m1",
       // m1 = 10, so the join a-b of 30 is left out of m2 (20) and the span of 30 passes B = 28.
       // With the 200-frame phone counted m1 would be 48, the join would enter m2 (25) and B = 35
       // would flag the span.
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 200, 16}, {"ax", 200, 210}});
         w.word("b", {{"b", 220, 230}}, {{"property", std::int32_t{2}}});
         w.word("c", {{"k", 240, 250}});
         w.word("d", {{"d", 250, 260}});
       },
       0xA00},
      {"deleted words are passed over to the next spoken one",
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}});
         w.word("x", {}, {{"dp_message", std::int32_t{16}}});
         w.word("c", {{"k", 20, 30}});
         w.word("d", {{"d", 30, 40}});
       },
       0x100},
      {"no spoken word follows: not judged",
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}});
         w.word("x", {{"k", 20, 30}}, {{"dp_message", std::int32_t{16}}});
       },
       0xA00},
      {"the word itself deleted: not judged",
       [](pause_world& w) {
         w.word("a", {{"ax", 0, 10}});
         w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}, {"dp_message", std::int32_t{16}}});
         w.word("c", {{"k", 20, 30}});
       },
       0xA00},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pause_world w;
    r.build(w);
    w.t.set(w.words[1], {{"werr_msg", std::int32_t{0xA00}}});
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.werr(1), *r.werr);
  }
}

// Each judged group end is logged at the debug level with what was measured (the model fitter's
// rows): span 20 (last phone start 10 to the next first phone's end 30), m2 20, pitch gap 1.
TEST(SenseGroupPause, LogsEachJudgedGroupEnd) {
  pexapi_test::test_log log;
  pause_world w;
  w.word("a", {{"ax", 0, 10}});
  w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}, {"pitch_end", std::int32_t{19}}});
  w.word("c", {{"k", 20, 30}}, {{"pitch_beg", std::int32_t{20}}});
  w.word("d", {{"d", 30, 40}});
  EXPECT_EQ(w.run(), 0);
  EXPECT_NE(log.text().find("detectcalc::sense_group_pause::judged b -1 span=20 m2=20 gap=1"), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("judged a "), std::string::npos);  // only group ends are judged
}

TEST(SenseGroupPause, UnreadableBoundsEndTheRun) {
  pexapi_test::test_log log;
  pause_world w;
  w.word("a", {{"ax", 0, 10}});
  w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{2}}});
  DOMElement* c = w.word("c", {{"k", 20, 30}});
  DOMElement* phone = w.t.rec->first_at_level(c, "phone", 1);
  w.t.rec->remove_value(phone, "end_pos");
  EXPECT_EQ(w.run(), 2055);
  EXPECT_NE(log.text().find("sense_group_pause::final_run get ATTR_BEG_POS or ATTR_END_POS failed"), std::string::npos);
  EXPECT_EQ(w.werr(1), 0);
}

// The linking bit survives a missing pause only when the pause check runs first: it replaces
// "werr_msg". The module over the real factory, with a word that ends a sense group and is linked
// to the next one, which starts two frames later.
TEST(DetectcalcChain, PauseCheckBeforeLinkCheckKeepsBothMarks) {
  struct row {
    const char* list;
    std::int32_t werr;
  } rows[] = {
      {"sense_group_pause|conti_read", 0x300},
      {"conti_read|sense_group_pause", 0x100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    linking_world w;
    w.word("a", {{"ax", 0, 10}});
    w.word("b", {{"b", 10, 20}}, {{"property", std::int32_t{0x12}}});
    w.word("c", {{"k", 22, 32}});
    w.word("d", {{"d", 32, 42}});
    detectcalc::detected_computing m;
    w.u.put("sub_module", "value", r.list);
    m.set_cfg_units(&w.u.own, &w.u.category);
    m.set_data(&w.t.tree);
    ASSERT_EQ(m.init(), 0);
    ASSERT_EQ(m.ready(), 0);
    ASSERT_TRUE(m.is_ready());
    ASSERT_EQ(m.first_run(0), 0);
    ASSERT_EQ(m.final_run(0), 0);
    EXPECT_EQ(w.werr(1), r.werr);
    EXPECT_EQ(m.fini(), 0);
  }
}

}  // namespace
