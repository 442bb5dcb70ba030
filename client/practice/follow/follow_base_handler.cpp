/*
 * Runs background work for the follow-reading handlers on a small pool of threads and brings
 * screen changes back as steps posted to the UI thread. The stop flag and the stop event change
 * together in SetStopped, so a worker sleeping in WaitStep wakes at once when a run ends. The
 * count-down and score pop-ups get their work done through the same pool, by way of a runner bound
 * to this handler, and StopWorkers therefore halts them before it empties the pool.
 */
#include "client/practice/follow/follow_base_handler.h"

#include "platform/dui/dui.h"
#include "platform/win/sync.h"

namespace {

// The scroll bar of the follow texts: no arrow pictures, the thin thumb pictures.
constexpr const char* kScrollBarStyle =
    "button1normalimage=\"file=''\" button1hotimage=\"file=''\" button1pushedimage=\"file=''\" "
    "button2normalimage=\"file=''\" button2hotimage=\"file=''\" button2pushedimage=\"file=''\" "
    "thumbnormalimage=\"file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'\" "
    "thumbhotimage=\"file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'\" "
    "thumbpushedimage=\"file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'\"";

}  // namespace

const char* FollowScrollBarStyle() { return kScrollBarStyle; }

void ApplyFollowScrollBar(DuiLib::CContainerUI* box) {
  box->EnableScrollBar(true, false);
  box->SetAttribute("vscrollbarstyle", FollowScrollBarStyle());
  if (DuiLib::CScrollBarUI* bar = box->GetVerticalScrollBar()) {
    bar->SetAttribute("width", "7");
    bar->SetShowButton1(false);
    bar->SetShowButton2(false);
  }
}

CFollowBaseHandler::CFollowBaseHandler() : m_stopEvent(::CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  for (std::size_t i = 0; i < kFirstWorkers; ++i) {
    auto worker = std::make_shared<CThreadWorker>(kWorkerCapacity);
    worker->Start();
    m_workers.push_back(worker);
  }
  SetStopped(false);
}

CFollowBaseHandler::~CFollowBaseHandler() {
  StopWorkers();
  ::CloseHandle(m_stopEvent);
}

void CFollowBaseHandler::StopWorkers() {
  SetStopped(true);
  m_score.Cancel();
  m_score.Stop();
  m_count.Stop();
  for (auto& worker : m_workers) worker->Stop();
  m_workers.clear();
}

// The event was created as manual-reset, so one SetEvent wakes every worker waiting on it and
// stays set until a new run resets it.
void CFollowBaseHandler::SetStopped(bool stopped) {
  m_stop.store(stopped);
  if (stopped) ::SetEvent(m_stopEvent);
  else ::ResetEvent(m_stopEvent);
}

bool CFollowBaseHandler::WaitStep(unsigned ms) {
  return ::WaitForSingleObject(m_stopEvent, ms) == WAIT_OBJECT_0 || m_stop.load();
}

void CFollowBaseHandler::PostUiStep(Task step) { CMessageWindow::Post(window_, std::move(step)); }

void CFollowBaseHandler::RunTask(Task task) {
  if (m_workers.empty()) return;  // stopped: the handler is going
  for (auto& worker : m_workers) {
    if (worker->IsQueueEmpty()) {
      // The task is copied here, not moved, because a refused post must leave it whole for the
      // next worker tried.
      if (worker->PostTask(task)) return;
    }
  }
  if (m_workers.size() < kMostWorkers) {
    auto worker = std::make_shared<CThreadWorker>(kWorkerCapacity);
    worker->Start();
    m_workers.push_back(worker);
    worker->PostTask(std::move(task));
    return;
  }
  std::shared_ptr<CThreadWorker> least = m_workers.front();
  std::size_t fewest = least->QueuedCount();
  // The strict comparison keeps the earliest worker on a tie: with queues of 3, 1 and 1 the second
  // worker gets the task.
  for (auto& worker : m_workers) {
    const std::size_t queued = worker->QueuedCount();
    if (queued < fewest) {
      fewest = queued;
      least = worker;
    }
  }
  least->PostTask(std::move(task));
}

void CFollowBaseHandler::Attach(DuiLib::CContainerUI* container) {
  if (container == nullptr) return;
  auto runner = [this](Task task) { RunTask(std::move(task)); };
  m_count.Init(container, runner);
  m_score.Init(container, runner);
}

void CFollowBaseHandler::BeginRun(Task onReady, bool withCountDown) {
  if (withCountDown) {
    m_count.Run(std::move(onReady));
  } else if (onReady) {
    onReady();
  }
  SetStopped(false);
}

void CFollowBaseHandler::EndRun() {
  SetStopped(true);
  // The call is virtual and passes the flag's present value, so the derived handler applies its
  // own rows' visibility again without changing the setting.
  ShowTranslations(IsShowTranslation());
}

void CFollowBaseHandler::ShowScore(int score, Task shown, Task done) { m_score.Show(score, std::move(shown), std::move(done)); }

void CFollowBaseHandler::CancelScore() { m_score.Cancel(); }

int CFollowBaseHandler::SetTitle(const CString& text) {
  m_title = text;
  return 1;
}
