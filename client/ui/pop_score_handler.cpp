#include "client/ui/pop_score_handler.h"

#include "client/core/score_bands.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/dui/dui.h"
#include "platform/base/mutex.h"
#include "platform/win/sync.h"

using namespace DuiLib;

namespace {

constexpr DWORD kStepMs = 25;
constexpr int kSteps = 41;
constexpr int kHoldAfterStep = 29;
constexpr int kFadeStep = 24;
constexpr int kFirstFade = 10;
constexpr int kGoodScore = 80;

CString Format(const char* format, int a) {
  char text[128];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

CString Format(const char* format, int a, int b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

const char* const CPopScoreHandler::kBadgeFormats[3] = {
    "file='Follow\\Icon_Score_Bad.png' fade='%d'",
    "file='Follow\\Icon_Score_Good.png' fade='%d'",
    "file='TreeNavi\\star_%d.png' fade='%d'",
};

// The handler's flags, shared with the cycles on the workers.
struct CPopScoreHandler::Signal {
  Signal() : event(::CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
  ~Signal() { ::CloseHandle(event); }
  bool Stopping() const { return stopping.load(); }
  // Waits ms on the platform clock; true when the handler is going meanwhile.
  bool Wait(DWORD ms) const { return ::WaitForSingleObject(event, ms) == WAIT_OBJECT_0 || stopping.load(); }
  // Holds the cycle until released or stopping.
  void Hold() {
    vek::MutexLock hold(lock);
    condition.wait(hold, [this]() REQUIRES(lock) { return released || stopping.load(); });
  }
  void Release(bool value) {
    {
      vek::MutexLock hold(lock);
      released = value;
    }
    if (value) condition.notify_all();
  }
  void Stop() {
    {
      vek::MutexLock hold(lock);
      stopping.store(true);
    }
    ::SetEvent(event);
    condition.notify_all();
  }
  std::atomic<bool> stopping{false};
  HANDLE event;
  vek::Mutex lock;
  vek::CondVar condition;
  bool released GUARDED_BY(lock) = false;
};

CPopScoreHandler::CPopScoreHandler() : signal_(std::make_shared<Signal>()) {}

CPopScoreHandler::~CPopScoreHandler() { signal_->Stop(); }

void CPopScoreHandler::Init(CContainerUI* container, Runner runner) {
  if (container == nullptr || badge_ != nullptr) return;
  container_ = container;
  runner_ = std::move(runner);
  badge_ = new CVerticalLayoutUI;
  badge_->SetAttribute("width", "260");
  badge_->SetAttribute("height", "100");
  badge_->SetAttribute("inset", "130,15,0,0");
  badge_->SetAttribute("float", "true");
  badge_->SetAttribute("visible", "false");
  container->Add(badge_);
  auto* line = new CHorizontalLayoutUI;
  line->SetAttribute("height", "45");
  badge_->Add(line);
  // The score and its 分 stand together: the number right-aligned in its own width, the unit
  // just after it (two shared halves of the line kept them a half apart).
  scoreText_ = new CTextUI;
  scoreText_->SetAttribute("width", "56");
  scoreText_->SetAttribute("font", "14");
  scoreText_->SetAttribute("align", "right");
  scoreText_->SetAttribute("valign", "bottom");
  scoreText_->SetAttribute("textcolor", "#ffffff");
  line->Add(scoreText_);
  auto* unit = new CTextUI;
  unit->SetAttribute("width", "28");
  unit->SetAttribute("font", "15");
  unit->SetAttribute("valign", "bottom");
  unit->SetAttribute("text", "分");
  unit->SetAttribute("textpadding", "3,0,0,5");
  unit->SetAttribute("textcolor", "#ffffff");
  line->Add(unit);
  stars_ = new CControlUI;
  stars_->SetAttribute("width", "59");
  stars_->SetAttribute("height", "10");
  stars_->SetAttribute("padding", "5,2,0,0");
  badge_->Add(stars_);
}

void CPopScoreHandler::Show(int score, Task shown, Task done) {
  signal_->Release(false);
  if (!runner_ || badge_ == nullptr) {
    if (shown) shown();
    if (done) done();
    return;
  }
  auto signal = signal_;
  const HWND guard = window_;
  runner_([this, guard, signal, score, shown = std::move(shown), done = std::move(done)]() mutable {
    RunCycle(guard, signal, score, std::move(shown), std::move(done));
  });
}

void CPopScoreHandler::Cancel() { signal_->Release(true); }

void CPopScoreHandler::Stop() { signal_->Stop(); }

void CPopScoreHandler::PostStep(HWND guard, const std::shared_ptr<Signal>& signal, Task step) {
  CMessageWindow::Post(guard, [signal, step = std::move(step)] {
    if (!signal->Stopping()) step();
  });
}

void CPopScoreHandler::RunCycle(HWND guard, const std::shared_ptr<Signal>& signal, int score, Task shown, Task done) {
  // Only the arguments are read here; the handler is touched by the UI steps alone.
  PostStep(guard, signal, [this, score] {
    badgeFormat_ = kBadgeFormats[score >= kGoodScore ? 1 : 0];
    level_ = ScoreBands::GetScoreLevel(static_cast<float>(score));
    fade_ = kFirstFade;
    scoreText_->SetText(std::to_string(score).c_str());
    Paint();
    Place();
    badge_->SetVisible(true);
  });
  for (int i = 0; i < kSteps && !signal->Stopping(); ++i) {
    if (signal->Wait(kStepMs)) break;
    PostStep(guard, signal, [this, i] {
      if (i <= 9) fade_ += kFadeStep;
      else if (i >= 31) fade_ -= kFadeStep;
      else return;
      Paint();
    });
    if (i == kHoldAfterStep) {
      if (shown) PostStep(guard, signal, std::move(shown));
      signal->Hold();
    }
  }
  if (done) PostStep(guard, signal, std::move(done));
  PostStep(guard, signal, [this] { badge_->SetVisible(false); });
}

void CPopScoreHandler::Paint() {
  badge_->SetBkImage(Format(badgeFormat_.GetString(), fade_).GetString());
  stars_->SetBkImage(Format(kBadgeFormats[2], level_, fade_).GetString());
}

void CPopScoreHandler::Place() {
  // Bottom right of the container: right edge 5 pixels in, bottom edge 18 pixels up.
  const RECT box = container_->GetPos();
  const int width = badge_->GetFixedWidth();
  const int height = badge_->GetFixedHeight();
  const int right = (box.right - box.left) - 5;
  const int bottom = (box.bottom - box.top) - 18;
  RECT relative{right - width, bottom - height, right, bottom};
  badge_->SetFloat(true);
  static_cast<CControlUI*>(badge_)->SetFloatPos(relative);
  badge_->SetPos(RECT{box.left + relative.left, box.top + relative.top, box.left + relative.right, box.top + relative.bottom});
}
