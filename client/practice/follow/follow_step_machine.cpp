/*
 * Drives one sentence through a switch of numbered steps on the UI thread. A step clears stale
 * events, runs a page action, then queues a wait on the worker, whose completion posts the next
 * RunStep back to the UI thread. Each reset comes before its action, so a signal raised while the
 * action runs stays latched for the wait that follows. Steps 6 to 9 reuse the code of 1 to 4, so
 * step + 1 fits both attempts.
 */
#include "client/practice/follow/follow_step_machine.h"

#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "platform/win/sync.h"

FollowStepMachine::FollowStepMachine(HWND guard, Actions actions) : m_guard(guard), m_actions(std::move(actions)) {
  // Auto-reset and initially unsignalled: one successful wait consumes a signal, and a signal sent
  // before the wait is kept.
  for (HANDLE& e : m_events) e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_worker = std::make_unique<CThreadWorker>();
  m_worker->Start();
}

FollowStepMachine::~FollowStepMachine() {
  // The flag must be set before the events, so that a woken job sees it and returns without
  // posting. The handles are closed only after the worker has stopped waiting on them.
  m_stopping.store(true);
  for (HANDLE e : m_events) SetEvent(e);
  m_worker->Stop();
  m_worker.reset();
  for (HANDLE e : m_events) CloseHandle(e);
}

void FollowStepMachine::ToUi(std::function<void()> task) {
  std::weak_ptr<int> alive = m_alive;
  CMessageWindow::Post(m_guard, [alive, task = std::move(task)] {
    // Tested when the posted task runs, not when it is queued, so a task still pending at
    // destruction does nothing.
    if (alive.lock()) task();
  });
}

void FollowStepMachine::Signal(Event event) { SetEvent(m_events[static_cast<int>(event)]); }

void FollowStepMachine::WaitThen(Event event, std::function<void()> uiTask) {
  HANDLE handle = m_events[static_cast<int>(event)];
  m_worker->PostTask([this, handle, uiTask = std::move(uiTask)] {
    WaitForSingleObject(handle, INFINITE);
    if (m_stopping.load()) return;
    ToUi(uiTask);
  });
}

void FollowStepMachine::ResetEvents(bool all) {
  ResetEvent(m_events[static_cast<int>(Event::PlayDone)]);
  if (!all) return;
  ResetEvent(m_events[static_cast<int>(Event::RecordDone)]);
  ResetEvent(m_events[static_cast<int>(Event::ScoreDone)]);
}

void FollowStepMachine::Run(int mode) {
  m_mode = mode == kSmartMode ? kSmartMode : kSpeedMode;
  RunStep(0);
}

void FollowStepMachine::RunStep(int step) {
  m_step.store(step);
  const bool smart = m_mode == kSmartMode;
  auto next = [this](int s) { return [this, s] { RunStep(s); }; };
  auto nextSentence = [this] {
    if (m_actions.nextSentence) m_actions.nextSentence();
  };
  switch (step) {
    case 0:
      ResetEvents(true);
      if (m_actions.playSegment) m_actions.playSegment();
      WaitThen(Event::PlayDone, next(1));
      return;
    case 1:
    case 6:
      ResetEvents(true);
      if (m_actions.recordWithPrompt) m_actions.recordWithPrompt();
      WaitThen(Event::RecordDone, next(step + 1));
      return;
    case 2:
    case 7:
      ResetEvents(true);
      if (m_actions.stopAndScore) m_actions.stopAndScore();
      RunStep(step + 1);
      return;
    case 3:
    case 8:
      // The score may already have been signalled while the recording was handed over.
      ResetEvents(false);
      if (!smart) {
        WaitThen(Event::ScoreDone, next(step + 1));
        return;
      }
      // With no replay nothing else would signal play-done, and the first wait in AfterReplay
      // would never end.
      if (!(m_actions.replay && m_actions.replay())) Signal(Event::PlayDone);
      AfterReplay(step + 1);
      return;
    case 4:
    case 9: {
      ResetEvents(true);
      const bool sound = m_actions.showScoreAndSound && m_actions.showScoreAndSound();
      // Only the first attempt goes on to the percentage test; step 9 leaves the sentence whatever
      // its score.
      std::function<void()> after = step == 4 ? std::function<void()>(next(5)) : std::function<void()>(nextSentence);
      if (sound) {
        WaitThen(Event::PlayDone, after);
      } else {
        after();
      }
      return;
    }
    case 5: {
      if (!smart) {
        nextSentence();
        return;
      }
      ResetEvents(true);
      auto after = [this, nextSentence] {
        const double p = m_actions.percentage ? m_actions.percentage() : 0;
        // 80 moves on, 79.9 starts the second attempt at step 6.
        if (p >= 80) {
          nextSentence();
        } else {
          RunStep(6);
        }
      };
      if (m_actions.playComment && m_actions.playComment()) {
        WaitThen(Event::PlayDone, after);
      } else {
        after();
      }
      return;
    }
    default:
      return;
  }
}

void FollowStepMachine::AfterReplay(int next) {
  HANDLE play = m_events[static_cast<int>(Event::PlayDone)];
  HANDLE score = m_events[static_cast<int>(Event::ScoreDone)];
  m_worker->PostTask([this, play, score, next] {
    WaitForSingleObject(play, INFINITE);
    if (m_stopping.load()) return;
    // The zero timeout polls, and on success also consumes the score signal, so the second wait
    // must be skipped then.
    if (WaitForSingleObject(score, 0) != WAIT_OBJECT_0) {
      ToUi([this] {
        if (m_actions.showScoringWait) m_actions.showScoringWait();
      });
      WaitForSingleObject(score, INFINITE);
      if (m_stopping.load()) return;
    }
    ToUi([this, next] { RunStep(next); });
  });
}
