#include "client/mainframe/wnd_controller.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "client/core/script_literal.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/tbl_opr.h"
#include "client/ui/cef_browser_ui.h"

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

void CWndController::SaveLastSelect(const CString& name) {
  CString prefix, suffix;
  int number = 0;
  SplitControlName(name, prefix, suffix, number);
  if (prefix.IsEmpty()) return;
  CTblOpr::saveLastSelectCol(prefix, name);
}

void CWndController::SetPageId(const CString& text) {
  // One key per controller: answers check liveness by it, so two controllers made within one
  // millisecond (or on a clock standing still) must not share it; the later takes the next number.
  static std::atomic<long long> last{0};
  const long long now = static_cast<long long>(CTimeUtil::GetTickMs());
  long long seen = last.load();
  long long stamp = 0;
  do {
    stamp = std::max(now, seen + 1);
  } while (!last.compare_exchange_weak(seen, stamp));
  m_pageKey.Format("%s_%lld", text.GetString(), stamp);
}

bool CWndController::KeptFrame::Alive() const { return window != nullptr && ::IsWindow(hwnd); }

CWindowWnd* CWndController::FindFrame(int message) const {
  auto it = m_frames.find(message);
  return it != m_frames.end() && it->second.Alive() ? it->second.window : nullptr;
}

void CWndController::RememberFrame(int message, CWindowWnd* window) {
  if (window != nullptr) m_frames[message] = KeptFrame{window, window->GetHWND()};
}

void CWndController::CloseFrames(const std::vector<int>& except) {
  for (auto& [message, kept] : m_frames) {
    if (!kept.Alive() || std::find(except.begin(), except.end(), message) != except.end()) continue;
    kept.window->Close(1);
  }
  m_frames.clear();
}

void CWndController::CloseFrame(int message) {
  auto it = m_frames.find(message);
  if (it == m_frames.end()) return;
  if (it->second.Alive()) it->second.window->Close(1);
  m_frames.erase(it);
}

void CWndController::CloseVisibleFrame(int shown) {
  for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
    if (it->first != shown && it->second.Alive() && ::IsWindowVisible(it->second.hwnd)) {
      it->second.window->Close(1);
      m_frames.erase(it);
      return;
    }
  }
}

void CWndController::CloseOtherFrames(int message) {
  for (auto it = m_frames.begin(); it != m_frames.end();) {
    if (it->first != message && it->second.Alive()) {
      it->second.window->Close(1);
      it = m_frames.erase(it);
    } else {
      ++it;
    }
  }
}

CWindowWnd* CWndController::GetVisibleFrame() const {
  for (const auto& [message, kept] : m_frames) {
    if (kept.Alive() && ::IsWindowVisible(kept.hwnd)) return kept.window;
  }
  return nullptr;
}

