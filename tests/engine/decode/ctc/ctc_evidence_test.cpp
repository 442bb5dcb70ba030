#include "engine/decode/ctc/ctc_evidence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/decode/ctc/force_align.h"
#include "engine/decode/ctc/gop.h"
#include "engine/decode/ctc/spelling.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

using ctc::word_outcome;

// One letter a paper word's outcome: m matched, n matched near, s substituted, d deleted, u unspelt.
std::string outcomes(const ctc::evidence& ev) {
  std::string out;
  for (const auto& w : ev.words) {
    switch (w.outcome) {
      case word_outcome::matched: out += w.near ? 'n' : 'm'; break;
      case word_outcome::substituted: out += 's'; break;
      case word_outcome::deleted: out += 'd'; break;
      case word_outcome::unspelt: out += 'u'; break;
    }
  }
  return out;
}

// "TEXT@after" for every inserted word.
std::string inserted(const ctc::evidence& ev) {
  std::string out;
  for (const auto& i : ev.inserted) {
    if (!out.empty()) out += ' ';
    out += i.text + "@" + std::to_string(i.after_word);
  }
  return out;
}

ctc::evidence evidence_of(const w2v::letter_posteriors& p, const std::vector<std::string>& paper,
                          const ctc::evidence_options& options = {}) {
  ctc::evidence ev;
  std::string error;
  EXPECT_EQ(ctc::word_evidence(p, ctc_test::english_letters(), paper, options, &ev, &error), 0) << error;
  EXPECT_EQ(ev.words.size(), paper.size());
  return ev;
}

