// The points a free answer covers, over a bag-of-words embedder (a text's vector counts its words,
// so a clause is as near a point as the words they share): the question read back whole, in
// part, or before an answer; half an answer against a whole one; the clauses and points cut from
// texts without punctuation; and the failures that leave the answer to the other rules.
#include "engine/features/freetxt/point_cover.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using eftr::point_words;

point_words words(const std::string& text) {
  std::istringstream in(text);
  point_words out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string joined(const std::vector<point_words>& runs) {
  std::string out;
  for (const point_words& run : runs) {
    if (!out.empty()) out += " / ";
    for (std::size_t i = 0; i < run.size(); ++i) out += (i ? " " : "") + run[i];
  }
  return out;
}

// A vector of word counts over the words met so far (the vocabulary grows as texts come).
struct bag_embedder {
  std::map<std::string, std::size_t> vocabulary;
  int calls = 0;
  bool fail = false;
  eftr::point_embedder fn() {
    return [this](const std::string& text, std::vector<float>* v) {
      ++calls;
      if (fail) return false;
      v->assign(64, 0.0f);
      for (const std::string& w : words(text)) {
        const auto it = vocabulary.emplace(w, vocabulary.size()).first;
        if (it->second < v->size()) (*v)[it->second] += 1.0f;
      }
      return true;
    };
  }
};

TEST(PointCover, WhatTheAnswerSharesWithTheQuestionIsTakenOut) {
  const point_words question = words("do you have a pet tell me about it");
  struct row {
    const char* what;
    const char* answer;
    const char* left;
  } rows[] = {
      {"read whole", "do you have a pet tell me about it", ""},
      {"read in part", "do you have a pet", ""},
      {"read then answered", "do you have a pet tell me about it i have a small dog called max",
       "i have a small dog called max"},
      {"answered with two words of it", "i have a small dog", "i have a small dog"},
      {"read in the middle", "yes do you have a pet a dog", "yes / a dog"},
      {"sentence markers left out", "<s> do you have a pet </s>", ""},
  };
  for (const row& r : rows) EXPECT_EQ(joined(eftr::without_question(words(r.answer), question)), r.left) << r.what;
  // The question read back with a word heard otherwise ("favorite" for "favourite"): the short
  // rest beside what it shares goes too, a short answer on its own stays.
  const point_words favourite = words("what is your favourite subject");
  EXPECT_EQ(joined(eftr::without_question(words("what is your favorite subject"), favourite, true)), "");
  EXPECT_EQ(joined(eftr::without_question(words("what is your favorite subject"), favourite, false)), "favorite subject");
  EXPECT_EQ(joined(eftr::without_question(words("music"), favourite, true)), "music");
  EXPECT_EQ(joined(eftr::without_question(words("what is your favorite subject my favourite subject is music"), favourite, true)),
            "favorite subject my favourite subject is music");
  // A right answer that says what the question says keeps the rest, as its point does.
  EXPECT_EQ(joined(eftr::without_question(words("i want to be a doctor in the future"),
                                          words("what do you want to be in the future"))),
            "i / a doctor");
}

TEST(PointCover, ClausesAndPointsAreCutBeforeTheWordsThatOpenThem) {
  const auto clauses = eftr::answer_clauses(words("there is a puppy at home and we go out so he can run"), {});
  for (const char* want : {"there is a puppy at home and we go out so he can run", "there is a puppy at home",
                           "and we go out", "so he can run", "there is a puppy at home and we go out",
                           "and we go out so he can run"})
    EXPECT_NE(std::find(clauses.begin(), clauses.end(), want), clauses.end()) << want;
  // A lone word before an opener stays with what follows; the count is held.
  eftr::point_options pieces_only;
  pieces_only.windows = false;
  const auto lone = eftr::answer_clauses(words("yes and i like it"), {}, 24, pieces_only);
  EXPECT_EQ(lone.size(), 1u);
  EXPECT_EQ(lone.front(), "yes and i like it");
  EXPECT_LE(eftr::answer_clauses(words("a b and c d and e f and g h and i j and k l and m n and o p and q r"), {}, 5).size(), 5u);
  // One clause of eight words gives windows of four and six words, every second word on, so that
  // it may make two points.
  const auto windows = eftr::answer_clauses(words("they meet at the gate at half past"), {});
  for (const char* want : {"they meet at the", "at the gate at", "gate at half past", "at the gate at half past", "at half past"})
    EXPECT_EQ(std::count(windows.begin(), windows.end(), want), want == std::string("at half past") ? 0 : 1) << want;

  // A reference of two sentences makes two points; one sentence is cut into its clauses, a short
  // tail kept with the clause before it.
  EXPECT_EQ(joined(eftr::reference_points({words("I have a dog"), words("He runs")})), "i have a dog / he runs");
  EXPECT_EQ(joined(eftr::reference_points({words("noodles are best because my mother makes them")})),
            "noodles are best / because my mother makes them");
  EXPECT_EQ(joined(eftr::reference_points({words("i like it and so")})), "i like it and so");
}

TEST(PointCover, HalfAnAnswerCoversHalfAndTheQuestionNothing) {
  const point_words question = words("what is your school like");
  const std::vector<std::vector<point_words>> answers = {
      {words("my school is big and has a nice library"), words("the teachers are kind")},
      {words("there are many trees around my school"), words("we play football after class")}};
  eftr::point_cover_rule rule;
  rule.low = 0.2f;
  rule.high = 0.9f;
  struct row {
    const char* what;
    const char* answer;
    float low, high;
    int best;
  } rows[] = {
      {"the whole of a reference", "my school is big and has a nice library and the teachers are kind", 0.99f, 1.0f, 0},
      {"its first point", "my school is big and has a nice library", 0.45f, 0.7f, 0},
      {"the other reference's second point", "we play football after class", 0.3f, 0.55f, 1},
      {"the question read back", "what is your school like", 0.0f, 0.0f, -2},
      {"the question read in part", "what is your", 0.0f, 0.0f, -2},
      {"the question read, then answered", "what is your school like the teachers are kind and my school is big and has a nice library",
       0.99f, 1.0f, 0},
      {"nothing heard", "", 0.0f, 0.0f, -2},
  };
  for (const row& r : rows) {
    bag_embedder bag;
    const eftr::point_cover c = eftr::cover_points(words(r.answer), answers, question, bag.fn(), rule);
    ASSERT_TRUE(c.valid) << r.what;
    EXPECT_GE(c.share, r.low) << r.what;
    EXPECT_LE(c.share, r.high) << r.what;
    if (r.best >= 0) EXPECT_EQ(c.answer, r.best) << r.what;
    EXPECT_EQ(c.points.size(), 2u) << r.what;
  }
  // The point that was said is covered whole, the one left out not at all.
  bag_embedder bag;
  const eftr::point_cover half = eftr::cover_points(words("the teachers are kind"), answers, question, bag.fn(), rule);
  EXPECT_FLOAT_EQ(half.points[1], 1.0f);
  EXPECT_FLOAT_EQ(half.points[0], 0.0f);
  // A point weighs its words: the short one said is a third of the answer's.
  EXPECT_NEAR(half.share, 4.0f / 13.0f, 1e-5);
}

TEST(PointCover, WithoutVectorsOrPointsThereIsNoCover) {
  bag_embedder bag;
  const std::vector<std::vector<point_words>> answers = {{words("i have a dog")}};
  EXPECT_FALSE(eftr::cover_points(words("i have a dog"), {}, {}, bag.fn()).valid);
  EXPECT_FALSE(eftr::cover_points(words("i have a dog"), {{}}, {}, bag.fn()).valid);
  EXPECT_FALSE(eftr::cover_points(words("i have a dog"), answers, {}, eftr::point_embedder{}).valid);
  bag.fail = true;
  EXPECT_FALSE(eftr::cover_points(words("i have a dog"), answers, words("do you have a pet"), bag.fn()).valid);
}

}  // namespace
