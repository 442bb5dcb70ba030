/*
 * Checks the letter beam search by feeding it made-up posteriors and comparing the words it
 * returns with the script they were built from. Most tests follow one path: a script string gives
 * the letter in each frame, posteriors_of turns it into log probabilities, and search runs the
 * beam over a vocabulary built from k_words. A small back-off language model with hand-set scores
 * makes the preferred word predictable, and some tests pass none at all. The tests for the node
 * bound and for bad input call ctc::beam_search directly, because search itself expects success.
 */
#include "engine/decode/ctc/ctc_beam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

using ctc_test::english_letters;
using ctc_test::posteriors_of;
using ctc_test::reading;
using ctc_test::set_frame;
using ctc_test::token_of;

// A tiny back-off model: unigrams and bigrams by word text, log10.
class tiny_lm : public ctc::beam_lm {
 public:
  tiny_lm(const ctc::beam_vocabulary& v, std::map<std::string, double> uni, std::map<std::pair<std::string, std::string>, double> bi = {})
      : v_(v), uni_(std::move(uni)), bi_(std::move(bi)) {}
  // Looks up the pair of previous word and word first, then falls back to the single word less
  // 0.5, then to -99. With {"brown", "bear"} at -0.5 that pair scores -0.5, while a word listed
  // only as a unigram of -1 scores -1.5. The first argument is ignored, so context reaches back
  // one word only.
  double log10_prob(int, int w2, int word) const override {
    // A negative index means there is no previous word, so it must be caught before v_.word is
    // asked for its text.
    const std::string prev = w2 < 0 ? "<s>" : v_.word(w2);
    const std::string w = word == k_sentence_end ? "</s>" : v_.word(word);
    const auto b = bi_.find({prev, w});
    if (b != bi_.end()) return b->second;
    const auto u = uni_.find(w);
    // -99 in log10 all but rules a word out, so a test must list each word it wants to see, and
    // usually "</s>" as well.
    return u != uni_.end() ? u->second - 0.5 : -99.0;
  }

 private:
  // Held by reference: the vocabulary must outlive the model, so each test declares it first.
  const ctc::beam_vocabulary& v_;
  std::map<std::string, double> uni_;
  std::map<std::pair<std::string, std::string>, double> bi_;
};

// Turns word indices back into dictionary text, so expectations do not depend on the order of
// k_words.
std::vector<std::string> texts(const ctc::beam_vocabulary& v, const ctc::beam_hypothesis& h) {
  std::vector<std::string> out;
  for (const ctc::beam_word& w : h.words) out.push_back(v.word(w.word));
  return out;
}

// The tests rely on this mix: "bear" and "beer" differ in one letter, "book" and "bok" only in a
// doubled one, and no word starts with Z. Adding or removing a word changes the counts 12 and 10
// checked below.
const std::vector<std::string> k_words = {"i", "saw", "a", "brown", "bear", "beer", "book", "bok", "don't", "4th", "café", "the"};

ctc::beam_result search(const w2v::letter_posteriors& p, const ctc::beam_vocabulary& v, const ctc::beam_lm* lm,
                        ctc::beam_options o = {}) {
  ctc::beam_result r;
  std::string error;
  EXPECT_EQ(ctc::beam_search(p, english_letters(), v, lm, o, &r, &error), ctc::beam_ok) << error;
  return r;
}

TEST(CtcBeamVocabulary, SpellsWordsInTheNetworksLettersAndLeavesOutTheUnspellable) {
  const ctc::beam_vocabulary v(k_words, english_letters());
  EXPECT_EQ(v.size(), 12);
  EXPECT_EQ(v.spelt(), 10);  // "4th" and "café" have no letters
  int node = 0;
  // Walks the tree from its root, node 0, one token at a time. The tokens are capitals, yet the
  // word found at the end is the dictionary's own lower-case spelling.
  for (char c : std::string("DON'T")) node = v.child(node, token_of(english_letters(), c));
  ASSERT_GE(node, 0);
  EXPECT_EQ(v.word(v.word_at(node)), "don't");
  EXPECT_EQ(v.child(0, token_of(english_letters(), 'Z')), -1);
}

