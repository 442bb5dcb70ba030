#include "tools/scorefit/question_set.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using scorefit::question_answer;
using scorefit::question_kind;

// The read-the-question rule as the nonsense strategies apply it (A = 0.5, T = 0.6).
TEST(QuestionSet, TheReadTheQuestionRule) {
  const struct {
    float tw, ta;
    bool raised;
  } cases[] = {
      {0.6f, 0.3f, true},    // the answers hit the title less than A: tw at T counts
      {0.59f, 0.3f, false},  // ... below T
      {0.75f, 0.6f, false},  // the answers hit the title at least A: tw must reach ta + 0.2
      {0.9f, 0.6f, true},
      {0.7f, 0.5f, true},    // ta equal to A: the relative rule (0.7 = 0.5 + 0.2 counts)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tw " << c.tw << " ta " << c.ta);
    EXPECT_EQ(scorefit::reads_question(0.5f, 0.6f, c.tw, c.ta), c.raised);
  }
}

TEST(QuestionSet, EachTopicsQuestionAnswersAndTheNextTopicsAnswers) {
  const std::vector<question_answer> set = scorefit::question_set();
  ASSERT_EQ(set.size(), 9u * scorefit::k_question_topics);
  std::set<std::string> recordings;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const question_answer& a = set[i];
    EXPECT_EQ(a.paper, static_cast<int>(i / 9));
    const int k = static_cast<int>(i % 9);
    EXPECT_EQ(a.kind, k < 3 ? question_kind::question : k < 6 ? question_kind::answer : question_kind::offtopic);
    EXPECT_EQ(a.topic, k < 6 ? a.paper : (a.paper + 1) % scorefit::k_question_topics) << i;
    EXPECT_EQ(a.recording.rfind(std::string(scorefit::k_question_topic_list[a.topic].name) + "_", 0), 0u) << a.recording;
    recordings.insert(a.recording);
  }
  // Every recording answers its own paper once and the previous topic's once (the questions only
  // their own).
  EXPECT_EQ(recordings.size(), 6u * scorefit::k_question_topics);
  // The short forms' answers are the first of the full set's.
  const std::vector<question_answer> two = scorefit::question_set(2);
  ASSERT_EQ(two.size(), 18u);
  for (std::size_t i = 0; i < two.size(); ++i) EXPECT_EQ(two[i].recording, set[i].recording);
  // Split by the paper: all answers of a paper on one side, both sides taken.
  const std::vector<bool> train = scorefit::question_training(set);
  int papers_trained = 0;
  for (int p = 0; p < scorefit::k_question_topics; ++p) {
    for (int k = 1; k < 9; ++k) EXPECT_EQ(train[p * 9 + k], train[p * 9]) << p;
    papers_trained += train[p * 9];
  }
  EXPECT_GT(papers_trained, 0);
  EXPECT_LT(papers_trained, scorefit::k_question_topics);
  EXPECT_EQ(scorefit::question_paper_text(scorefit::k_question_topic_list[0]),
            "[topic]1. My pet||pet|dog|cat\n1.1. I have a small dog called Max. He likes to run in the park.\n1.2. My cat "
            "is white and very soft. She sleeps on my bed.\n[question]Do you have a pet? Tell me about it.\n");
}

// The thresholds of a small set: two papers, one whose answers hardly hit the title (ta 0.1) and
// one whose answers do (ta 0.5); the readings of the question hit it most.
TEST(QuestionSet, ThresholdsAtTheEqualErrorPoint) {
  const std::vector<question_answer> set = scorefit::question_set(2);
  std::vector<std::map<std::string, double>> rej(set.size());
  std::vector<bool> use(set.size(), true);
  const double tw[18] = {0.9, 0.8, 0.4, 0.1, 0.2, 0.0, 0.1, 0.0, 0.3,     // paper 0: readings, answers, others
                         0.9, 0.8, 0.85, 0.5, 0.6, 0.55, 0.2, 0.3, 0.1};  // paper 1: readings above ta + 0.2
  for (std::size_t i = 0; i < set.size(); ++i) {
    rej[i]["title_word_hit"] = tw[i];
    rej[i]["title_answer_hit"] = i < 9 ? 0.1 : 0.5;
  }
  const auto q = scorefit::fit_question_thresholds(set, rej, use);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->questions, 6);
  EXPECT_EQ(q->others, 12);
  // Paper 1's readings are told by the relative rule (A at or below its ta 0.5: tw at least 0.7),
  // paper 0's by T (A above its ta 0.1), which lies between its others' highest 0.3 and its lowest
  // reading 0.4: every reading found, no other answer raised.
  EXPECT_EQ(q->questions_found, 6);
  EXPECT_EQ(q->others_flagged, 0);
  EXPECT_LE(q->answer, 0.5f);
  EXPECT_GT(q->answer, 0.1f);
  EXPECT_GT(q->title, 0.3f);
  EXPECT_LE(q->title, 0.4f);
  const scorefit::question_thresholds again = scorefit::question_rates(q->answer, q->title, set, rej, use);
  EXPECT_EQ(again.questions_found, q->questions_found);
  EXPECT_EQ(again.others_flagged, q->others_flagged);
  // No readings of the question among the answers used: nothing to fit.
  std::vector<bool> answers_only(set.size(), false);
  for (std::size_t i = 0; i < set.size(); ++i) answers_only[i] = set[i].kind != question_kind::question;
  EXPECT_FALSE(scorefit::fit_question_thresholds(set, rej, answers_only));
}

}  // namespace