void CWndController::ShowFrameAt(int message) {
  RECT reference{};
  CWindowWnd* visible = GetVisibleFrame();
  const HWND mainWindow = m_frameOpeners.MainWindow();
  if (visible != nullptr) ::GetWindowRect(visible->GetHWND(), &reference);
  if (visible == nullptr || (reference.left == 0 && reference.top == 0)) ::GetWindowRect(mainWindow, &reference);
  for (auto& [number, kept] : m_frames) {
    if (!kept.Alive()) continue;
    CWindowWnd* window = kept.window;
    if (number != message) {
      window->ShowWindow(false, true);
      continue;
    }
    RECT own{};
    ::GetWindowRect(window->GetHWND(), &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const RECT work = win::WorkAreaRect();
    if (work.right < reference.left + width || work.bottom < reference.top + height ||
        (reference.left == 0 && reference.top == 0)) {
      window->CenterWindow();
    } else {
      ::SetWindowPos(window->GetHWND(), nullptr, reference.left, reference.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    window->ShowWindow(true, true);
  }
}

void CWndController::ShowFrameModal(int message) {
  CWindowWnd* window = FindFrame(message);
  if (window == nullptr) return;
  window->CenterWindow();
  window->ShowModal();
}

void CWndController::PlaceAtMainWindow(HWND window, HWND mainWindow) {
  RECT main{};
  if (!::GetWindowRect(mainWindow, &main)) return;
  ::SetWindowPos(window, nullptr, main.left, main.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWndController::SplitControlName(const CString& name, CString& prefix, CString& suffix, int& number) {
  prefix.Empty();
  suffix.Empty();
  number = 0;
  const std::string text = name.GetString();
  const size_t last = text.rfind('_');
  if (last == std::string::npos) {
    prefix = name;
    return;
  }
  std::string head = text.substr(0, last);
  const std::string rest = text.substr(last + 1);
  number = std::atoi(rest.c_str());
  if (number == 0) {
    prefix = CString(head);
    suffix = CString(rest);
    return;
  }
  const size_t before = head.rfind('_');
  if (before == std::string::npos) {
    suffix = CString(head);
    return;
  }
  prefix = CString(head.substr(0, before));
  suffix = CString(head.substr(before + 1));
}

double CWndController::StarRating(double score) {
  if (score > 94.99999) return 5;
  const double whole = std::floor(score / 20);
  return score - 20 * whole >= 10 ? whole + 0.5 : whole;
}

void CWndController::ShowStars(CControlUI* row, double score, const CString* clickData) {
  if (row == nullptr || row->GetManager() == nullptr) return;
  const double rating = StarRating(score);
  for (int i = 1; i <= 5; ++i) {
    CString name;
    name.Format("ItemStar_%d", i);
    CControlUI* star = row->GetManager()->FindSubControlByName(row, name);
    if (star == nullptr) continue;
    star->SetVisible(true);
    star->SetMouseEnabled(clickData != nullptr);
    if (clickData != nullptr) star->SetUserData(clickData->GetString());
    if (rating >= i) {
      star->SetBkImage("ListItem\\Bg_ListItem_SortList_Star_On.png");
    } else if (rating > i - 0.500001) {
      star->SetBkImage("ListItem\\Bg_ListItem_SortList_Star_Half.png");
    } else {
      star->SetBkImage("ListItem\\Bg_ListItem_SortList_Star_Off.png");
    }
  }
}

CString CWndController::JoinJsArguments(const CString& t1, const CString& t2, const CString& t3, const CString& t4,
                                        const CString& t5, const CString& t6, const CString& t7, const CString& t8) {
  CString joined;
  joined.Format("%s%c%s%c%s%c%s%c%s%c%s%c%s%c%s", t1.GetString(), 1, t2.GetString(), 1, t3.GetString(), 1,
                t4.GetString(), 1, t5.GetString(), 1, t6.GetString(), 1, t7.GetString(), 1, t8.GetString());
  return joined;
}

void CWndController::AppendJsStringArg(CString& list, const CString& text) {
  if (!list.IsEmpty()) list += ",";
  list += CString(ScriptStringLiteral(text));
}

void CWndController::SetPageBackgroundColor(CCefBrowserUI* browser, const CString& colour) {
  if (browser == nullptr) return;
  browser->ExecuteJavaScriptFormat("setBackgroundColor(%s)", ScriptStringLiteral(colour).c_str());
}

void CWndController::CallGetChoice(CCefBrowserUI* browser) {
  if (browser != nullptr) browser->ExecuteJavaScript("getChoice()");
}

void CWndController::CallGetPcBlank(CCefBrowserUI* browser) {
  if (browser != nullptr) browser->ExecuteJavaScript("getPcBlank()");
}

void CWndController::SetPcCheckChoose(CCefBrowserUI* browser, const std::vector<CString>& choices) {
  if (browser == nullptr) return;
  CString list;
  for (const CString& choice : choices) AppendJsStringArg(list, choice);
  browser->ExecuteJavaScriptFormat("setPCCheckChoose(%s)", list.GetString());
}

namespace {

bool IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; });
}

}  // namespace

CString CWndController::BuildJsPairCall(const CString& functionName, const CString& text) {
  if (!IsIdentifier(functionName.GetString())) return CString();
  return ScriptPairCall(functionName, text);
}
