#pragma once
// A memory drawing surface for controls that keep their own picture between paints (the
// stand-in for a memory device context with a bitmap). Pixels are GDI colour values
// 0x00BBGGRR; painting converts them to the renderer's premultiplied ARGB at the edge.
#include <cstdint>
#include <vector>

#include "platform/dui/base.h"

namespace DuiLib {

class IRenderer;

class VEK_EXPORT CPixelSurface {
 public:
  // A black surface; sizes below 1 give an empty surface that ignores drawing.
  CPixelSurface(int width, int height);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width <= 0 || m_height <= 0; }
  // 0x00BBGGRR of a pixel; 0 outside.
  DWORD Pixel(int x, int y) const;
  void SetPixel(int x, int y, DWORD colorref);

  void Fill(DWORD colorref);
  // A solid line of a pen 1 or 2 pixels wide, end point excluded as a GDI line is (included
  // when includeEnd, so a line from a point to itself marks that point). A 2-pixel pen adds
  // the pixel above a horizontal line and left of a vertical one; anything outside the surface
  // is clipped.
  void Line(int x1, int y1, int x2, int y2, int width, DWORD colorref, bool includeEnd = false);
  // Moves the whole picture by (dx, dy); the uncovered pixels keep what they held.
  void Shift(int dx, int dy);
  // Copies a source rectangle at (sx, sy) of size w x h to (dx, dy), replacing the pixels.
  void Copy(const CPixelSurface& src, int sx, int sy, int dx, int dy, int w, int h);
  // As Copy, but combines each pixel with a bitwise OR.
  void Or(const CPixelSurface& src, int sx, int sy, int dx, int dy, int w, int h);

  // Draws the picture from source column srcX onwards at the rectangle's top-left corner,
  // unscaled, cut to the rectangle.
  void Paint(IRenderer& r, const RECT& rc, int srcX = 0) const;

  // Converts one pixel: 0x00BBGGRR to opaque 0xFFRRGGBB.
  static std::uint32_t ToArgb(DWORD colorref);

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<DWORD> m_pixels;
};

// Reads a GDI colour written as hexadecimal text: characters with codes 1 to 32 and one "#"
// are skipped, the rest is read as an unsigned hexadecimal number up to the first other
// character (0 when none).
VEK_EXPORT DWORD ParseGdiColor(LPCTSTR text);

}  // namespace DuiLib