// What the reading says against the paper: every paper word's outcome, the heard words of the
// substituted ones, the inserted words and where they stand.
TEST(CtcEvidence, OutcomesOfDesignedReadings) {
  const w2v::letter_set s = ctc_test::english_letters();
  struct row {
    const char* what;
    std::vector<std::string> paper;
    std::vector<std::string> said;
    const char* outcomes;
    std::vector<std::string> heard;  // per paper word, "" where not asserted
    const char* inserted;
  } rows[] = {
      {"right reading", {"Good", "morning,", "everyone."}, {"GOOD", "MORNING", "EVERYONE"}, "mmm", {}, ""},
      {"swapped word", {"I", "like", "green", "apples"}, {"I", "LIKE", "RED", "APPLES"}, "mmsm", {"", "", "RED", ""}, ""},
      {"dropped word", {"I", "like", "green", "apples"}, {"I", "LIKE", "APPLES"}, "mmdm", {}, ""},
      {"extra word", {"I", "like", "apples"}, {"I", "LIKE", "RED", "APPLES"}, "mmm", {}, "RED@1"},
      {"extra first word", {"like", "apples"}, {"WE", "LIKE", "APPLES"}, "mm", {}, "WE@-1"},
      {"extra last word", {"like", "apples"}, {"LIKE", "APPLES", "TOO"}, "mm", {}, "TOO@1"},
      {"near spelling", {"the", "colour", "red"}, {"THE", "COLOR", "RED"}, "mnm", {"", "COLOR", ""}, ""},
      // The heard word's frames count too: the "S" the paper's letters leave to the gap.
      {"short words are not near", {"the", "cat"}, {"THE", "CATS"}, "ms", {"", "CATS"}, ""},
      {"another letter is another word", {"a", "house"}, {"A", "HORSE"}, "ms", {"", "HORSE"}, ""},
      {"split word", {"see", "you", "today"}, {"SEE", "YOU", "TO", "DAY"}, "mmm", {"", "", "TO DAY"}, ""},
      {"joined words", {"every", "day"}, {"EVERYDAY"}, "mm", {"EVERYDAY", ""}, ""},
      {"hyphenated word", {"twenty-one", "boats"}, {"TWENTY", "ONE", "BOATS"}, "mm", {"TWENTY ONE", ""}, ""},
      {"hyphenated word said as one", {"twenty-one"}, {"TWENTYONE"}, "m", {}, ""},
      {"half a hyphenated word", {"twenty-one", "boats"}, {"TWENTY", "BOATS"}, "sm", {"TWENTY", ""}, ""},
      {"unspelt words", {"I", "have", "2", "cats", "&", "dogs"}, {"I", "HAVE", "TWO", "CATS", "AND", "DOGS"},
       "mmumum", {"", "", "TWO", "", "AND", ""}, ""},
      {"tree maker labels", {"good_0_0", "morning_0_1"}, {"GOOD", "MORNING"}, "mm", {}, ""},
      {"empty paper", {}, {"HELLO", "THERE"}, "", {}, "HELLO@-1 THERE@-1"},
      {"nothing of the paper", {"hello", "there"}, {"GOOD", "MORNING"}, "ss", {"GOOD", "MORNING"}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto p = ctc_test::posteriors_of(s, ctc_test::reading(r.said));
    const ctc::evidence ev = evidence_of(p, r.paper);
    EXPECT_TRUE(ev.aligned);
    EXPECT_EQ(outcomes(ev), r.outcomes);
    EXPECT_EQ(inserted(ev), r.inserted);
    for (std::size_t i = 0; i < r.heard.size(); ++i)
      if (!r.heard[i].empty()) EXPECT_EQ(ev.words[i].heard, r.heard[i]) << "paper word " << i;
    EXPECT_EQ(ev.heard.size(), r.said.size());
    // Every aligned word has its span, in paper order, without overlaps (but for a word left
    // out, whose span is the whole paper's alignment's).
    int last = -1;
    for (const auto& w : ev.words) {
      ASSERT_TRUE(w.aligned) << w.word;
      if (w.outcome == word_outcome::deleted) continue;
      EXPECT_GT(w.first_frame, last) << w.word;
      EXPECT_GE(w.last_frame, w.first_frame) << w.word;
      last = w.last_frame;
    }
    // The inserted words are heard words, with their frames and a confidence.
    for (const auto& in : ev.inserted) {
      ASSERT_GE(in.heard_index, 0);
      EXPECT_EQ(ev.heard[static_cast<std::size_t>(in.heard_index)].text, in.text);
      EXPECT_EQ(ev.heard[static_cast<std::size_t>(in.heard_index)].first_frame, in.first_frame);
      EXPECT_NEAR(in.confidence, 0.9, 1e-6);
    }
  }
}

// The forced evidence: a right reading's words score near 0 against the free letters; a word the
// reading did not say (swapped, or dropped with or without a pause in its place) scores far below,
// and a dropped word's neighbours keep their frames. (The swapped paper word shares no letter
// with its neighbours, which would give its forced letters theirs.)
TEST(CtcEvidence, GoodnessOfPronunciation) {
  const w2v::letter_set s = ctc_test::english_letters();
  const std::vector<std::string> paper = {"I", "like", "brown", "apples"};
  struct row {
    std::string script;
    int bad_word;  // -1: every word right
  } rows[] = {{ctc_test::reading({"I", "LIKE", "BROWN", "APPLES"}), -1},
              {ctc_test::reading({"I", "LIKE", "RED", "APPLES"}), 2},
              {ctc_test::reading({"I", "LIKE"}) + "|_______" + ctc_test::reading({"APPLES"}, 0), 2},
              {ctc_test::reading({"I", "LIKE", "APPLES"}), 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.script);
    const ctc::evidence ev = evidence_of(ctc_test::posteriors_of(s, r.script), paper);
    for (int i = 0; i < static_cast<int>(paper.size()); ++i) {
      const auto& w = ev.words[static_cast<std::size_t>(i)];
      SCOPED_TRACE(w.word);
      EXPECT_LE(w.gop, 0.0);
      EXPECT_LE(w.letter_gop_min, w.letter_gop_mean);
      EXPECT_LE(w.forced, w.free + 1e-9);
      if (i == r.bad_word) {
        EXPECT_LT(w.gop, -1.0);
        EXPECT_LT(w.letter_gop_min, -2.0);
      } else {
        EXPECT_GT(w.gop, -0.05);
        EXPECT_NEAR(w.letter_gop_min, 0.0, 1e-6);
      }
    }
  }
}

// One letter of "CAT" said less clearly (its frames sharing their mass with "E"): the letter level
// finds it, the word level follows. The free decoding hears "CET" once "E" wins; while the paper's
// letters explain the word nearly as well (gop at or above substitution_gop), it still counts as
// the paper word, written otherwise (near_sound).
TEST(CtcEvidence, AMispronouncedLetterLowersTheLetterGop) {
  const w2v::letter_set s = ctc_test::english_letters();
  const int a = ctc_test::token_of(s, 'A'), e = ctc_test::token_of(s, 'E');
  struct row {
    double p_a, p_e;
    const char* outcome;  // with the default substitution_gop
    const char* heard;    // the free decoding's outcome alone (no substitution_gop)
    double letter_min;    // log(p_a / p_e) when E wins, else 0
  } rows[] = {{0.9, 0.02, "m", "m", 0.0},
              {0.45, 0.4, "m", "m", 0.0},
              {0.4, 0.45, "m", "s", std::log(0.4 / 0.45)},  // 2 frames x -0.12 over 8: near_sound
              {0.1, 0.8, "s", "s", std::log(0.1 / 0.8)}};   // 2 frames x -2.08 over 8
  double last_gop = 1.0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.p_a);
    const std::string script = ctc_test::reading({"CAT"});  // "___CC_AA_TT___"
    w2v::letter_posteriors p = ctc_test::posteriors_of(s, script);
    for (int f = 0; f < p.frames; ++f)
      if (script[static_cast<std::size_t>(f)] == 'A') ctc_test::set_frame(&p, f, {{a, r.p_a}, {e, r.p_e}});
    const ctc::evidence ev = evidence_of(p, {"cat"});
    ASSERT_EQ(ev.words.size(), 1u);
    EXPECT_EQ(outcomes(ev), r.outcome);
    EXPECT_EQ(ev.words[0].near_sound, std::string(r.outcome) != r.heard);
    if (r.p_e > r.p_a) EXPECT_EQ(ev.words[0].heard, "CET");
    EXPECT_NEAR(ev.words[0].letter_gop_min, r.letter_min, 1e-5);
    EXPECT_NEAR(ev.words[0].letter_gop_mean, r.letter_min / 3, 1e-5);
    EXPECT_LE(ev.words[0].gop, last_gop);
    last_gop = ev.words[0].gop;
    ctc::evidence_options as_heard;
    as_heard.substitution_gop = 1.0;  // above 0: off
    EXPECT_EQ(outcomes(evidence_of(p, {"cat"}, as_heard)), r.heard);
  }
  EXPECT_LT(last_gop, -0.5);
}

