#include "client/exam/result_wait.h"

ResultWait::Outcome ResultWait::ChoiceScored() {
  TaskCounts& c = counts_;
  ++c.choiceDone;
  if (!waiting_ || c.choiceDone != c.choiceTotal) return Outcome::Pending;
  if (c.voiceDone == c.voiceTotal) return Outcome::AllScored;
  if (c.voiceFailed != 0 && c.voiceDone + c.voiceFailed == c.voiceTotal) return Outcome::SomeFailed;
  return Outcome::Pending;
}
