// The paper check window: PPRCheck\PPRCheckFrame.
#include "client/exam/pprcheck_frame.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <vector>

#include "client/core/download_file_thread.h"
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/tbl_opr.h"
#include "client/ui/frame_makers.h"
#include "platform/dui/button.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// Engine error codes that fail a task at once; the last one also puts its paper on the list of
// papers to check again.
constexpr int kErrorCodes[] = {28682, -1404, 6, 2055, 28684};
constexpr int kRecheckCode = 28684;

}  // namespace

// The handler is held by shared_ptr because jobs on the executor keep their own reference and may
// outlast this window.
CPPRCheckFrame::CPPRCheckFrame(const WindowOpeners& openers, const JobServices::Requests& requests,
                               EngineHostWatch* watch, PaperStateCache* states, CPPRCheckHandler::ProgramInit init)
    : watch_(watch),
      handler_(std::make_shared<CPPRCheckHandler>(openers, requests, watch, states, std::move(init))) {}

CPPRCheckFrame::~CPPRCheckFrame() = default;

// Counts from system start, not from the wall clock, so setting the computer's time does not
// disturb the time-out.
std::int64_t CPPRCheckFrame::NowSeconds() { return static_cast<std::int64_t>(GetTickCount64() / 1000); }

void CPPRCheckFrame::InitWindow() {
  msg_ = m_pm.FindControl("msg");
  msg2_ = m_pm.FindControl("msg2");
  check_ = m_pm.FindControl("check");
}

void CPPRCheckFrame::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::string name = msg.pSender->GetName().GetData();
  if (name == "close") {
    // The stop flag is set before the signal, so a run woken by it finds the stop request already
    // there.
    handler_->SetStop(true);
    handler_->SignalRun();
    ::KillTimer(m_hWnd, kTimerId);
    ForcedEnd::ForceCloseProgram();
  } else if (name == "check") {
    // Restarts the idle period; otherwise the first tick could measure from a time before this
    // check and release the run at once.
    lastProgress_ = NowSeconds();
    ::SetTimer(m_hWnd, kTimerId, kTimerPeriodMs, nullptr);
    StartCheck();
  }
}

// Gathers the input on the UI thread, resets the tallies and starts the run on a worker. Configure
// comes before the job is queued, because RunCheck reads what it stores. The window title goes
// along since RunCheck finds this window by it and passes it to the engine as the sender.
void CPPRCheckFrame::StartCheck() {
  CControlUI* list = m_pm.FindControl("paperlist");
  const CString paperList = list ? CString(list->GetText().GetData()) : CString();
  auto* first = static_cast<COptionUI*>(m_pm.FindControl("audio_1"));
  const int useSecond = first != nullptr && first->IsSelected() ? 0 : 1;
  if (check_) check_->SetEnabled(false);
  successes_ = failures_ = missingFiles_ = 0;
  if (msg2_) msg2_->SetText("");
  recheck_.clear();
  char title[256] = {};
  ::GetWindowText(m_hWnd, title, static_cast<int>(sizeof title));
  handler_->Configure(useSecond, title, paperList, m_hWnd);
  // The copied pointer keeps the handler alive until RunCheck returns, even if the window is
  // destroyed meanwhile.
  std::shared_ptr<CPPRCheckHandler> run = handler_;
  win::JobExecutor::Program().Run([run] { run->RunCheck(); });
}

LRESULT CPPRCheckFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam != kTimerId) return 0;
  const std::int64_t now = NowSeconds();
  // Tested on ticks 10 s apart, so a silence of 61 s is noticed at the next tick, up to about 10 s
  // later. Resetting the time gives the following wait a full period of its own.
  if (now - lastProgress_ >= kReleaseAfterSeconds) {
    lastProgress_ = now;
    VEK_LOG(LOG_ERROR, "pprcheck fail Engine return timeout, paperpubno: %s", paperNo_.c_str());
    handler_->SignalRun();
  }
  return 0;
}

std::string CPPRCheckFrame::GetItemWords(int itemId) {
  // Order matters: the item's own word row wins, and the section's row is read only when the first
  // query finds none.
  for (const char* sql : {" select Content from word where itemid=%d",
                          " select Content from word where secid in (select secid from item where itemid=%d)"}) {
    CppSQLite3Query q = CBaseOpr::execQuery(dbutil::Sql(sql, itemId).c_str());
    if (!q.eof()) return q.getStringField("Content");
  }
  return "";
}