TEST(CtcBeamSearch, RecognisesAReadingWithItsWordsFramesAndPosteriors) {
  const ctc::beam_vocabulary v(k_words, english_letters());
  const tiny_lm lm(v, {{"i", -1}, {"saw", -1}, {"a", -1}, {"brown", -1}, {"bear", -1}, {"</s>", -1}});
  const std::string script = reading({"I", "SAW", "A", "BROWN", "BEAR"});
  const ctc::beam_result r = search(posteriors_of(english_letters(), script), v, &lm);
  ASSERT_FALSE(r.nbest.empty());
  EXPECT_EQ(texts(v, r.nbest[0]), (std::vector<std::string>{"i", "saw", "a", "brown", "bear"}));
  ASSERT_EQ(r.slots.size(), 5u);
  // "I" is the first letter after three frames of silence; "SAW" starts after "|_" and I's 3 frames.
  EXPECT_EQ(r.nbest[0].words[0].first_frame, 3);
  EXPECT_EQ(r.nbest[0].words[0].last_frame, 4);
  EXPECT_EQ(r.nbest[0].words[1].first_frame, 8);
  // The last frame is inclusive: S, A and W take two frames each with a blank between them, 8
  // frames in all, so 8 to 15.
  EXPECT_EQ(r.nbest[0].words[1].last_frame, 15);
  for (std::size_t j = 0; j < r.slots.size(); ++j) {
    EXPECT_EQ(r.slots[j].front().word, r.nbest[0].words[j].word);
    EXPECT_GT(r.nbest[0].words[j].posterior, 0.5);
    EXPECT_LE(r.nbest[0].words[j].posterior, 1.0);
  }
  // The weights are shares over the returned hypotheses, so they add up to 1.
  double sum = 0;
  for (const auto& h : r.nbest) sum += h.weight;
  EXPECT_NEAR(sum, 1.0, 1e-9);
}

// Frames that hold "BEAR" and "BEER" alike: the language model decides, and the word loses
// posterior to its rival.
TEST(CtcBeamSearch, TheLanguageModelDecidesBetweenSpellingsTheLettersLeaveOpen) {
  const ctc::beam_vocabulary v(k_words, english_letters());
  const auto& L = english_letters();
  std::string script = reading({"BROWN", "BEAR"});
  w2v::letter_posteriors p = posteriors_of(L, script);
  const std::size_t at = script.rfind("AA");  // the third letter of BEAR
  // Both frames of the letter get A and E at the same 0.46, so the letters favour neither word and
  // only the bigram scores separate them.
  for (std::size_t f = at; f < at + 2; ++f)
    set_frame(&p, static_cast<int>(f), {{token_of(L, 'A'), 0.46}, {token_of(L, 'E'), 0.46}});
  struct row {
    const char* name;
    double bear, beer;
    const char* expected;
  };
  for (const row& c : {row{"bear preferred", -0.5, -3.0, "bear"}, row{"beer preferred", -3.0, -0.5, "beer"}}) {
    SCOPED_TRACE(c.name);
    const tiny_lm lm(v, {{"brown", -1}, {"</s>", -0.1}}, {{{"brown", "bear"}, c.bear}, {{"brown", "beer"}, c.beer}});
    const ctc::beam_result r = search(p, v, &lm);
    ASSERT_EQ(r.nbest[0].words.size(), 2u);
    EXPECT_EQ(v.word(r.nbest[0].words[1].word), c.expected);
    ASSERT_GE(r.slots[1].size(), 2u);  // the rival is an alternative in the same place
    EXPECT_LT(r.nbest[0].words[1].posterior, 0.99);
    // "brown" precedes both rivals and so keeps its share, while the second word has to split its
    // own with the other spelling.
    EXPECT_GT(r.nbest[0].words[0].posterior, r.nbest[0].words[1].posterior);
  }
}

