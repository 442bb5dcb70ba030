/*
 * Turns button clicks and slider moves into callbacks to the owner, and progress messages into
 * slider positions. Ratios travel as heap floats in both directions, and the receiving side frees
 * them. The object goes when both its owner and its window have let go: whichever of Release and
 * OnFinalMessage comes second deletes it.
 */
#include "client/exam/audio_control_wnd.h"

#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

using namespace DuiLib;

void CAudioControlWnd::OnFinalMessage(HWND) {
  m_hWnd = nullptr;
  if (m_released) delete this;
}

void CAudioControlWnd::Release() {
  // Dropped first, since the window may live on after its owner and must not call back into it.
  m_callback = nullptr;
  // Without a live window no OnFinalMessage will come, so the object goes here; the caller's
  // pointer is dead afterwards.
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd)) {
    delete this;
    return;
  }
  m_released = true;
}

bool CAudioControlWnd::IsVisible() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }

int CAudioControlWnd::SliderValue() const {
  auto* slider = dynamic_cast<CSliderUI*>(const_cast<CPaintManagerUI&>(m_pm).FindControl("SirProgress"));
  return slider != nullptr ? slider->GetValue() : -1;
}

void CAudioControlWnd::Show(bool show) {
  if (m_hWnd == nullptr) return;
  if (show) SetPlaying(true);
  else m_autoHidePending = false;
  ::ShowWindow(m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CAudioControlWnd::ScheduleAutoHide() {
  if (!IsVisible()) return;
  m_autoHidePending = true;
  // The task is dropped with the window, so it never reaches a bar that is gone.
  CMessageWindow::PostDelayed(m_hWnd, kAutoHideMs, [this] {
    // A click or a hide clears the flag, and the queued task then does nothing.
    if (m_autoHidePending) Show(false);
  });
}

void CAudioControlWnd::SetPlaying(bool playing) {
  if (CControlUI* play = m_pm.FindControl("BtnPlay")) play->SetVisible(!playing);
  if (CControlUI* pause = m_pm.FindControl("BtnPause")) pause->SetVisible(playing);
}

LRESULT CAudioControlWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg != WM_PLAY_PROGRESS) {
    bHandled = FALSE;
    return 0;
  }
  auto* ratio = reinterpret_cast<float*>(wParam);
  if (ratio != nullptr && lParam == kProgressMark) {
    const float value = *ratio;
    if (auto* slider = dynamic_cast<CSliderUI*>(m_pm.FindControl("SirProgress"))) {
      if (value >= 0.0f && value <= 1.0f) {
        const int span = slider->GetMaxValue() - slider->GetMinValue();
        // Adding 0.5 rounds to the nearest step: a range of 0 to 100 and a ratio of 0.256 give 26.
        slider->SetValue(slider->GetMinValue() + static_cast<int>(value * static_cast<float>(span) + 0.5f));
      }
    }
  }
  // Freed here on each path, also with a wrong mark or no slider.
  delete ratio;
  return 0;
}

void CAudioControlWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_VALUECHANGED && msg.pSender != nullptr && msg.pSender->GetName() == "SirProgress") {
    auto* slider = static_cast<CSliderUI*>(msg.pSender);
    const int span = slider->GetMaxValue() - slider->GetMinValue();
    // A zero span would divide by zero. A range of 0 to 200 at 50 sends 0.25.
    if (m_callback && span > 0) {
      m_callback(this, 2, new float(static_cast<float>(slider->GetValue() - slider->GetMinValue()) /
                                    static_cast<float>(span)));
    }
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CAudioControlWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  m_autoHidePending = false;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnPlay") {
    SetPlaying(true);
    if (m_callback) m_callback(this, 0, nullptr);
  } else if (name == "BtnPause") {
    SetPlaying(false);
    if (m_callback) m_callback(this, 1, nullptr);
  }
}
