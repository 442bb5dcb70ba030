#include "client/popups/video_control_wnd.h"

#include <stdexcept>

#include "client/core/message_window.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"

using namespace DuiLib;

CVideoControlWnd::CVideoControlWnd(Callback callback) : m_callback(std::move(callback)) {
  if (!m_callback) throw std::invalid_argument("video control bar without a callback");
}

const std::vector<std::string>& CVideoControlWnd::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI", "OptionUI"};
  return classes;
}

void CVideoControlWnd::InitWindow() {
  m_slider = static_cast<CProgressUI*>(m_pm.FindControl("SirProgress"));
  if (m_slider != nullptr && m_slider->GetInterface("Progress") == nullptr) m_slider = nullptr;
  m_play = m_pm.FindControl("BtnPlay");
  m_pause = m_pm.FindControl("BtnPause");
  m_begin = m_pm.FindControl("LblBegin");
  m_end = m_pm.FindControl("LblEnd");
}

void CVideoControlWnd::Post(VideoControlAction action, void* data) {
  Callback callback = m_callback;
  CWindowWnd* self = this;
  HWND guard = ::GetParent(m_hWnd);
  CMessageWindow::Post(guard, [callback, self, action, data] { callback(self, action, data); });
}

void CVideoControlWnd::ShowPlaying(bool playing) {
  if (m_play != nullptr) m_play->SetVisible(!playing);
  if (m_pause != nullptr) m_pause->SetVisible(playing);
}

void CVideoControlWnd::Notify(TNotifyUI& msg) {
  const std::string name = msg.pSender != nullptr ? std::string(msg.pSender->GetName()) : std::string();
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    if (name == "BtnPause") {
      Post(VideoPause, nullptr);
      ShowPlaying(false);
    } else if (name == "BtnPlay") {
      Post(VideoPlay, nullptr);
      ShowPlaying(true);
    }
  } else if (msg.sType == DUI_MSGTYPE_VALUECHANGED && name == "SirProgress" && m_slider != nullptr) {
    const int max = m_slider->GetMaxValue();
    auto* fraction = new float(max > 0 ? static_cast<float>(m_slider->GetValue()) / static_cast<float>(max) : 0.0f);
    Post(VideoSeek, fraction);
    ShowPlaying(true);
  } else {
    FrameSkeleton::Notify(msg);
  }
}

LRESULT CVideoControlWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg != WM_PLAY_PROGRESS) {
    bHandled = FALSE;
    return 0;
  }
  bHandled = TRUE;
  auto* current = reinterpret_cast<float*>(wParam);
  auto* total = reinterpret_cast<float*>(lParam);
  if (current == nullptr || total == nullptr) {
    // One of the two alone cannot be shown; whatever came is freed.
    delete current;
    delete total;
    return 0;
  }
  if (*total >= 0.00001f) {
    if (m_slider != nullptr) m_slider->SetValue(static_cast<int>(m_slider->GetMaxValue() * *current / *total));
    std::string begin = CTimeUtil::FormatMinSec(static_cast<int>(*current) / 1000).str();
    const std::string end = CTimeUtil::FormatMinSec(static_cast<int>(*total) / 1000).str();
    if (begin > end) begin = end;
    if (m_begin != nullptr) m_begin->SetText(begin.c_str());
    if (m_end != nullptr) m_end->SetText(end.c_str());
  }
  delete current;
  delete total;
  return 0;
}

void CVideoControlWnd::SetPaused(int state) {
  if (m_play != nullptr) m_play->SetVisible(state == 1);
  if (m_pause != nullptr) m_pause->SetVisible(state == 0);
}

void CVideoControlWnd::ResetProgress() {
  if (m_slider != nullptr) m_slider->SetValue(0);
  if (m_begin != nullptr) m_begin->SetText("00:00");
}
