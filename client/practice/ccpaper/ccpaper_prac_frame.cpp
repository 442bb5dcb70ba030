/*
 * Turns clicks, focus changes and window messages into states of the record area, and leaves
 * recording, scoring and playback to the handler. InitWindow loads the set and draws the first
 * question. From then on a control of the record area names its state in its user data, and
 * OnRecordAction enters the state after it. A usable scoring reply (WM_COPYDATA) and the end of a
 * replay (WM_MEDIA_END) both lead to the scored state, the only one that may offer the next
 * button.
 */
#include "client/practice/ccpaper/ccpaper_prac_frame.h"

#include <cstdlib>

#include "client/core/message_payload.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/copydata.h"

using namespace DuiLib;

namespace ccpaper_prac {
namespace {

CString FromUtf8(const CString& text) { return CStringUtil::Utf8ToAnsiString(text.GetString()); }

}  // namespace
}  // namespace ccpaper_prac

using namespace ccpaper_prac;

void CCcPaperPracFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                      const JobServices::Scores& scores) {
  // Openers and scores are captured by reference, so both must outlive the registered maker.
  // Argument 0 is the set id.
  makers.Register("CCcPaperPracFrame", [&openers, &scores](const FrameArgs& args) {
    auto* frame = new CCcPaperPracFrame(args.Get<CString>(0), openers, scores);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CCcPaperPracFrame::CCcPaperPracFrame(const CString& setId, const WindowOpeners& openers, const JobServices::Scores& scores)
    : m_setId(setId), m_openers(openers), m_scores(scores), m_handler(openers) {}

CCcPaperPracFrame::~CCcPaperPracFrame() = default;

const std::vector<std::string>& CCcPaperPracFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

// The handler needs its window and services before LoadSet can search the store. If loading fails,
// the page stays open with a notice and no question, and returning early avoids using a set that
// may be null.
void CCcPaperPracFrame::InitWindow() {
  m_handler.Init(&m_pm, m_hWnd, m_scores);
  if (!m_handler.LoadSet(m_setId)) {
    m_openers.ShowWarning(m_hWnd, 0, "网络异常, 请重试", 3000, -1, 100);
    return;
  }
  if (CControlUI* name = m_pm.FindControl("LbItemName")) name->SetText(FromUtf8(m_handler.Set()->name).GetString());
  // No question is current after LoadSet, so this call selects the first one.
  m_handler.NextQuestion();
  ShowQuestion();
}

void CCcPaperPracFrame::ShowQuestion() {
  const int index = m_handler.QuestionIndex();
  const int count = m_handler.QuestionCount();
  if (auto* progress = dynamic_cast<CProgressUI*>(m_pm.FindControl("ProgIdx"))) {
    CString text;
    // Counts the questions already passed, not the current one: the first of 4 shows 0/4 and 0
    // percent, the last 3/4 and 75 percent.
    text.Format("进度%d/%d", index, count);
    progress->SetText(text.GetString());
    progress->SetValue(count > 0 ? index * 100 / count : 0);
  }
  const LRQues* question = m_handler.CurrentQuestion();
  // The drawing below is for category 11; with another category only the progress changes.
  if (question == nullptr || question->category != 11) return;
  if (auto* content = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl("LyContent"))) {
    content->SelectItem(0);
    content->SetFixedHeight(445);
  }
  if (CControlUI* box = m_pm.FindControl("LyContent11")) ApplyThinScrollBar(box);
  if (CControlUI* text = m_pm.FindControl("TxtContent")) {
    const LRChild* child = question->children.empty() ? nullptr : &question->children.front();
    CString shown;
    // The converted strings are temporaries that live until the end of this statement, so their
    // pointers are valid only inside the call.
    shown.Format("%s\n\n%s\n\n%s", FromUtf8(question->description).GetString(),
                 child != nullptr ? FromUtf8(child->content).GetString() : "",
                 child != nullptr ? FromUtf8(child->standard_answer).GetString() : "");
    text->SetText(shown.GetString());
  }
  if (auto* ctrl = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl("LyCtrl"))) ctrl->SelectItem(0);
  m_handler.ShowRecordState(0);
  ShowNextButton(false);
}

void CCcPaperPracFrame::ShowNextButton(bool scored) {
  CControlUI* next = m_pm.FindControl("BtnNext");
  if (next == nullptr) return;
  // Hidden on the last question even when it is scored: with 3 questions, index 2 gives 3 < 3,
  // which is false.
  next->SetVisible(scored && m_handler.QuestionIndex() + 1 < m_handler.QuestionCount());
}

// n is the state the control stands for, and n + 1 the one to enter: 0 starts recording, 1 stops
// it for scoring, 3 replays. From 2 the area merely shows the last score.
void CCcPaperPracFrame::OnRecordAction(int n) {
  m_handler.ShowRecordState(n + 1, m_handler.LastEngineScore());
  // No moving on while the question records, scores or replays.
  ShowNextButton(false);
  switch (n + 1) {
    case 1:
      if (m_handler.StartRecording() != 0) {
        m_openers.ShowWarning(m_hWnd, 0, "数据异常, 请重启客户端", 3000, -1, 100);
        // The recording state was shown before the start was tried, so a failure has to put the
        // area back to idle.
        m_handler.ShowRecordState(0);
      }
      break;
    case 2:
      m_handler.StopRecording();
      break;
    case 4:
      m_handler.PlayAnswer();
      break;
    default:
      break;
  }
}

// The callback runs inside the handler's call, so capturing this is fine. A reply of another task
// does not reach it, and the page stays as it is.
void CCcPaperPracFrame::OnReply(const CString& text) {
  m_handler.OnReply(text, [this](double x) {
    // Separates the failure value -1 from a genuine score of 0, with a margin for floating-point
    // error.
    if (x < -0.0001) {
      m_openers.ShowWarning(m_hWnd, 0, "网络异常, 请重试", 3000, -1, 100);
      m_handler.ShowRecordState(0);
      return;
    }
    m_handler.ShowRecordState(3, x);
    ShowNextButton(true);
  });
}

void CCcPaperPracFrame::Notify(TNotifyUI& msg) {
  // Focus on this control counts as a press, and the message is not passed on to the base class.
  if (msg.sType == "setfocus" && msg.pSender != nullptr && msg.pSender->GetName() == "GifRecord") {
    OnRecordAction(std::atoi(msg.pSender->GetUserData().c_str()));
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CCcPaperPracFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.pSender->GetName() == "BtnClose") {
    // The page does not close itself here; it posts the request to the main window.
    msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
    return;
  }
  if (msg.pSender->GetName() == "BtnNext") {
    if (m_handler.NextQuestion()) ShowQuestion();
    return;
  }
  // A child of the record area acts on the state its user data names.
  CControlUI* record = m_pm.FindControl("LyRecord");
  // Climbs from the clicked control until a direct child of the record area is found, so nested
  // controls count as well. The state is still read from the clicked control, and text that is no
  // number reads as 0. The null check matters because a root's parent is null too and would match
  // a missing record area.
  for (CControlUI* c = msg.pSender; c != nullptr; c = c->GetParent()) {
    if (c->GetParent() == record && record != nullptr) {
      OnRecordAction(std::atoi(msg.pSender->GetUserData().c_str()));
      return;
    }
  }
}

LRESULT CCcPaperPracFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The text is copied into a string at once, because the sender's data is valid only while this
    // message is handled.
    if (cds != nullptr) OnReply(CString(win::CopyDataText(cds).c_str()));
    return 1;
  }
  if (uMsg == WM_MEDIA_END) {
    // The replay ended: the score shows again.
    m_handler.ShowRecordState(3, m_handler.LastEngineScore());
    // Passing true is harmless on the last question, since ShowNextButton checks the position
    // itself.
    ShowNextButton(true);
    return 0;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
