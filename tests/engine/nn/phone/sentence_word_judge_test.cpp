// A word of a sentence judged three ways in its place on posteriors that say exactly the phones
// given (a head sure of the phone its row names): as written, with a learner's change, as
// another word; the place's neighbours and frames; what is left unjudged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/nn/phone/sentence_word_judge.h"
#include "tests/engine/nn/phone/testutil/head_file.h"

namespace {

using phone::phone_run;

std::unique_ptr<phone::head> sure_head() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("sentence_judge_" + std::to_string(getpid()) + ".safetensors")).string();
  std::ofstream(path, std::ios::binary) << phone_test::sure_head_bytes("6");
  std::string error;
  auto h = phone::head::load(path, &error);
  std::filesystem::remove(path);
  EXPECT_TRUE(h) << error;
  return h;
}

// The posteriors of rows saying `said`, each phone over 3 frames after two blank frames.
phone::phone_posteriors posteriors_of(const phone::head& h, const phone_run& said) {
  w2v::letter_posteriors pass;
  pass.rows = phone_test::rows_saying(said, 3, &pass.frames);
  pass.row_layer = 6;
  pass.row_width = static_cast<int>(phone_test::dictionary_phones().size());
  pass.tokens = 1;
  pass.logprob.assign(static_cast<std::size_t>(pass.frames), 0.0f);
  phone::phone_posteriors post;
  std::string error;
  EXPECT_TRUE(h.posteriors(pass, &post, &error)) << error;
  return post;
}

std::vector<phone::transfer_rule> rules_of(const std::vector<std::pair<const char*, double>>& keys) {
  std::vector<phone::transfer_rule> out;
  for (const auto& [key, w] : keys) {
    phone::transfer_rule r;
    EXPECT_TRUE(phone::parse_transfer_rule(key, w, &r)) << key;
    out.push_back(r);
  }
  return out;
}

std::string run_text(const phone_run& run) {
  std::string out;
  for (const std::string& p : run) out += (out.empty() ? "" : " ") + p;
  return out;
}

