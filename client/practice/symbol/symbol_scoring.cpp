// The phonetic-symbol item window's recordings and scoring routes: the task of a recording step
// (with the stream scoring it starts), the recorder's data, the hand-over of a finished
// recording to its route, and the scoring wait with its fall-back to the stream routes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/exam/exam_send_step.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void Enable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}

}  // namespace

SendStepContext CSymbolItemFrameWnd::SendContext() const {
  SendStepContext ctx = SendContextAs(WindowTitle());
  ctx.categoryEngine = true;  // every route scores on the engine of the item's category
  return ctx;
}

int CSymbolItemFrameWnd::ScoringWaitMs() const {
  if (m_services.scores.StreamScoreOn()) return 20000;
  const int wait = m_services.scores.WaitTimes().read_word;
  return wait > 0 ? wait : 30000;
}

void CSymbolItemFrameWnd::StartRecording(const ItemCtrlInfo& step) {
  PracticeItemInfo* item = Section(m_sel.index);
  if (item == nullptr) return;
  Enable(m_slots.nextBtn, false);
  Enable(m_slots.prevBtn, false);
  Enable(m_controls.volumeBtn, false);
  Enable(m_naviBtn, false);
  SetControlState(kRecordStop);
  m_recordStarted = true;
  // A newer recording ends a Livegrade scoring still running (the stream start suspends it); its
  // task goes to the online file.
  const std::shared_ptr<TaskResource> task = PrepareRecordTask(SendContext(), *item, m_sel.index, step);
  if (task->category.IsEmpty()) task->category = item->Category;
  m_taskId = task->id;
  m_recordWindow.store(m_hWnd);
  s_recording.store(this);
  m_media.recorder.StartRecord(task->wavPath, [scores = m_services.scores](const char* bytes, int count) {
    OnRecordData(bytes, count, scores);
  });
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

unsigned CSymbolItemFrameWnd::RecordLevel(const std::int16_t* samples, int count) {
  return RecordLevelOfBytes(reinterpret_cast<const char*>(samples), count * 2);
}

unsigned CSymbolItemFrameWnd::RecordLevelOfBytes(const char* bytes, int count) {
  // In 32 bits: the magnitude of -32768 does not fit 16. No allocation on the recorder's thread.
  std::int32_t peak = 0;
  const int samples = count > 0 ? count / 2 : 0;
  for (int i = 0; i < samples; ++i) {
    std::int16_t s = 0;
    std::memcpy(&s, bytes + 2 * i, 2);
    peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
  }
  return static_cast<unsigned>(static_cast<std::int64_t>(peak) * 1000 / 65535);
}

void CSymbolItemFrameWnd::OnRecordData(const char* bytes, int count, const JobServices::Scores& scores) {
  // To the stream that runs: the stream engine's while it scores, else the cloud task's.
  EngineUtil::AppendStreamAudio(bytes, count, scores);
  // The window captured when the recording started; the title for one made again meanwhile.
  CSymbolItemFrameWnd* self = s_recording.load();
  HWND window = self != nullptr ? self->m_recordWindow.load() : nullptr;
  if (window == nullptr || !::IsWindow(window)) window = ::FindWindow(nullptr, WindowTitle().GetString());
  if (window == nullptr) return;
  ::PostMessage(window, WM_MIC_LEVEL, RecordLevelOfBytes(bytes, count), 0);
}

int CSymbolItemFrameWnd::StopRecordAndScore(const CString& engineText, int itemId) {
  PracticeItemInfo* item = Section(m_sel.index);
  if (item == nullptr || item->Tasks.empty()) {
    SYMBOL_LOG(LOG_ERROR, "评分任务为空!");
    return -1;
  }
  const std::shared_ptr<TaskResource> task = FindSectionTask(*item, itemId, m_open.pubNo);
  if (!task) return -1;
  const SendResult sent = SendScoringTask(SendContext(), *item, task, itemId, engineText);
  if (sent != SendResult::NoHost) {
    m_paperItemId = item->ItemPubID;
    m_paperItemType = item->Category;
  }
  return 1;
}

void CSymbolItemFrameWnd::OnResultWaitTimeout() {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  if (!m_services.scores.StreamScoreOn()) {
    // The engine host did not answer: the stream routes from now on, for the whole run.
    m_services.scores.SetStreamScoreOn(true);
    ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(ScoringWaitMs()), nullptr);
    StopRecordAndScore("RidiruVI", CurrentStep().ItemID);
    return;
  }
  m_openers.ShowWarning(m_hWnd, 0, "评分失败, 请检查评分服务及网络", 3000, 0, 100);
  AbandonResultWait();
}

void CSymbolItemFrameWnd::AbandonResultWait() {
  if (!m_wait.End()) return;
  m_run.redoRequested = false;
  RefreshSelectionStatus();
}