// A voice that runs its words into one another is written as one heard word over several paper
// words: the first is paired with it, the rest are left without a heard word. With
// run_together_gop each word of the run is judged on its own span: one whose letters were said
// there counts as heard, one said otherwise does not, and the first is no longer another word
// said in its place. A heard word in a single word's place, and a run that is another text, keep
// their outcomes; the rule off keeps the free decoding's.
TEST(CtcEvidence, WordsRunTogetherAreJudgedOnTheirOwnSpans) {
  const w2v::letter_set s = ctc_test::english_letters();
  struct row {
    const char* what;
    std::vector<std::string> paper;
    std::vector<std::string> said;
    const char* outcomes;     // with run_together_gop -1.5
    const char* off;          // with the rule off (the default)
    std::vector<bool> longer; // heard_longer per paper word with the rule on ({}: none)
  } rows[] = {
      {"a run said right", {"would", "you", "like", "a", "cup", "of", "tea"}, {"WOULD", "YOU", "LIKEACUPOFTEA"},
       "mmmmmmm", "mmsdddd", {}},
      {"a run said as spoken", {"would", "you", "like", "a", "cup", "of", "tea"}, {"WOULD", "YOU", "LIKEACAPAVTI"},
       "mmmmmmm", "mmsdddd", {}},
      {"a run with a word said otherwise", {"would", "you", "like", "a", "cup", "of", "tea"},
       {"WOULD", "YOU", "LIKEACUPINTEA"}, "mmmmmdm", "mmsdddd", {}},
      {"a run of another text", {"like", "a", "cup", "of", "tea"}, {"HORSEBIRDJUMPS"}, "sdddd", "sdddd", {}},
      {"another word in one word's place", {"a", "sunny", "day"}, {"GOTTER", "SUNNY", "DAY"}, "smm", "smm",
       {true, false, false}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto p = ctc_test::posteriors_of(s, ctc_test::reading(r.said));
    EXPECT_EQ(outcomes(evidence_of(p, r.paper)), r.off);
    ctc::evidence_options on;
    on.run_together_gop = -1.5;
    const ctc::evidence ev = evidence_of(p, r.paper, on);
    EXPECT_EQ(outcomes(ev), r.outcomes);
    for (std::size_t i = 0; i < ev.words.size(); ++i) {
      const ctc::paper_word_evidence& w = ev.words[i];
      EXPECT_EQ(w.heard_longer, i < r.longer.size() && r.longer[i]) << w.word;
      // A word of the run heard keeps the figures of its sounds: a right word loses nothing and
      // shows no letter said as another.
      EXPECT_EQ(w.run_together, r.off[i] != 'm' && r.outcomes[i] == 'm') << w.word;
      if (w.run_together) {
        EXPECT_GE(w.gop, -0.3) << w.word;
        EXPECT_GE(w.letter_gop_min, -1.5) << w.word;
      }
    }
  }
}

// A word read by its sounds (the letters of one sound in connected speech standing for one
// another, on an alignment by sound): "of" said AV and "tea" said TI fit as said, while their
// letters as written do not; a word said as another stays far off both ways.
TEST(CtcEvidence, WordsReadByTheirSounds) {
  const w2v::letter_set s = ctc_test::english_letters();
  const std::vector<int> classes = ctc::sound_classes(s);
  struct row {
    const char* word;
    const char* said;
    bool fits;  // by its sounds: gop and every letter at -0.3 or better
  } rows[] = {
      {"of", "AV", true},     {"tea", "TI", true},   {"cup", "CAP", true},  {"quick", "KWIK", false},
      {"cat", "DOG", false},  {"of", "IN", false},   {"tree", "TRI", true}, {"is", "IZ", true},
  };
  const ctc::speller sp(s);
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.word) + " said " + r.said);
    const auto p = ctc_test::posteriors_of(s, ctc_test::reading({r.said}));
    const std::vector<ctc::spelling> words = {sp.spell(r.word)};
    const ctc::forced_alignment as_written = ctc::force_align(p, s, words);
    const ctc::forced_alignment by_sound = ctc::force_align(ctc::sound_posteriors(p, classes), s, words);
    ASSERT_TRUE(as_written.aligned && by_sound.aligned);
    const ctc::word_gop own = ctc::score_word(p, as_written.words[0], words[0].tokens);
    const ctc::word_gop sounds = ctc::score_word_sounds(p, by_sound.words[0], words[0].tokens, classes, s);
    EXPECT_EQ(sounds.gop >= -0.3 && sounds.letter_min >= -0.3, r.fits) << sounds.gop << " " << sounds.letter_min;
    EXPECT_LT(own.letter_min, -1.5) << "the letters as written fit";
  }
}

