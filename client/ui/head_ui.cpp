#include "client/ui/head_ui.h"

#include <cstdlib>
#include <filesystem>

#include "platform/dui/paint_manager.h"
#include "platform/dui/pixel_surface.h"
#include "platform/dui/render.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace DuiLib {

namespace {
constexpr UINT kFrameTimer = 100;

bool IsFile(const std::string& path) { return !path.empty() && win::IsRegularFile(win::ResolvePath(path)); }

std::string ExeDirectory() {
  char buf[4096] = {0};
  DWORD n = ::GetModuleFileName(nullptr, buf, sizeof(buf));
  if (n == 0) return {};
  return std::filesystem::path(std::string(buf, n)).parent_path().string();
}

std::string Join(const std::string& dir, const std::string& rel) {
  if (dir.empty()) return rel;
  return win::NormalizePath(dir + "/" + rel);
}

std::string ResolveDefault(const std::string& path) {
  if (IsFile(path)) return path;
  const std::string p = Join(ExeDirectory(), path);
  return IsFile(p) ? p : path;
}

std::string ResolveResource(const std::string& path) {
  if (IsFile(path)) return path;
  const std::string p = Join(CPaintManagerUI::GetResourcePath(), path);
  return IsFile(p) ? p : path;
}
}  // namespace

CHeadUI::CHeadUI() : m_defaultImage(ResolveDefault("Head\\100_1.png")) {}
CHeadUI::~CHeadUI() = default;

LPCTSTR CHeadUI::GetClass() const { return "HeadUI"; }

LPVOID CHeadUI::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "HeadIcon") return this;
  return CButtonUI::GetInterface(pstrName);
}

void CHeadUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::string name = pstrName;
  if (name == "defaultbkimage") {
    m_defaultImage = ResolveDefault(pstrValue);
    Invalidate();
  } else if (name == "bkimage") {
    m_sBkImage = ResolveResource(pstrValue);
    Invalidate();
  } else if (name == "pencolor") {
    m_penColor = ParseGdiColor(pstrValue);
  } else if (name == "autopencolor") {
    m_autoPenColor = std::string(pstrValue) == "true";
  } else if (name == "penwidth") {
    m_penWidth = std::atoi(pstrValue);
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CHeadUI::PaintBkImage(IRenderer& r) {
  const std::string user = m_sBkImage;
  const std::string picture = IsFile(user) ? user : m_defaultImage;
  const RECT rc = m_rcItem;
  if (rc.right <= rc.left || rc.bottom <= rc.top || !IsFile(picture)) return;
  r.PushClipEllipse(rc);
  TDrawInfo info;
  info.sFile = picture;
  const bool drawn = r.DrawImage(rc, win::ResolvePath(picture), info);
  if (drawn && m_penWidth > 0) {
    DWORD color = m_penColor;
    DWORD under = 0;
    if (m_autoPenColor && r.ReadPixel(rc.left + 1, rc.top + 1, &under)) color = under | 0xFF000000;
    r.DrawArc(rc, 0, 360, m_penWidth, color);
  }
  r.PopClip();
}

CImgPlayerUI::~CImgPlayerUI() {
  if (m_pManager) m_pManager->KillTimer(this);
}

LPCTSTR CImgPlayerUI::GetClass() const { return "ImgPlayerUI"; }

LPVOID CImgPlayerUI::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "ImgPlayer") return this;
  return CButtonUI::GetInterface(pstrName);
}

void CImgPlayerUI::StartTimer() {
  if (!m_pManager || !m_pManager->GetPaintWindow()) return;
  m_pManager->KillTimer(this, kFrameTimer);
  m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_elapse));
  NextFrame();
}

void CImgPlayerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::string name = pstrName;
  if (name == "frameimage") {
    m_frames.emplace_back(pstrValue);
  } else if (name == "elapse") {
    m_elapse = std::atoi(pstrValue);
    if (m_autoPlay) StartTimer();
  } else if (name == "autoplay") {
    m_autoPlay = std::string(pstrValue) == "true";
    if (m_autoPlay) StartTimer();
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CImgPlayerUI::NextFrame() {
  if (m_frames.empty()) return;
  if (m_next == 0 && !m_autoPlay && m_pManager) m_pManager->KillTimer(this, kFrameTimer);
  if (m_next >= static_cast<int>(m_frames.size())) m_next = 0;
  SetBkImage(m_frames[m_next].c_str());
  m_next = (m_next + 1) % static_cast<int>(m_frames.size());
}

void CImgPlayerUI::SetVisible(bool bVisible) {
  CButtonUI::SetVisible(bVisible);
  if (bVisible && m_autoPlay) StartTimer();
  else if (!bVisible && m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

void CImgPlayerUI::SetInternVisible(bool bVisible) {
  CButtonUI::SetInternVisible(bVisible);
  if (bVisible && m_autoPlay) StartTimer();
  else if (!bVisible && m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

void CImgPlayerUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER) NextFrame();
  CButtonUI::DoEvent(event);
}

}  // namespace DuiLib
