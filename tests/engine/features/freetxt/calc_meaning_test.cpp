// The meaning calculators over a tiny sentence encoder in the hub's layout (a folder source): an
// answer that is a reference answer, the question read back, another text; the sentence markers
// left out; and without the model, the values that leave the answer to the words-shared rows.
#include "engine/features/freetxt/calc_meaning.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/features/freetxt/freetxt_factory.h"
#include "engine/features/freetxt/meaning_model.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using eftr::freetxt_input;

struct meaning_world {
  testutil::ScratchDir dir{"/tmp/freetxt_meaningXXXXXX"};
  eftr::eftr_freetxt_factory factory{"freetxt"};
  std::vector<std::unique_ptr<eftr::calculator_i>> made;
  meaning_world() {
    eftr::meaning_model::set_loader_for_tests({});
    sbert::testutil::write_tiny_sbert(dir.path(), sbert::testutil::tiny_shape{}, 21);
  }
  ~meaning_world() { eftr::meaning_model::set_loader_for_tests({}); }
  std::string source() const { return "folder " + dir.path(); }
  float value(const char* name, freetxt_input* in) {
    made.emplace_back(factory.create(name));
    EXPECT_NE(made.back(), nullptr) << name;
    EXPECT_EQ(made.back()->set_input(in), 0);
    return made.back()->value();
  }
};

void heard(freetxt_input* in, const std::vector<std::string>& words) {
  in->onebest_words.clear();
  for (const std::string& w : words) in->onebest_words.push_back({w, 0, 0, 0, 1.0f});
}

TEST(FreetxtMeaning, SimilaritiesAndTheGap) {
  meaning_world w;
  freetxt_input in;
  in.meaning_source = w.source();
  in.answers = {{"the", "cat", "sat", "on", "the", "mat"}, {"a", "dog", "sat"}};
  in.title_words = {"playing", "a", "dog"};
  // A reference answer said (the markers left out): similarity 1 and no gap.
  heard(&in, {"<s>", "a", "dog", "sat", "</s>"});
  EXPECT_NEAR(w.value("meaning_answer", &in), 1.0f, 1e-5);
  EXPECT_NEAR(w.value("meaning_gap", &in), 0.0f, 1e-5);
  // The question read back: similarity 1 with it, and the gap 2 - 2a (closer to the question than
  // to any answer).
  heard(&in, {"playing", "a", "dog"});
  const float a = w.value("meaning_answer", &in);
  EXPECT_LT(a, 1.0f);
  EXPECT_NEAR(w.value("meaning_question", &in), 1.0f, 1e-5);
  EXPECT_NEAR(w.value("meaning_gap", &in), 2.0f - 2.0f * a, 1e-5);
  // Without question words the question similarity is 0.
  in.title_words.clear();
  EXPECT_FLOAT_EQ(w.value("meaning_question", &in), 0.0f);
}

TEST(FreetxtMeaning, WithoutTheModelTheWordsDecide) {
  meaning_world w;
  pexapi_test::test_log log;
  for (const std::string& source : {std::string(), "folder " + w.dir.path() + "/none", std::string("hub no-org/no-model")}) {
    SCOPED_TRACE(source);
    freetxt_input in;
    in.meaning_source = source;
    in.answers = {{"a", "dog", "sat"}};
    heard(&in, {"a", "dog", "sat"});
    EXPECT_FLOAT_EQ(w.value("meaning_answer", &in), eftr::k_no_meaning);
    EXPECT_FLOAT_EQ(w.value("meaning_question", &in), eftr::k_no_meaning);
    EXPECT_FLOAT_EQ(w.value("meaning_gap", &in), 0.0f);
  }
  // A model that cannot be had is named once in the log, with the command that fetches a hub one.
  const std::string text = log.text();
  const std::string line = "the sentence-meaning model \"hub no-org/no-model\" is not installed";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line), text.rfind(line)) << text;
  EXPECT_NE(text.find("snapshot_download as s; print(s('no-org/no-model'"), std::string::npos) << text;
  std::string why;
  EXPECT_EQ(eftr::meaning_model::get("hub no-org/no-model", &why), nullptr);
  EXPECT_NE(why.find("vocab.txt"), std::string::npos) << why;
}

TEST(FreetxtMeaning, PointsCoveredGoIntoTheListAfterTheirShare) {
  meaning_world w;
  freetxt_input in;
  in.meaning_source = w.source();
  in.answers = {{"the", "cat", "sat", "on", "the", "mat", "a", "dog", "ran"}};
  in.answer_points = {{{"the", "cat", "sat", "on", "the", "mat"}, {"a", "dog", "ran"}}};
  in.title_words = {"what", "did", "the", "pets", "do"};
  // A point said word for word is covered whole; the list carries the share, then each point's cover.
  heard(&in, {"<s>", "the", "cat", "sat", "on", "the", "mat", "</s>"});
  w.made.emplace_back(w.factory.create("meaning_points"));
  eftr::calculator_i* c = w.made.back().get();
  ASSERT_EQ(c->set_input(&in), 0);
  const float share = c->value();
  eftr::score_list list;
  ASSERT_EQ(c->output(&list), 0);
  ASSERT_EQ(list.size(), 3u);
  for (const auto& [name, item] : list) EXPECT_EQ(name, "meaning_points");
  EXPECT_FLOAT_EQ(list[0].second.score, share);
  EXPECT_FLOAT_EQ(list[1].second.score, 1.0f);
  EXPECT_GE(share, 6.0f / 9.0f - 1e-5f);
  EXPECT_LE(share, 1.0f);
  // The question read back covers nothing.
  heard(&in, {"what", "did", "the", "pets", "do"});
  EXPECT_FLOAT_EQ(w.value("meaning_points", &in), 0.0f);
  // Without points, or without the model, there is no share (the score then reads the gap).
  in.answer_points.clear();
  EXPECT_FLOAT_EQ(w.value("meaning_points", &in), -1.0f);
  in.answer_points = {{{"a", "dog", "ran"}}};
  in.meaning_source.clear();
  EXPECT_FLOAT_EQ(w.value("meaning_points", &in), -1.0f);
}

TEST(FreetxtMeaning, TheModelLoadsOnceAndRemembersVectors) {
  meaning_world w;
  int loads = 0;
  eftr::meaning_model::set_loader_for_tests([&](const std::string& folder, std::string* error) {
    ++loads;
    return sbert::model::load(folder, error);
  });
  const eftr::meaning_model* m = eftr::meaning_model::get(w.source(), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(eftr::meaning_model::get(w.source(), nullptr), m);
  EXPECT_EQ(loads, 1);
  std::vector<float> first, again, direct;
  ASSERT_TRUE(m->vector_of("the cat sat", &first));
  ASSERT_TRUE(m->vector_of("the cat sat", &again));
  std::string error;
  ASSERT_TRUE(m->encoder().embed("the cat sat", &direct, &error));
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, direct);
}

}  // namespace