// Bad input: a clear error 6, nothing left of an earlier answer.
TEST(CtcEvidence, MismatchedShapesAreError6) {
  const w2v::letter_set s = ctc_test::english_letters();
  const auto good = ctc_test::posteriors_of(s, ctc_test::reading({"HELLO"}));
  struct row {
    const char* what;
    w2v::letter_posteriors p;
    w2v::letter_set letters;
  };
  std::vector<row> rows;
  {
    row r{"fewer tokens than letters", good, s};
    r.p.tokens = 31;
    r.p.logprob.resize(static_cast<std::size_t>(r.p.frames) * 31);
    rows.push_back(r);
  }
  {
    row r{"values short of frames x tokens", good, s};
    r.p.logprob.pop_back();
    rows.push_back(r);
  }
  {
    row r{"more frames than values", good, s};
    r.p.frames += 1;
    rows.push_back(r);
  }
  {
    row r{"negative frames", good, s};
    r.p.frames = -1;
    r.p.logprob.clear();
    rows.push_back(r);
  }
  {
    row r{"a value that is not a number", good, s};
    r.p.logprob[7] = std::nanf("");
    rows.push_back(r);
  }
  {
    row r{"a value above 0", good, s};
    r.p.logprob[40] = 0.5f;
    rows.push_back(r);
  }
  {
    row r{"blank outside the letters", good, s};
    r.letters.blank = 32;
    rows.push_back(r);
  }
  {
    row r{"delimiter outside the letters", good, s};
    r.letters.word_delimiter = 40;
    rows.push_back(r);
  }
  {
    row r{"no letters", good, w2v::letter_set{}};
    rows.push_back(r);
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ctc::evidence ev = evidence_of(good, {"hello"});  // an earlier answer's evidence
    ASSERT_FALSE(ev.heard.empty());
    std::string error;
    EXPECT_EQ(ctc::word_evidence(r.p, r.letters, {"hello"}, {}, &ev, &error), 6);
    EXPECT_NE(error.find("ctc::word_evidence"), std::string::npos) << error;
    EXPECT_TRUE(ev.words.empty());
    EXPECT_TRUE(ev.heard.empty());
    EXPECT_TRUE(ev.inserted.empty());
    EXPECT_FALSE(ev.aligned);
  }
  // A probability of 0 (-inf) is a log-probability.
  w2v::letter_posteriors zero = good;
  for (int f = 0; f < zero.frames; ++f) zero.logprob[static_cast<std::size_t>(f) * 32 + 31] = -INFINITY;
  EXPECT_EQ(outcomes(evidence_of(zero, {"hello"})), "m");
}

