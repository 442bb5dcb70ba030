#include "platform/dui/pixel_surface.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dui/render.h"

namespace DuiLib {

CPixelSurface::CPixelSurface(int width, int height) {
  if (width > 0 && height > 0) {
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * height, 0);
  }
}

DWORD CPixelSurface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_pixels[static_cast<size_t>(y) * m_width + x];
}

void CPixelSurface::SetPixel(int x, int y, DWORD colorref) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<size_t>(y) * m_width + x] = colorref & 0xFFFFFF;
}

void CPixelSurface::Fill(DWORD colorref) { std::fill(m_pixels.begin(), m_pixels.end(), colorref & 0xFFFFFF); }

void CPixelSurface::Line(int x1, int y1, int x2, int y2, int width, DWORD colorref, bool includeEnd) {
  if (Empty() || width < 1) return;
  if (includeEnd) {
    // One step further along the line's main direction.
    const int dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) {
      Line(x1, y1, x1, y1 + 1, width, colorref);
      return;
    }
    if (std::abs(dx) >= std::abs(dy)) x2 += dx > 0 ? 1 : -1;
    else y2 += dy > 0 ? 1 : -1;
  }
  const int extra = width >= 2 ? 1 : 0;
  if (x1 == x2) {
    if (y1 == y2) return;
    const int step = y2 > y1 ? 1 : -1;
    for (int y = y1; y != y2; y += step) {
      SetPixel(x1, y, colorref);
      if (extra) SetPixel(x1 - 1, y, colorref);
    }
    return;
  }
  if (y1 == y2) {
    const int step = x2 > x1 ? 1 : -1;
    for (int x = x1; x != x2; x += step) {
      SetPixel(x, y1, colorref);
      if (extra) SetPixel(x, y1 - 1, colorref);
    }
    return;
  }
  // Any other direction: Bresenham, end point excluded.
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  while (!(x == x2 && y == y2)) {
    SetPixel(x, y, colorref);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

void CPixelSurface::Shift(int dx, int dy) {
  if (Empty()) return;
  CPixelSurface copy = *this;
  Copy(copy, 0, 0, dx, dy, m_width, m_height);
}

namespace {
template <typename Op>
void Blit(std::vector<DWORD>& dst, int dw, int dh, const CPixelSurface& src, int sx, int sy, int dx, int dy, int w,
          int h, Op op) {
  for (int j = 0; j < h; ++j) {
    const int ty = dy + j, fy = sy + j;
    if (ty < 0 || ty >= dh || fy < 0 || fy >= src.Height()) continue;
    for (int i = 0; i < w; ++i) {
      const int tx = dx + i, fx = sx + i;
      if (tx < 0 || tx >= dw || fx < 0 || fx >= src.Width()) continue;
      DWORD& d = dst[static_cast<size_t>(ty) * dw + tx];
      d = op(d, src.Pixel(fx, fy));
    }
  }
}
}  // namespace

void CPixelSurface::Copy(const CPixelSurface& src, int sx, int sy, int dx, int dy, int w, int h) {
  Blit(m_pixels, m_width, m_height, src, sx, sy, dx, dy, w, h, [](DWORD, DWORD s) { return s; });
}

void CPixelSurface::Or(const CPixelSurface& src, int sx, int sy, int dx, int dy, int w, int h) {
  Blit(m_pixels, m_width, m_height, src, sx, sy, dx, dy, w, h, [](DWORD d, DWORD s) { return d | s; });
}

std::uint32_t CPixelSurface::ToArgb(DWORD c) {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void CPixelSurface::Paint(IRenderer& r, const RECT& rc, int srcX) const {
  const int w = std::min<int>(rc.right - rc.left, m_width - srcX);
  const int h = std::min<int>(rc.bottom - rc.top, m_height);
  if (Empty() || w <= 0 || h <= 0 || srcX < 0) return;
  std::vector<std::uint32_t> argb(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) argb[static_cast<size_t>(y) * w + x] = ToArgb(Pixel(srcX + x, y));
  RECT dest{rc.left, rc.top, rc.left + w, rc.top + h};
  r.DrawPixels(dest, argb.data(), w, h, w * 4);
}

DWORD ParseGdiColor(LPCTSTR text) {
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p >= 1 && *p <= 32) ++p;
  if (*p == '#') ++p;
  return static_cast<DWORD>(std::strtoul(reinterpret_cast<const char*>(p), nullptr, 16));
}

}  // namespace DuiLib
