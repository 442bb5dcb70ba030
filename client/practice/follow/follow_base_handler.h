#pragma once
// CFollowBaseHandler: what the two follow-reading content handlers share. A handler shows the
// text of one lesson inside a container of a follow-reading window and marks the sentence being
// heard: the window creates the handler that fits the text (prose: CFollowEssayHander, dialogue:
// CFollowDialogueHandler), attaches it to a container, gives it the title and the sentences in
// order, and then drives runs: BeginRun, SelectSentence while the run goes on, EndRun.
//
// The base holds a small pool of worker threads on which the animations run (four at first,
// each with a queue of 1024 tasks), the count-down and the score pop-ups drawn over the same
// container, the translation flag and the stop flag of a run. Every operation runs on the UI
// thread; a task on the pool changes controls only through steps queued to the UI thread with
// the handler's hidden window as guard, so steps still queued when the handler is gone are
// skipped. Destruction stops the pop-ups and joins the workers before the handler's members go
// (derived handlers call StopWorkers first in their own destructors).
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "client/ui/pop_count_handler.h"
#include "client/ui/pop_score_handler.h"
#include "platform/mfc/cstring.h"

namespace DuiLib {
class CContainerUI;
}

// The vertical scroll bar style of the follow texts: no arrow pictures, the thin thumb pictures
// ("Common\Icon_ScrollBar_*.png", corner "0,2,0,2").
const char* FollowScrollBarStyle();
// Gives a follow text's box its vertical scroll bar: shown, in that style, 7 wide, no arrows.
void ApplyFollowScrollBar(DuiLib::CContainerUI* box);

class CFollowBaseHandler : public CTaskVirtualWin {
 public:
  using Task = std::function<void()>;

  // The pool's first size, the queue capacity of each worker and the most workers it grows to;
  // past that a task waits on the least loaded worker.
  static constexpr std::size_t kFirstWorkers = 4;
  static constexpr std::size_t kWorkerCapacity = 1024;
  static constexpr std::size_t kMostWorkers = 8;

  CFollowBaseHandler();
  ~CFollowBaseHandler() override;

  // ---- the virtual operations, in their order ----------------------------------------------
  // Attaches the count-down and the score pop-ups to the container (nothing for null).
  virtual void Attach(DuiLib::CContainerUI* container);
  virtual void AppendTail() {}
  // Prepares a run: with the count-down, onReady runs when it has finished; without, at once
  // (when set). Then the stop flag is cleared.
  virtual void BeginRun(Task onReady, bool withCountDown);
  // Ends a run: sets the stop flag and returns every sentence to its normal look.
  virtual void EndRun();
  // The score pop-up: `shown` runs once it is fully in, `done` after CancelScore released it.
  virtual void ShowScore(int score, Task shown, Task done);
  virtual void CancelScore();
  // Stores the title; 1 when it was shown, 0 when not.
  virtual int SetTitle(const CString& text);
  virtual int AddSentence(int id, const CString& role, const CString& text, const CString& translation,
                          int durationMs) = 0;
  virtual void SelectSentence(int id) = 0;
  virtual void ShowTranslations(bool show) = 0;

  // Runs a task on the pool: the first worker with nothing queued takes it (a worker still
  // running its last task counts as free); with none free a new worker joins the pool, up to
  // kMostWorkers, after which the least loaded worker queues it.
  void RunTask(Task task);
  bool IsShowTranslation() const { return m_showTranslation != 0; }
  void SetShowTranslation(bool show) { m_showTranslation = show ? 1 : 0; }
  const CString& Title() const { return m_title; }
  bool IsStopped() const { return m_stop.load(); }
  std::size_t WorkerCount() const { return m_workers.size(); }
  CPopCountHandler& CountPopup() { return m_count; }
  CPopScoreHandler& ScorePopup() { return m_score; }
  // The selected sentence: its id and index, and the index selected before (-1: none).
  int CurrentId() const { return m_currentId; }
  int CurrentIndex() const { return m_currentIndex; }
  int PreviousIndex() const { return m_previousIndex; }

 protected:
  // The row of the id among the rows (pointers to records with an id) becomes the selected one,
  // the one selected before the previous; false (nothing moves) when no row has the id.
  template <class Rows>
  bool SelectRow(const Rows& rows, int id) {
    int found = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->id == id) {
        found = static_cast<int>(i);
        break;
      }
    }
    if (found < 0) return false;
    m_previousIndex = m_currentIndex;
    m_currentIndex = found;
    m_currentId = id;
    return true;
  }
  // Waits ms on the platform clock; true (at once) when the run was stopped meanwhile.
  bool WaitStep(unsigned ms);
  // Queues a step to the UI thread, skipped when the handler's window is gone.
  void PostUiStep(Task step);
  // Sets the stop flag, stops the pop-ups and joins every worker; the pool is emptied. Safe to
  // call twice.
  void StopWorkers();
  void SetStopped(bool stopped);

  CString m_title;
  int m_currentId = -1;
  int m_previousIndex = -1;
  int m_currentIndex = -1;

 private:
  CPopScoreHandler m_score;
  CPopCountHandler m_count;
  std::vector<std::shared_ptr<CThreadWorker>> m_workers;
  std::atomic<bool> m_stop{false};
  HANDLE m_stopEvent = nullptr;
  int m_showTranslation = 0;
};
