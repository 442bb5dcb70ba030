#pragma once
// The per-sentence step machine of the follow-reading practice page.
//
// Steps: 0 play the model segment (waits play-done) → 1 record after the prompt (record-done) →
// 2 stop and score (at once) → 3 speed mode: wait score-done; smart mode: replay the recording,
// wait play-done and score-done (when the replay ends first the page shows the scoring wait) →
// 4 show the score with the right-or-wrong sound (play-done when a sound plays) → 5 speed mode:
// next sentence; smart mode: the spoken comment (play-done), then the next sentence at 80 % or
// more, else the second attempt 6..9 (as 1..4), after which the next sentence comes.
//
// The page's operations run on the UI thread; each wait is a job on the machine's own worker
// thread, which waits for its event without a time limit (the recording limit and the scoring
// time-out of the page end every wait) and hands the successor back to the UI thread through
// CMessageWindow, guarded by the page's window. One job is outstanding at a time. The mode is
// fixed for a sentence when its run starts. Destroying the machine signals every event and
// joins the worker; nothing is handed back afterwards.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/win/types.h"

class CThreadWorker;

class FollowStepMachine {
 public:
  enum class Event { PlayDone = 0, RecordDone = 1, ScoreDone = 2 };
  static constexpr int kSmartMode = 1;
  static constexpr int kSpeedMode = 2;

  // The page's side, called on the UI thread.
  struct Actions {
    std::function<void()> playSegment;         // step 0
    std::function<void()> recordWithPrompt;    // steps 1, 6
    std::function<void()> stopAndScore;        // steps 2, 7
    std::function<bool()> replay;              // steps 3, 8 in smart mode; false: nothing plays
    std::function<void()> showScoringWait;     // the replay ended before the score
    std::function<bool()> showScoreAndSound;   // steps 4, 9; false: no sound plays
    std::function<bool()> playComment;         // step 5 in smart mode; false: nothing plays
    std::function<double()> percentage;        // the current sentence's score in percent
    std::function<void()> nextSentence;
  };

  FollowStepMachine(HWND guard, Actions actions);
  ~FollowStepMachine();
  FollowStepMachine(const FollowStepMachine&) = delete;
  FollowStepMachine& operator=(const FollowStepMachine&) = delete;

  // Step 0 of a sentence in the mode (1 smart, anything else speed).
  void Run(int mode);
  // Any thread.
  void Signal(Event event);
  // A job on the worker: wait for the event, then run the task on the UI thread (the page's
  // prompt before the recording uses it).
  void WaitThen(Event event, std::function<void()> uiTask);

  int Step() const { return m_step.load(); }
  int Mode() const { return m_mode; }

 private:
  void RunStep(int step);
  void ResetEvents(bool all);
  void AfterReplay(int next);
  // Runs the task on the UI thread while the page's window and this machine live.
  void ToUi(std::function<void()> task);

  HWND m_guard;
  Actions m_actions;
  HANDLE m_events[3] = {};
  std::unique_ptr<CThreadWorker> m_worker;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_step{0};
  int m_mode = kSmartMode;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