TEST(CtcBeamSearch, CasesOfLettersAndSilence) {
  const ctc::beam_vocabulary v(k_words, english_letters());
  const tiny_lm lm(v, {{"i", -1}, {"saw", -1}, {"book", -1}, {"bok", -1}, {"the", -1}, {"don't", -1}, {"</s>", -0.1}});
  struct row {
    const char* name;
    std::string script;
    std::vector<std::string> expected;
  };
  // Equal letters in neighbouring frames merge into one and a blank keeps them apart: OO_OO gives
  // two letters and "book", OOOO gives one and "bok".
  const row cases[] = {
      {"no frames", "", {}},
      {"only blanks", "__________", {}},
      {"only delimiters and blanks", "_|_||__|_", {}},
      {"letters of no dictionary word are passed over", reading({"I", "SAW", "XYZZY"}), {"i", "saw"}},
      {"a word with no delimiter before the end", "__II_", {"i"}},
      {"a blank between repeated letters", "BB_OO_OO_KK__", {"book"}},
      {"held letters collapse", "BBOOOOKK__", {"bok"}},
      {"an apostrophe inside a word", reading({"DON'T"}), {"don't"}},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    const ctc::beam_result r = search(posteriors_of(english_letters(), c.script), v, &lm);
    // Even a script of no frames gives one hypothesis, with no words in it.
    ASSERT_FALSE(r.nbest.empty());
    EXPECT_EQ(texts(v, r.nbest[0]), c.expected);
    EXPECT_EQ(r.slots.size(), c.expected.size());
  }
}

// The network often hears no delimiter between two words, or writes a word the dictionary lacks
// glued to the next one: a word may end on its last letter with the next word's first letter
// right after it, so the words after such a run are not lost.
TEST(CtcBeamSearch, WordsTheNetworkRunsTogether) {
  const ctc::beam_vocabulary v(k_words, english_letters());
  const tiny_lm lm(v, {{"i", -1}, {"saw", -1}, {"a", -1}, {"the", -1}, {"book", -1}, {"bear", -1}, {"</s>", -0.1}});
  constexpr double k_only_on_delimiters = std::numeric_limits<double>::infinity();
  struct row {
    const char* name;
    std::string script;
    double join_cost;
    std::vector<std::string> expected;
  };
  // The "AAAA" row sets the join cost to 0, so splitting would be free and only the merging of
  // held letters keeps it one word. The "AA_AA" row pays 4.0 and still gives two words, since the
  // blank allows a second A.
  const row cases[] = {
      {"no delimiter anywhere", "___II_SSAAWW_TTHHEE_BBOO_OOKK___", 4.0, {"i", "saw", "the", "book"}},
      {"two words glued among delimited ones", reading({"I", "SAWA", "BOOK"}), 4.0, {"i", "saw", "a", "book"}},
      {"letters of no word between two words stay out", reading({"SAWXYZ", "BOOK"}), 4.0, {"saw", "book"}},
      {"a letter held on without a blank is one word", "___AAAA___", 0.0, {"a"}},
      {"a word repeated across the join needs its blank", "___AA_AA___", 4.0, {"a", "a"}},
      {"joins off: the glued word's neighbour is lost", reading({"I", "SAWA", "BOOK"}), k_only_on_delimiters,
       {"i", "saw", "book"}},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    ctc::beam_options o;
    // An infinite cost switches joins off, leaving the delimiter as the only way to end a word
    // between others.
    o.join_cost = c.join_cost;
    // The network's peaks are sharp: a delimiter it did not hear is below the frame's floor and
    // never tried, so only a join ends a word there.
    const ctc::beam_result r = search(posteriors_of(english_letters(), c.script, 0.99999), v, &lm, o);
    ASSERT_FALSE(r.nbest.empty());
    EXPECT_EQ(texts(v, r.nbest[0]), c.expected);
    EXPECT_EQ(r.slots.size(), c.expected.size());
    // The joined words keep frames of their own, in order.
    for (std::size_t j = 1; j < r.nbest[0].words.size(); ++j)
      EXPECT_GT(r.nbest[0].words[j].first_frame, r.nbest[0].words[j - 1].last_frame);
  }
}

