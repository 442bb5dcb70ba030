/*
 * Paints three small controls from state their callers feed in. One keeps its history in a bitmap
 * that is shifted for each level, the next redraws its bars from a queue at each paint, and the
 * ring is computed from a single percentage. The paint methods call the base class first and then
 * draw clipped to the part of the control being repainted.
 */
#include "client/ui/sound_wave_ui.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/dui/render.h"

using DuiLib::CPixelSurface;

namespace {
// Red sits in the low byte: (76, 157, 224) gives 0xE09D4C.
DWORD Rgb(int r, int g, int b) { return static_cast<DWORD>(r | (g << 8) | (b << 16)); }
}  // namespace

CSoundWaveLabel2::~CSoundWaveLabel2() { ReleaseSurface(); }

DuiLib::LPCTSTR CSoundWaveLabel2::GetClass() const { return "SoundWaveLabel2"; }

LPVOID CSoundWaveLabel2::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (std::string(pstrName) == "SoundWaveLabel2") return this;
  return CLabelUI::GetInterface(pstrName);
}

void CSoundWaveLabel2::ReleaseSurface() { m_surface.reset(); }

void CSoundWaveLabel2::AddLevel(int v) {
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (!m_surface) {
    // Without a size yet, the level is dropped and the next one tries again.
    if (w <= 0 || h <= 0) return;
    m_surface = std::make_unique<CPixelSurface>(w + 1, h);
    const int step = h / 5;
    m_surface->Fill(Rgb(0, 0, 1));
    for (int i = 1; i <= 4; ++i) {
      // Height 50 gives lines at 12, 22, 32 and 42.
      const int y = i * step + 2;
      m_surface->Line(0, y, m_surface->Width(), y, 1, Rgb(0, 128, 0));
    }
    m_surface->Line(0, h / 2, m_surface->Width(), h / 2, 2, Rgb(76, 157, 224));
  }
  // The surface keeps its first height even if the control is resized.
  const int sh = m_surface->Height();
  // Shifting first frees column 1 for the new level.
  m_surface->Shift(1, 0);
  const int mid = sh / 2;
  // Level 12 on a height of 50 spans 35 to 15.
  m_surface->Line(1, mid + (v - 2), 1, mid - (v - 2), 1, Rgb(0, 128, 0), true);
  Invalidate();
}

void CSoundWaveLabel2::DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) {
  CLabelUI::DoPaint(r, rcPaint);
  if (!m_surface || !DuiLib::IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  r.PushClip(m_rcPaint);
  m_surface->Paint(r, m_rcItem, 1);
  r.PopClip();
}

CSoundWaveLabel::~CSoundWaveLabel() = default;

DuiLib::LPCTSTR CSoundWaveLabel::GetClass() const { return "SoundWaveLabel"; }

LPVOID CSoundWaveLabel::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (std::string(pstrName) == "SoundWaveLabel") return this;
  return CLabelUI::GetInterface(pstrName);
}

void CSoundWaveLabel::DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) {
  CLabelUI::DoPaint(r, rcPaint);
  if (m_levels.empty() || !DuiLib::IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  const DWORD green = CPixelSurface::ToArgb(0x11C003), red = CPixelSurface::ToArgb(0x000095);
  const std::deque<int> levels = m_levels;
  const int bottom = m_rcItem.bottom;
  r.PushClip(m_rcPaint);
  // The oldest value comes first and lands farthest right: three levels go to left + 3, + 2 and +
  // 1.
  int i = static_cast<int>(levels.size());
  for (int value : levels) {
    const int x = m_rcItem.left + i--;
    // Value 40 is green up to 31 and red from there to 40.
    if (value < 32) {
      r.DrawLine(x, bottom, x, bottom - value, 1, green);
    } else {
      r.DrawLine(x, bottom, x, bottom - 31, 1, green);
      r.DrawLine(x, bottom - 31, x, bottom - value, 1, red);
    }
  }
  r.PopClip();
}

namespace DuiLib {

CCircularUI::~CCircularUI() = default;

LPCTSTR CCircularUI::GetClass() const { return "CircularUI"; }

LPVOID CCircularUI::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "Circular") return this;
  return CTextUI::GetInterface(pstrName);
}

void CCircularUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::string name = pstrName;
  if (name == "solidcolor") {
    m_solid = ParseGdiColor(pstrValue);
  } else if (name == "hollowcolor") {
    m_hollow = ParseGdiColor(pstrValue);
  } else if (name == "penwidth") {
    m_penWidth = std::atoi(pstrValue);
  } else if (name == "percent") {
    // atoi drops a fraction: "62.5" sets 62.
    SetPercent(static_cast<float>(std::atoi(pstrValue)));
  } else {
    CTextUI::SetAttribute(pstrName, pstrValue);
  }
}

void CCircularUI::SetPercent(float percent) {
  m_percent = percent;
  Invalidate();
}

void CCircularUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  CTextUI::DoPaint(r, rcPaint);
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  const float p = m_percent;
  // Values within 0.0001 of 0 or 100 count as in range; anything further out, which SetPercent
  // stores unchecked, draws no ring.
  const bool negative = !(std::fabs(p) < 0.0001f) && !(p > 0);
  const bool over = !(std::fabs(p - 100.0f) < 0.0001f) && !(p < 100);
  if (negative || over) return;
  const int pw = m_penWidth;
  RECT ring{m_rcItem.left + pw, m_rcItem.top + pw, m_rcItem.right - pw, m_rcItem.bottom - pw};
  // 25 percent gives f = 90: the solid arc sweeps 90 degrees from -90 and the hollow one 270 from
  // 0.
  const double f = 360.0 * p / 100.0;
  r.PushClip(m_rcPaint);
  r.DrawArc(ring, -90.0, f, pw, CPixelSurface::ToArgb(m_solid));
  r.DrawArc(ring, f - 90.0, 360.0 - f, pw, CPixelSurface::ToArgb(m_hollow));
  r.PopClip();
}

}  // namespace DuiLib
