#pragma once
// ResultWait: an item window's wait for the scores of the answers it handed in. It counts the
// spoken answers sent, scored and failed and the chosen answers sent and scored, and knows
// whether the window is waiting to show the result. The window owns one and asks it, when a
// score comes in, whether every answer is now in.

// A window's count of its scoring tasks: recordings sent, scored and failed; choice answers
// asked for and stored.
struct TaskCounts {
  int voiceTotal = 0;
  int voiceDone = 0;
  int voiceFailed = 0;
  int choiceTotal = 0;
  int choiceDone = 0;
};

class ResultWait {
 public:
  // What the counts say once a chosen answer's score came in.
  enum class Outcome {
    Pending,     // not waiting, or answers still out
    AllScored,   // every answer scored
    SomeFailed,  // every answer back, some spoken ones failed
  };

  bool Waiting() const { return waiting_; }
  void Begin() { waiting_ = true; }
  // Ends the wait; true when the window was waiting.
  bool End() {
    const bool was = waiting_;
    waiting_ = false;
    return was;
  }

  // The scored and failed counts back to 0 (the totals stay).
  void ClearDone() {
    counts_.voiceDone = 0;
    counts_.voiceFailed = 0;
    counts_.choiceDone = 0;
  }

  int VoiceTotal() const { return counts_.voiceTotal; }
  int VoiceDone() const { return counts_.voiceDone; }
  int VoiceFailed() const { return counts_.voiceFailed; }
  int ChoiceTotal() const { return counts_.choiceTotal; }
  int ChoiceDone() const { return counts_.choiceDone; }
  const TaskCounts& Counts() const { return counts_; }

  void AddVoiceSent() { ++counts_.voiceTotal; }
  void AddChoiceSent() { ++counts_.choiceTotal; }
  void SetVoice(int total, int done, int failed) {
    counts_.voiceTotal = total;
    counts_.voiceDone = done;
    counts_.voiceFailed = failed;
  }
  void SetVoiceTotal(int total) { counts_.voiceTotal = total; }
  void SetVoiceDone(int done) { counts_.voiceDone = done; }
  void SetVoiceFailed(int failed) { counts_.voiceFailed = failed; }
  void SetChoice(int total, int done) {
    counts_.choiceTotal = total;
    counts_.choiceDone = done;
  }

  // One more chosen answer scored; what the counts say now.
  Outcome ChoiceScored();

 private:
  bool waiting_ = false;
  TaskCounts counts_;
};