// An answer too short for the paper: no forced alignment, but the free decoding's outcome.
TEST(CtcEvidence, TooShortAnswersKeepTheFreeOutcome) {
  const w2v::letter_set s = ctc_test::english_letters();
  struct row {
    const char* script;
    std::vector<std::string> paper;
    const char* outcomes;
  } rows[] = {
      {"HI", {"hi", "there", "my", "good", "friend"}, "mdddd"},
      {"_", {"hello"}, "d"},
      {"", {"hello", "2"}, "du"},
      {"B_O_OK", {"book", "now"}, "md"},
      {"______", {"hello", "there"}, "dd"},
      {"LL", {"ill"}, "s"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.script);
    const ctc::evidence ev = evidence_of(ctc_test::posteriors_of(s, r.script), r.paper);
    EXPECT_FALSE(ev.aligned);
    EXPECT_EQ(outcomes(ev), r.outcomes);
    for (const auto& w : ev.words) {
      EXPECT_FALSE(w.aligned);
      EXPECT_EQ(w.first_frame, -1);
      EXPECT_EQ(w.last_frame, -1);
      EXPECT_EQ(w.gop, 0.0);
    }
  }
  // No paper and no frames: nothing to say, and that is no error.
  const ctc::evidence none = evidence_of(ctc_test::posteriors_of(s, ""), {});
  EXPECT_TRUE(none.aligned);
  EXPECT_TRUE(none.heard.empty());
}

// A 60 s answer of a 150-word paper with one word swapped, one dropped and one put in: every
// other word matched with its gop near 0, the three found where they are. Back-pointers past the
// direct store give the same alignment; an answer x paper past the work bound is not aligned, and
// keeps the free outcome.
TEST(CtcEvidence, LongAnswer) {
  const w2v::letter_set s = ctc_test::english_letters();
  const std::vector<std::string> paper = ctc_test::long_paper(150);
  std::vector<std::string> said = paper;
  said[40] = "SHIPS";  // no word of the paper
  said.erase(said.begin() + 80);                // paper word 80 dropped
  said.insert(said.begin() + 120, "INDEED");  // after paper word 120 (said 119)
  const auto p = ctc_test::posteriors_of(s, ctc_test::padded(ctc_test::reading(said), 3000));
  ASSERT_EQ(p.frames, 3000);
  const ctc::evidence ev = evidence_of(p, paper);
  ASSERT_TRUE(ev.aligned);
  std::string want(150, 'm');
  want[40] = 's';
  want[80] = 'd';
  EXPECT_EQ(outcomes(ev), want);
  EXPECT_EQ(inserted(ev), "INDEED@120");
  EXPECT_EQ(ev.words[40].heard, said[40]);
  int last = -1;
  for (int i = 0; i < 150; ++i) {
    const auto& w = ev.words[static_cast<std::size_t>(i)];
    if (i == 80) continue;  // left out: its span is the whole paper's alignment's
    EXPECT_GT(w.first_frame, last) << i;
    last = w.last_frame;
    // The neighbours of the word left out keep their own frames (aligned again without it).
    if (i != 40) EXPECT_GT(w.gop, -0.05) << i << " " << w.word;
  }
  EXPECT_LT(ev.words[40].gop, -1.0);
  EXPECT_LT(ev.words[80].gop, -1.0);

  // Back-pointers past the direct store: the same alignment in segments.
  ctc::evidence_options segmented;
  segmented.bounds.direct_bytes = 1 << 20;  // under the 3,000 frames x ~2,000 states of this answer
  const ctc::evidence again = evidence_of(p, paper, segmented);
  ASSERT_TRUE(again.aligned);
  for (std::size_t i = 0; i < paper.size(); ++i) {
    EXPECT_EQ(again.words[i].first_frame, ev.words[i].first_frame) << i;
    EXPECT_EQ(again.words[i].last_frame, ev.words[i].last_frame) << i;
    EXPECT_EQ(again.words[i].gop, ev.words[i].gop) << i;
    EXPECT_EQ(again.words[i].letter_gop_min, ev.words[i].letter_gop_min) << i;
  }
  ctc::evidence_options small;
  small.bounds.max_cells = 1 << 20;
  const ctc::evidence bounded = evidence_of(p, paper, small);
  EXPECT_FALSE(bounded.aligned);
  EXPECT_EQ(outcomes(bounded), want);
  EXPECT_EQ(inserted(bounded), "INDEED@120");
  EXPECT_EQ(bounded.words[0].first_frame, -1);
}