// The word alone in the answer ("think"), said as written, with a learner's change, with a change
// no rule makes, as another word, with two changes; and a homophone-like change that a rule makes
// into another word stays the accent.
TEST(SentenceWordJudge, CallsTheWordAsReadInAnAccentOrAnother) {
  const auto h = sure_head();
  const std::vector<phone::transfer_rule> rules =
      rules_of({{"TH>S", 0.69}, {"NG>N", 1.1}, {"$>AH", 4.0}, {"IH>IY", 2.56}, {"T$>", 2.08}});
  const struct {
    const char* what;
    phone_run paper, said;
    phone::word_call call;
    const char* accent;  // the best variant ("" for none expected to win)
    int changed_first, changed_end, changed_said;
  } cases[] = {
      {"as written", {"TH", "IH", "NG", "K"}, {"TH", "IH", "NG", "K"}, phone::word_call::as_read, "", -2, -2, 0},
      {"th said as s", {"TH", "IH", "NG", "K"}, {"S", "IH", "NG", "K"}, phone::word_call::accent, "S IH NG K", 0, 1, 1},
      {"two rules", {"TH", "IH", "NG", "K"}, {"S", "IH", "N", "K"}, phone::word_call::accent, "S IH N K", 0, 3, 3},
      {"a vowel after the final consonant", {"B", "EH", "D"}, {"B", "EH", "D", "AH"}, phone::word_call::accent,
       "B EH D AH", 3, 3, 1},
      {"a final t left out", {"K", "AE", "T"}, {"K", "AE"}, phone::word_call::accent, "K AE", 2, 3, 0},
      // B for TH is no learner's change here: another word one phone away ("bink").
      {"a change no rule makes", {"TH", "IH", "NG", "K"}, {"B", "IH", "NG", "K"}, phone::word_call::other, "", -2, -2, 0},
      {"another word", {"TH", "IH", "NG", "K"}, {"M", "AA", "R", "CH"}, phone::word_call::other, "", -2, -2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const phone::phone_posteriors post = posteriors_of(*h, c.said);
    phone::sentence_word_place place;
    place.first = 0;
    place.last = post.frames - 1;
    const phone::sentence_word_judgement j = phone::judge_in_sentence(post, *h, {c.paper}, rules, place);
    ASSERT_TRUE(j.judged);
    EXPECT_EQ(j.call, c.call) << "paper " << j.paper << " accent " << j.accent << " rival " << j.rival << " free "
                              << j.free << " " << run_text(j.rival_phones);
    EXPECT_LE(std::max(j.paper, std::max(j.accent, j.rival)), j.free + 1e-6);
    if (c.call == phone::word_call::accent) {
      EXPECT_EQ(run_text(j.accent_phones), c.accent);
      EXPECT_EQ(j.changed_first, c.changed_first);
      EXPECT_EQ(j.changed_end, c.changed_end);
      EXPECT_EQ(j.changed_said, c.changed_said);
      EXPECT_FALSE(j.accent_rules.empty());
      EXPECT_GE(j.accent - j.paper, phone::sentence_word_options{}.accent_margin);
    }
  }
}

// In a sentence: each word over its own frames between its neighbours' phones; a learner's change
// in one word leaves the next word as written, and the rules' cost counts (a change dearer than
// what it gains is no accent).
TEST(SentenceWordJudge, JudgesEachWordInItsPlace) {
  const auto h = sure_head();
  // "think so" said "S IH NG K S OW": two blank frames, then 4 frames a phone (3 and a blank).
  const phone::phone_posteriors post = posteriors_of(*h, {"S", "IH", "NG", "K", "S", "OW"});
  const auto frame_of = [](int phone_index, int offset) { return 2 + 4 * phone_index + offset; };
  phone::sentence_word_place think;
  think.after = "S";
  think.first = 0;
  think.last = frame_of(4, 2);
  phone::sentence_word_place so;
  so.before = "K";
  so.first = frame_of(3, 0);
  so.last = post.frames - 1;
  const auto cheap = rules_of({{"TH>S", 0.69}});
  const phone::sentence_word_judgement a = phone::judge_in_sentence(post, *h, {{"TH", "IH", "NG", "K"}}, cheap, think);
  EXPECT_EQ(a.call, phone::word_call::accent);
  const phone::sentence_word_judgement b = phone::judge_in_sentence(post, *h, {{"S", "OW"}}, cheap, so);
  EXPECT_EQ(b.call, phone::word_call::as_read);
  EXPECT_NEAR(b.paper, b.free, 1e-3);
  // A rule dearer than the frames' evidence against the paper: no accent (the variant is still no
  // rival: the free path is what leads the word).
  const auto dear = rules_of({{"TH>S", 80.0}});
  const phone::sentence_word_judgement c = phone::judge_in_sentence(post, *h, {{"TH", "IH", "NG", "K"}}, dear, think);
  EXPECT_NE(c.call, phone::word_call::accent);
  // The best of several readings is the paper.
  const phone::sentence_word_judgement d =
      phone::judge_in_sentence(post, *h, {{"TH", "IH", "NG", "K"}, {"S", "IH", "NG", "K"}}, cheap, think);
  EXPECT_EQ(d.reading, 1);
  EXPECT_EQ(d.call, phone::word_call::as_read);
}

// A word said with three of the rules' changes at three places ("think" said "S IY N K"): a
// learner's accent where variants take three rules, another word where they take two (the best
// variant is still a phone off) or where the bound scores none of three.
TEST(SentenceWordJudge, VariantsOfThreeRulesWithinTheBound) {
  const auto h = sure_head();
  const auto rules = rules_of({{"TH>S", 0.69}, {"IH>IY", 2.56}, {"NG>N", 1.1}});
  const phone::phone_posteriors post = posteriors_of(*h, {"S", "IY", "N", "K"});
  phone::sentence_word_place place;
  place.last = post.frames - 1;
  const struct {
    const char* what;
    int max_rules, max_variants;
    phone::word_call call;
  } cases[] = {
      {"three rules", 3, 256, phone::word_call::accent},
      {"two rules", 2, 256, phone::word_call::other},
      {"three rules, none scored", 3, 0, phone::word_call::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    phone::sentence_word_options options;
    options.max_rules = c.max_rules;
    options.max_variants = c.max_variants;
    const phone::sentence_word_judgement j =
        phone::judge_in_sentence(post, *h, {{"TH", "IH", "NG", "K"}}, rules, place, options);
    ASSERT_TRUE(j.judged);
    EXPECT_EQ(j.call, c.call) << "paper " << j.paper << " accent " << j.accent << " free " << j.free;
    if (c.call == phone::word_call::accent) {
      EXPECT_EQ(run_text(j.accent_phones), "S IY N K");
      EXPECT_EQ(j.accent_rules, "TH>S+IH>IY+NG>N");
      EXPECT_NEAR(j.accent, j.free - (0.69 + 2.56 + 1.1), 1e-3);
    }
  }
  // Another word of the same length the rules cannot reach stays another word with three rules.
  const phone::phone_posteriors march = posteriors_of(*h, {"M", "AA", "R", "CH"});
  phone::sentence_word_place whole;
  whole.last = march.frames - 1;
  EXPECT_EQ(phone::judge_in_sentence(march, *h, {{"TH", "IH", "NG", "K"}}, rules, whole).call, phone::word_call::other);
}

// The word weighed against its neighbours alone ("a cat sat"): said, it leads the neighbours'
// path by its phones' evidence; left out ("a sat"), the neighbours alone fit its place better; the
// sentence's first word has the next word only; an answer's only word has no such hypothesis.
TEST(SentenceWordJudge, WeighsTheWordAgainstItsNeighboursAlone) {
  const auto h = sure_head();
  const phone_run cat = {"K", "AE", "T"};
  const auto frame_of = [](int phone_index, int offset) { return 2 + 4 * phone_index + offset; };
  // Said: AH K AE T S AE T; "cat" between AH (phone 0) and S (phone 4).
  const phone::phone_posteriors said = posteriors_of(*h, {"AH", "K", "AE", "T", "S", "AE", "T"});
  const phone::sentence_word_place in_said{"AH", "S", frame_of(0, 0), frame_of(4, 2)};
  const phone::sentence_word_judgement j = phone::judge_in_sentence(said, *h, {cat}, {}, in_said);
  ASSERT_TRUE(j.judged);
  EXPECT_EQ(j.call, phone::word_call::as_read);
  EXPECT_GT(j.paper - j.skip, 30.0);
  // Left out: AH S AE T; the aligned paper gave "cat" a few frames of the neighbours' own.
  const phone::phone_posteriors left_out = posteriors_of(*h, {"AH", "S", "AE", "T"});
  const phone::sentence_word_place in_left_out{"AH", "S", frame_of(0, 0), frame_of(1, 2)};
  const phone::sentence_word_judgement k = phone::judge_in_sentence(left_out, *h, {cat}, {}, in_left_out);
  ASSERT_TRUE(k.judged);
  EXPECT_LT(std::max(k.paper, k.accent) - k.skip, -30.0);
  EXPECT_NEAR(k.skip, k.free, 1e-3);
  // The first word ("cat sat" said "K AE T S AE T"): the next word's phone alone.
  const phone::phone_posteriors first = posteriors_of(*h, {"K", "AE", "T", "S", "AE", "T"});
  const phone::sentence_word_place at_start{"", "S", 0, frame_of(3, 2)};
  const phone::sentence_word_judgement f = phone::judge_in_sentence(first, *h, {cat}, {}, at_start);
  ASSERT_TRUE(f.judged);
  EXPECT_GT(f.paper - f.skip, 30.0);
  // Alone in the answer: nothing to weigh it against.
  const phone::phone_posteriors alone = posteriors_of(*h, cat);
  const phone::sentence_word_judgement a = phone::judge_in_sentence(alone, *h, {cat}, {}, {"", "", 0, alone.frames - 1});
  ASSERT_TRUE(a.judged);
  EXPECT_FALSE(std::isfinite(a.skip));
}

// What a native reading says for the dictionary's reading is the word as written, not another
// word one phone away: the weak "to" ("T AH"), "enter" without its r; a word's first T said D is
// another word ("do"), and so is a change no native reading makes ("tie" for "to"). The skip
// hypothesis and the accent are still weighed against the dictionary's readings alone.
TEST(SentenceWordJudge, ANativeReadingIsNoRival) {
  const auto h = sure_head();
  const struct {
    const char* what;
    phone_run paper, said;
    phone::word_call call;
    bool native_best;  // the native reading fits best of the word's hypotheses
  } cases[] = {
      {"the weak to", {"T", "UW"}, {"T", "AH"}, phone::word_call::as_read, true},
      {"enter without its r", {"EH", "N", "T", "ER"}, {"EH", "N", "T", "AH"}, phone::word_call::as_read, true},
      {"or without its r", {"AO", "R"}, {"AO"}, phone::word_call::as_read, true},
      {"to said as do", {"T", "UW"}, {"D", "UW"}, phone::word_call::other, false},
      {"to said as tie", {"T", "UW"}, {"T", "AY"}, phone::word_call::other, false},
      {"to as written", {"T", "UW"}, {"T", "UW"}, phone::word_call::as_read, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Between "go" and "me": from the first frame of the OW before the word to the last of the M
    // after it (two blank frames, then 4 frames a phone: 3 and a blank).
    phone_run said = {"OW"};
    said.insert(said.end(), c.said.begin(), c.said.end());
    said.push_back("M");
    const phone::phone_posteriors post = posteriors_of(*h, said);
    const int m = static_cast<int>(said.size()) - 1;
    const phone::sentence_word_place place{"OW", "M", 2, 2 + 4 * m + 2};
    const phone::sentence_word_judgement j = phone::judge_in_sentence(post, *h, {c.paper}, {}, place);
    ASSERT_TRUE(j.judged);
    EXPECT_EQ(j.call, c.call) << "paper " << j.paper << " native " << j.native << " rival " << j.rival << " "
                              << run_text(j.rival_phones) << " free " << j.free;
    EXPECT_EQ(j.native > j.paper, c.native_best);
    EXPECT_NEAR(j.word(), std::max(j.paper, std::max(j.native, j.accent)), 1e-9);
    if (c.native_best) {
      // The rival is never the native reading itself, and the skip lead reads the paper's path.
      EXPECT_NE(run_text(j.rival_phones), run_text(c.said));
      EXPECT_LT(j.paper, j.native);
    }
  }
}

// Nothing to judge: no reading, a reading of phones the head has not, frames outside the answer,
// a neighbour the head does not know.
TEST(SentenceWordJudge, LeavesUnjudgedWhatCannotBeJudged) {
  const auto h = sure_head();
  const phone::phone_posteriors post = posteriors_of(*h, {"K", "AE", "T"});
  phone::sentence_word_place whole;
  whole.last = post.frames - 1;
  phone::sentence_word_place outside = whole;
  outside.last = post.frames;
  phone::sentence_word_place unknown = whole;
  unknown.before = "XX";
  const struct {
    const char* what;
    std::vector<phone_run> readings;
    phone::sentence_word_place place;
  } cases[] = {
      {"no reading", {}, whole},
      {"an unknown phone", {{"K", "QQ", "T"}}, whole},
      {"frames outside", {{"K", "AE", "T"}}, outside},
      {"an unknown neighbour", {{"K", "AE", "T"}}, unknown},
      {"too few frames", {{"K", "AE", "T", "S", "T", "R", "IY", "T", "S", "K", "AE", "T"}}, {"", "", 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const phone::sentence_word_judgement j = phone::judge_in_sentence(post, *h, c.readings, {}, c.place);
    EXPECT_FALSE(j.judged);
    EXPECT_EQ(j.call, phone::word_call::as_read);
  }
}

}  // namespace
