// The memory drawing surface: GDI-style lines, shift, copy and OR, and its colour conversion
// at the renderer's edge.
#include "platform/dui/pixel_surface.h"

#include <gtest/gtest.h>

#include "platform/dui/render.h"

using namespace DuiLib;

TEST(PixelSurface, LinesLeaveOutTheirEndPointUnlessAskedAndClipAtTheEdges) {
  CPixelSurface s(10, 10);
  // Colours are in GDI order, with red in the lowest byte, so 0x0000FF is red.
  s.Line(2, 1, 2, 5, 1, 0x0000FF);
  EXPECT_EQ(s.Pixel(2, 1), 0x0000FFu);
  EXPECT_EQ(s.Pixel(2, 4), 0x0000FFu);
  EXPECT_EQ(s.Pixel(2, 5), 0u) << "a GDI line stops short of its end point";
  s.Line(4, 3, 4, 3, 1, 0x00FF00, true);
  EXPECT_EQ(s.Pixel(4, 3), 0x00FF00u) << "a line from a point to itself marks the point";
  // The surface is 10 wide, so a line from x 0 to 10 leaves out column 10 and still paints column
  // 9. The 2-pixel pen covers rows 6 and 7, not row 8.
  s.Line(0, 7, 10, 7, 2, 0x123456);
  EXPECT_EQ(s.Pixel(9, 7), 0x123456u);
  EXPECT_EQ(s.Pixel(9, 6), 0x123456u) << "a 2-pixel pen covers the row above";
  EXPECT_EQ(s.Pixel(9, 8), 0u);
  s.Line(6, -50, 6, 50, 1, 0x111111);  // runs off both edges
  EXPECT_EQ(s.Pixel(6, 0), 0x111111u);
  EXPECT_EQ(s.Pixel(6, 9), 0x111111u);
  EXPECT_EQ(s.Pixel(-1, 0), 0u);
}

TEST(PixelSurface, ShiftCopyAndOr) {
  CPixelSurface s(4, 2);
  s.SetPixel(0, 0, 0x010203);
  s.SetPixel(3, 1, 0x0A0B0C);
  // On a surface 4 wide, the pixel at (3, 1) would land in column 4 and is dropped; (3, 1) takes
  // the 0 that (2, 1) held.
  s.Shift(1, 0);
  EXPECT_EQ(s.Pixel(1, 0), 0x010203u);
  EXPECT_EQ(s.Pixel(0, 0), 0x010203u) << "the uncovered column keeps what it held";
  EXPECT_EQ(s.Pixel(3, 1), 0u) << "the last column moved off the surface";

  CPixelSurface a(2, 2), b(2, 2);
  a.Fill(0x003500);
  b.SetPixel(1, 1, 0x95D166);
  a.Or(b, 0, 0, 0, 0, 2, 2);
  // The green bytes combine as 0x35 | 0xD1 = 0xF5; blue 0x95 and red 0x66 meet zero bits and pass
  // unchanged.
  EXPECT_EQ(a.Pixel(1, 1), 0x95F566u);
  EXPECT_EQ(a.Pixel(0, 0), 0x003500u);
  CPixelSurface c(3, 3);
  // The pixel at b's (1, 1) must arrive at (2, 2), which fixes the argument order: source corner
  // first, then destination corner, then size.
  c.Copy(b, 0, 0, 1, 1, 2, 2);
  EXPECT_EQ(c.Pixel(2, 2), 0x95D166u);
}

TEST(PixelSurface, PaintsGdiColoursAsOpaqueArgb) {
  EXPECT_EQ(CPixelSurface::ToArgb(0x0000FF), 0xFFFF0000u);
  // Blue 0x95 and red 0x66 change places, green 0xD1 stays, and the alpha byte becomes 0xFF.
  EXPECT_EQ(CPixelSurface::ToArgb(0x95D166), 0xFF66D195u);
  CPixelSurface s(6, 4);
  s.Fill(0x0000FF);                 // red in GDI order
  s.SetPixel(1, 0, 0xFF0000);       // blue
  CCairoRenderer r;
  r.BeginFrame(20, 10);
  // Columns 1 to 5 of the surface land at x 5 to 9, so blue column 1 shows at x 5 and red column 2
  // at x 6.
  s.Paint(r, RECT{5, 2, 20, 10}, 1);  // from column 1 on, unscaled
  EXPECT_EQ(r.GetPixel(5, 2), 0xFF0000FFu);
  EXPECT_EQ(r.GetPixel(6, 2), 0xFFFF0000u);
  EXPECT_EQ(r.GetPixel(10, 2), 0u) << "five columns painted, not stretched";
  DWORD px = 0;
  EXPECT_TRUE(r.ReadPixel(6, 3, &px));
  EXPECT_EQ(px, 0xFFFF0000u);
  EXPECT_FALSE(r.ReadPixel(99, 3, &px));
  CHeadlessRenderer h;
  h.BeginFrame(10, 10);
  EXPECT_FALSE(h.ReadPixel(1, 1, &px)) << "a headless frame keeps no pixels";
}

TEST(PixelSurface, GdiColourTextSkipsBlanksAndOneHash) {
  EXPECT_EQ(ParseGdiColor(" #0000FF"), 0x0000FFu);
  EXPECT_EQ(ParseGdiColor("\t95D166"), 0x95D166u);
  EXPECT_EQ(ParseGdiColor("#FF0000zz"), 0xFF0000u);
  // The second hash is no hex digit, so reading stops before any digit and the result is 0.
  EXPECT_EQ(ParseGdiColor("##12"), 0u);
  EXPECT_EQ(ParseGdiColor(""), 0u);
  EXPECT_EQ(ParseGdiColor(nullptr), 0u);
}