TEST(CtcBeamSearch, BoundsOfTheBeam) {
  const ctc::beam_vocabulary v(k_words, english_letters());
  const w2v::letter_posteriors p = posteriors_of(english_letters(), reading({"I", "SAW", "THE", "BOOK"}));
  {
    SCOPED_TRACE("a beam of one is the best path through the dictionary");
    ctc::beam_options o;
    o.beam = 1;
    o.nbest = 5;
    const ctc::beam_result r = search(p, v, nullptr, o);
    EXPECT_EQ(texts(v, r.nbest[0]), (std::vector<std::string>{"i", "saw", "the", "book"}));
    // Five were asked for, but a beam of one has a single hypothesis to return.
    EXPECT_EQ(r.nbest.size(), 1u);
  }
  {
    SCOPED_TRACE("no more hypotheses than asked");
    ctc::beam_options o;
    o.beam = 8;
    o.nbest = 3;
    o.token_floor = 30;  // every token tried
    const ctc::beam_result r = search(p, v, nullptr, o);
    EXPECT_LE(r.nbest.size(), 3u);
  }
  {
    SCOPED_TRACE("past the prefix store's bound: a clear error, nothing half written");
    ctc::beam_options o;
    // The reading spells 11 letters, already more than this bound.
    o.max_nodes = 10;
    ctc::beam_result r;
    // Filled beforehand so that the check for empty slots shows the failed search cleared the
    // caller's old result.
    r.slots.resize(3);
    std::string error;
    EXPECT_EQ(ctc::beam_search(p, english_letters(), v, nullptr, o, &r, &error), ctc::beam_too_large);
    EXPECT_NE(error.find("bound"), std::string::npos);
    EXPECT_TRUE(r.nbest.empty());
    EXPECT_TRUE(r.slots.empty());
  }
}

TEST(CtcBeamSearch, RefusesInputItCannotRead) {
  const auto L = english_letters();
  const ctc::beam_vocabulary v(k_words, L);
  const w2v::letter_posteriors good = posteriors_of(L, reading({"I"}));
  struct row {
    const char* name;
    w2v::letter_posteriors p;
    w2v::letter_set letters;
  };
  // Each row copies the good input and spoils one thing, so a refusal can be traced to that
  // change.
  std::vector<row> cases;
  {
    w2v::letter_posteriors p = good;
    p.tokens = 31;
    cases.push_back({"token count differs", p, L});
  }
  {
    w2v::letter_posteriors p = good;
    p.logprob.pop_back();
    cases.push_back({"values do not fill the frames", p, L});
  }
  {
    w2v::letter_posteriors p = good;
    p.logprob[7] = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"a NaN", p, L});
  }
  {
    w2v::letter_posteriors p = good;
    // These are log probabilities, and a probability of at most 1 has a logarithm of at most 0.
    p.logprob[7] = 0.5f;
    cases.push_back({"a value above 0", p, L});
  }
  {
    w2v::letter_set l = L;
    l.word_delimiter = -1;
    cases.push_back({"no word delimiter", good, l});
  }
  {
    w2v::letter_set l = L;
    l.blank = 40;
    cases.push_back({"no valid blank", good, l});
  }
  for (const row& c : cases) {
    SCOPED_TRACE(c.name);
    ctc::beam_result r;
    std::string error;
    EXPECT_EQ(ctc::beam_search(c.p, c.letters, v, nullptr, {}, &r, &error), ctc::beam_bad_input);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(r.nbest.empty());
  }
}

}  // namespace
