#include "client/mainframe/wnd_controller.h"

#include <algorithm>
#include <cstdlib>

using namespace DuiLib;

CWndController::CWndController() : m_alive(std::make_shared<bool>(true)), m_aliveRef(m_alive) {}

CWndController::~CWndController() { CloseFrames(); }

void CWndController::Notify(const CString&, int, TNotifyUI&) {}

LRESULT CWndController::HandleMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

void CWndController::OnListItemSelect(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender != nullptr) SaveLastSelect(CString(msg.pSender->GetName()));
}

void CWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender != nullptr) SaveLastSelect(CString(msg.pSender->GetName()));
}

int CWndController::OnEvent(int, int, int) { return 0; }

void CWndController::Refresh() {}

void CWndController::ForwardItemNotify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  CString prefix, suffix;
  int number = -1;
  SplitControlName(CString(msg.pSender->GetName()), prefix, suffix, number);
  Notify(suffix, number, msg);
}

void CWndController::SaveLastSelect(const CString&) {}

CWindowWnd* CWndController::FindFrame(int message) const {
  auto it = m_frames.find(message);
  return it != m_frames.end() ? it->second : nullptr;
}

void CWndController::RememberFrame(int message, CWindowWnd* window) {
  if (window != nullptr) m_frames[message] = window;
}

void CWndController::CloseFrames(const std::vector<int>& except) {
  for (auto& [message, window] : m_frames) {
    if (window == nullptr || std::find(except.begin(), except.end(), message) != except.end()) continue;
    if (::IsWindow(window->GetHWND())) window->Close(1);
  }
  m_frames.clear();
}

void CWndController::SplitControlName(const CString& name, CString& prefix, CString& suffix, int& number) {
  prefix.Empty();
  suffix.Empty();
  number = -1;
  const std::string text = name.GetString();
  const size_t first = text.find('_');
  if (first == std::string::npos) {
    suffix = name;
    return;
  }
  prefix = CString(text.substr(0, first));
  std::string rest = text.substr(first + 1);
  const size_t last = rest.rfind('_');
  if (last != std::string::npos) {
    const std::string tail = rest.substr(last + 1);
    if (!tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      number = std::atoi(tail.c_str());
      rest = rest.substr(0, last);
    }
  }
  suffix = CString(rest);
}
