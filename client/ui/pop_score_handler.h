#pragma once
// CPopScoreHandler: the score badge of a practised sentence, drawn over a container of the
// owner's page: the score, the unit "分" and a row of stars on a good (80 and above) or bad
// background. Each Show fades the badge in (fade 10 → 250 over ten 25 ms steps), holds it until
// the owner calls Cancel, and fades it out again (41 steps in all). The timing runs on a worker
// thread the owner supplies (the runner); every change to a control is queued to the UI thread
// guarded by the handler's hidden window, so steps still queued when the handler is gone are
// skipped.
//
// A Cancel that comes before the hold is remembered: the badge then fades straight out, and no
// worker is left waiting. Destruction ends a running cycle at its next step and releases a
// held one.
#include <functional>
#include <memory>

#include "client/core/message_window.h"
#include "platform/mfc/cstring.h"

namespace DuiLib {
class CContainerUI;
class CControlUI;
class CTextUI;
class CVerticalLayoutUI;
}  // namespace DuiLib

class CPopScoreHandler : public CTaskVirtualWin {
 public:
  using Task = std::function<void()>;
  using Runner = std::function<void(Task)>;

  // The background formats by key: 0 the bad badge, 1 the good one, 2 the stars (level, fade).
  static const char* const kBadgeFormats[3];

  CPopScoreHandler();
  ~CPopScoreHandler() override;

  // Builds the badge inside the container once; later calls, or a null container, do nothing.
  void Init(DuiLib::CContainerUI* container, Runner runner);
  // One cycle for a score 0..100: `shown` runs (UI thread) once the badge is fully in, `done`
  // after it has been released, before it fades out. Without a runner both run at once and
  // nothing is shown.
  void Show(int score, Task shown, Task done);
  // Lets a held badge fade out (remembered until the next Show when nothing is held yet).
  void Cancel();
  // Ends a running cycle at its next step without its callbacks, for good (the owner is going
  // and will join its workers).
  void Stop();

  // The controls and the current look (tests and owners).
  DuiLib::CVerticalLayoutUI* Badge() const { return badge_; }
  DuiLib::CTextUI* ScoreText() const { return scoreText_; }
  DuiLib::CControlUI* Stars() const { return stars_; }
  const CString& BadgeFormat() const { return badgeFormat_; }
  int Level() const { return level_; }
  int Fade() const { return fade_; }

 private:
  struct Signal;
  // Both run on the worker and read only their arguments: the cycle may outlive the handler by
  // one step. The UI steps touch the handler and are skipped once its window (guard) is gone.
  static void PostStep(HWND guard, const std::shared_ptr<Signal>& signal, Task step);
  void RunCycle(HWND guard, const std::shared_ptr<Signal>& signal, int score, Task shown, Task done);
  void Paint();
  void Place();

  DuiLib::CContainerUI* container_ = nullptr;
  DuiLib::CVerticalLayoutUI* badge_ = nullptr;
  DuiLib::CTextUI* scoreText_ = nullptr;
  DuiLib::CControlUI* stars_ = nullptr;
  Runner runner_;
  // Shared with the running cycles, which may outlive the handler by one step.
  std::shared_ptr<Signal> signal_;
  CString badgeFormat_;
  int level_ = 0;
  int fade_ = 0;
};
