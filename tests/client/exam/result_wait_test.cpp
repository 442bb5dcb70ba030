/*
 * Checks the counting that decides when a run's result may show. The tests load totals and done
 * counts for spoken and chosen answers, then ChoiceScored adds one choice and returns an outcome
 * drawn from both kinds. Begin and End switch the waiting state, and without it the outcome stays
 * Pending even when the counts are complete.
 */
#include "client/exam/result_wait.h"

#include <gtest/gtest.h>

namespace {

using Outcome = ResultWait::Outcome;

struct ChoiceCase {
  const char* what;
  bool waiting;
  // Done and failed add up towards the total: 1 + 1 of 2 gives SomeFailed, 1 + 1 of 3 stays
  // Pending.
  int voiceTotal, voiceDone, voiceFailed;
  // Count before the call, which adds one itself: 1 of 2 completes, 1 of 3 does not.
  int choiceTotal, choiceDoneBefore;
  Outcome expected;
};

TEST(ResultWaitTest, TheLastChoiceScoredSaysWhetherEveryAnswerIsIn) {
  const ChoiceCase cases[] = {
      {"every answer scored", true, 2, 2, 0, 2, 1, Outcome::AllScored},
      {"no spoken answer at all", true, 0, 0, 0, 1, 0, Outcome::AllScored},
      {"a chosen answer still out", true, 2, 2, 0, 3, 1, Outcome::Pending},
      {"a spoken answer still out", true, 2, 1, 0, 1, 0, Outcome::Pending},
      {"every spoken answer back, one failed", true, 2, 1, 1, 1, 0, Outcome::SomeFailed},
      {"one failed, another still out", true, 3, 1, 1, 1, 0, Outcome::Pending},
      {"not waiting: nothing to show", false, 1, 1, 0, 1, 0, Outcome::Pending},
      {"not waiting, one failed", false, 2, 1, 1, 1, 0, Outcome::Pending},
  };
  for (const ChoiceCase& c : cases) {
    ResultWait wait;
    if (c.waiting) wait.Begin();
    wait.SetVoice(c.voiceTotal, c.voiceDone, c.voiceFailed);
    wait.SetChoice(c.choiceTotal, c.choiceDoneBefore);
    EXPECT_EQ(wait.ChoiceScored(), c.expected) << c.what;
    EXPECT_EQ(wait.ChoiceDone(), c.choiceDoneBefore + 1) << c.what;
    EXPECT_EQ(wait.Waiting(), c.waiting) << c.what << ": the count alone ends no wait";
  }
}

TEST(ResultWaitTest, EndTellsWhetherItWasWaitingAndClearDoneKeepsTheTotals) {
  ResultWait wait;
  EXPECT_FALSE(wait.End());
  wait.Begin();
  EXPECT_TRUE(wait.End());
  EXPECT_FALSE(wait.End()) << "a second end finds no wait (a late time-out shows nothing twice)";

  wait.AddVoiceSent();
  wait.AddVoiceSent();
  wait.AddChoiceSent();
  // Makes all three counts non-zero, so the zero sum below shows that ClearDone reset each.
  wait.SetVoiceDone(1);
  wait.SetVoiceFailed(1);
  wait.ChoiceScored();
  wait.ClearDone();
  EXPECT_EQ(wait.VoiceTotal(), 2);
  EXPECT_EQ(wait.ChoiceTotal(), 1);
  EXPECT_EQ(wait.VoiceDone() + wait.VoiceFailed() + wait.ChoiceDone(), 0);
}

}  // namespace
