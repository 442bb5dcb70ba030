/*
 * Counts one chosen answer and turns the completion test into an outcome, leaving the wait itself
 * for the caller to end.
 */
#include "client/exam/result_wait.h"

#include "client/exam/score_reply.h"

ResultWait::Outcome ResultWait::ChoiceScored() {
  TaskCounts& c = counts_;
  ++c.choiceDone;
  switch (CompletionParam(c.voiceDone, c.voiceFailed, c.voiceTotal, waiting_, c.choiceDone, c.choiceTotal)) {
    case 0:
      return Outcome::AllScored;
    case -1:
      return Outcome::SomeFailed;
    default:
      return Outcome::Pending;
  }
}
