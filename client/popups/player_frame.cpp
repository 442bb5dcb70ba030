#include "client/popups/player_frame.h"

#include "client/core/media_player.h"
#include "client/ui/common_control_ui.h"

using namespace DuiLib;

CPlayerFrame::CPlayerFrame(std::string path) : m_path(std::move(path)) {}

CPlayerFrame::~CPlayerFrame() { ReleasePlayer(); }

void CPlayerFrame::InitWindow() {
  CControlUI* video = m_pm.FindControl("VideoPlayer");
  if (video == nullptr) return;
  m_player = std::make_unique<CMediaPlayer>();
  // Runs on the player's event thread: it only posts.
  m_player->SetOnEnd([] {
    if (HWND frame = ::FindWindow("PlayerFrameClass", nullptr)) ::PostMessage(frame, WM_CLOSE, 0, 0);
  });
  if (auto* host = static_cast<CPlayerWnd*>(video->GetInterface("PlayerWnd"))) {
    if (host->GetHostHwnd() != nullptr) m_player->SetHwnd(host->GetHostHwnd());
  }
  // Normal speed (rate selector 2); the end-of-media event is attached by playing.
  if (m_player->Open(CString(m_path.c_str())) == 1) m_player->Play(2);
}

void CPlayerFrame::ReleasePlayer() {
  if (!m_player) return;
  m_player->Stop();
  m_player->Release();
  m_player.reset();
}

LRESULT CPlayerFrame::OnClose(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_CLOSE) ReleasePlayer();
  bHandled = FALSE;
  return 0;
}

void CPlayerFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "Close") ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}