// Takes one engine reply, judges it and counts it off. The run waits until as many replies have
// come as the paper has recording steps: with 3 steps pending_ goes 3, 2, 1, 0 and the last reply
// signals it. An unreadable reply returns early and leaves the count and the idle time alone.
LRESULT CPPRCheckFrame::OnCopyData(const COPYDATASTRUCT* data) {
  PPRCheckAnswer answer;
  if (!ParseAnswer(win::CopyDataText(data), answer, watch_)) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  if (answer.task == "resultmark") {
    const int itemId = ItemIdOfTask(answer.id);
    const bool engineError = std::find(std::begin(kErrorCodes), std::end(kErrorCodes), answer.msgcode) !=
                             std::end(kErrorCodes);
    if (engineError) {
      // The set keeps each paper once, however many of its items fail with this code. An item
      // without a known paper adds nothing.
      if (answer.msgcode == kRecheckCode) {
        const std::string paper = CTblOpr::getPaperPubNoByItemID(itemId).str();
        if (!paper.empty()) recheck_.insert(paper);
      }
      auto described = taskDescriptions_.find(answer.id);
      VEK_LOG(LOG_ERROR, "PPRcheck Fail: taskid:%s, err code %d, err msg %s, detail: %s", answer.id.c_str(),
              answer.msgcode, answer.msgstr.c_str(),
              described != taskDescriptions_.end() ? described->second.c_str() : "");
      ++failures_;
    } else {
      // A reply passes unless the text comparison disproves it: without result XML, item id or
      // recognised text there is nothing to compare, and it counts as a success.
      bool passed = true;
      if (!answer.resultxml.empty() && itemId != 0) {
        const std::string category =
            CBaseOpr::getFirstFieldAsString(dbutil::Sql("select category from item where itemid=%d", itemId).c_str());
        const std::string recognised = RecognisedText(category, answer.resultxml);
        if (!recognised.empty()) {
          const std::string words = GetItemWords(itemId);
          const int rate = CalcMatchRate(words, recognised);
          // The rate is a whole percentage: 2 of 3 words give 66 and pass, 1 of 2 gives 50 and
          // fails.
          if (rate < kPassRate) {
            VEK_LOG(LOG_ERROR,
                    "PPRcheck Fail[content error]: taskid:%s, err code %d, err msg %s \n match_rate=%d \n word=%s \n "
                    "eng_content=%s",
                    answer.id.c_str(), answer.msgcode, answer.msgstr.c_str(), rate, words.c_str(),
                    recognised.c_str());
            ++failures_;
            passed = false;
          }
        }
      }
      if (passed) ++successes_;
    }
    ShowTally();
  }
  --pending_;
  lastProgress_ = NowSeconds();
  if (pending_ < 1) handler_->SignalRun();
  return 0;
}

void CPPRCheckFrame::ShowTally() {
  if (!msg2_) return;
  CString line;
  line.Format("{p 10}总成功: %d, 总失败: %d, 缺失资源数: %d{n}(具体查看日志, 搜索\"PPRcheck Fail\"){/n}{/p}",
              successes_, failures_, missingFiles_);
  msg2_->SetText(line.GetString());
}

// Runs on the UI thread after the worker posted its end. The cloud batch test starts only when no
// paper is due for another check; otherwise the list is shown and the button enabled again.
void CPPRCheckFrame::OnRunEnd() {
  if (!recheck_.empty()) {
    std::string text = "以下试题需要重新检测\n";
    for (const std::string& paper : recheck_) text += paper + "\n";
    ::MessageBox(m_hWnd, text.c_str(), "", MB_OK);
    if (check_) check_->SetEnabled(true);
  } else {
    handler_->StartCloudBatchTest();
  }
  ::KillTimer(m_hWnd, kTimerId);
}

LRESULT CPPRCheckFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // Takes ownership of the CString that the handler's SendText allocated and frees it on return.
  // It must be called once per message, and only for messages whose wParam carries such a pointer.
  auto takeText = [wParam]() {
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    return text ? text->str() : std::string();
  };
  switch (uMsg) {
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_PAPER_DONE:
      handler_->SignalRun();
      return 0;
    case WM_PPR_CHECK_TEXT: {
      const std::string text = takeText();
      if (msg_) msg_->SetText(text.c_str());
      return 0;
    }
    case WM_PPR_CHECK_PAPER_START:
      // Sent by the worker before the paper's first task, so the count stands before a reply can
      // lower it.
      pending_ = static_cast<int>(lParam);
      return 0;
    case WM_PPR_CHECK_RUN_END:
      OnRunEnd();
      return 0;
    case WM_PPR_CHECK_ANSWERED:
      --pending_;
      return 0;
    case WM_PPR_CHECK_PAPER_NO:
      paperNo_ = takeText();
      return 0;
    case WM_PPR_CHECK_FILE_MISSING:
      ++missingFiles_;
      return 0;
    case WM_PPR_CHECK_TASK_SENT: {
      const std::string text = takeText();
      const std::size_t split = text.find('\x01');
      // Accepts exactly one 0x01 byte, between task id and description; a text with none or
      // several is dropped.
      if (split != std::string::npos && text.find('\x01', split + 1) == std::string::npos) {
        taskDescriptions_[text.substr(0, split)] = text.substr(split + 1);
      }
      return 0;
    }
    default:
      break;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CPPRCheckFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_DESTROY) {
    ::KillTimer(m_hWnd, kTimerId);
    // Wakes a run that is waiting on the event, so it does not sit out its wait slice.
    handler_->SignalRun();
    ::PostQuitMessage(0);
  }
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

void CPPRCheckFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                   const JobServices::Requests& requests, EngineHostWatch* watch,
                                   PaperStateCache* states, CPPRCheckHandler::ProgramInit init) {
  // Openers and requests are captured by reference and must outlive the registered maker; init is
  // kept by value and copied for each window.
  makers.Register("CPPRCheckFrame", [&openers, &requests, watch, states, init = std::move(init)](const FrameArgs&) {
    auto* frame = new CPPRCheckFrame(openers, requests, watch, states, init);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