// The free decoding is a seam: another decoder's words are aligned the same way.
TEST(CtcEvidence, TakesTheCallersDecoder) {
  struct fixed_decoder : ctc::free_decoder {
    std::vector<ctc::heard_word> decode(const w2v::letter_posteriors&, const w2v::letter_set&) const override {
      return {{"GOOD", 3, 10, 0.8}, {"DEAR", 12, 20, 0.5}, {"MORNING", 22, 40, 0.7}, {"YOU", 42, 48, 0.6}};
    }
  } decoder;
  const w2v::letter_set s = ctc_test::english_letters();
  ctc::evidence_options options;
  options.decoder = &decoder;
  options.substitution_gop = 1.0;  // off: the posteriors say "ALL", keep the decoder's word
  const ctc::evidence ev = evidence_of(ctc_test::posteriors_of(s, ctc_test::reading({"GOOD", "MORNING", "ALL"})),
                                       {"good", "morning", "all"}, options);
  EXPECT_EQ(outcomes(ev), "mms");
  EXPECT_EQ(ev.words[2].heard, "YOU");
  EXPECT_EQ(ev.words[2].heard_index, 3);
  ASSERT_EQ(ev.inserted.size(), 1u);
  EXPECT_EQ(ev.inserted[0].text, "DEAR");
  EXPECT_EQ(ev.inserted[0].after_word, 0);
  EXPECT_DOUBLE_EQ(ev.inserted[0].confidence, 0.5);
  EXPECT_EQ(ev.inserted[0].first_frame, 12);
  EXPECT_EQ(ev.inserted[0].last_frame, 20);
  EXPECT_STREQ(ctc::outcome_name(ev.words[2].outcome), "substituted");

  // With the sound rule on: "YOU" over the frames of "ALL", which the posteriors say, is "all"
  // written otherwise; "YOU" over other frames (even past the answer's end) is another word.
  const auto p = ctc_test::posteriors_of(s, ctc_test::reading({"GOOD", "MORNING", "ALL"}));
  struct moved_decoder : ctc::free_decoder {
    int first, last;
    moved_decoder(int f, int l) : first(f), last(l) {}
    std::vector<ctc::heard_word> decode(const w2v::letter_posteriors&, const w2v::letter_set&) const override {
      return {{"GOOD", 3, 10, 0.8}, {"MORNING", 17, 35, 0.7}, {"YOU", first, last, 0.6}};
    }
  };
  struct row {
    int first, last;
    const char* outcomes;
  } rows[] = {{42, 48, "mmm"}, {0, 2, "mms"}, {60, 90, "mms"}, {-1, -1, "mms"}, {45, 400, "mmm"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.first);
    const moved_decoder moved(r.first, r.last);
    ctc::evidence_options sound;
    sound.decoder = &moved;
    const ctc::evidence e = evidence_of(p, {"good", "morning", "all"}, sound);
    EXPECT_EQ(outcomes(e), r.outcomes);
    EXPECT_EQ(e.words[2].near_sound, std::string(r.outcomes) == "mmm");
  }
}

}  // namespace
