// The classroom tab's pictures:
//   ListenClass/ClassPaperIcon.png, ClassPaperIcon_LastUsed.png  a lesson tile's picture (220 x 110):
//                                          a teal board with a play mark; the last used lesson's
//                                          carries an orange "上次学习" ribbon
//   ListenClass/Icon_Download.png          a tile's download button (28 x 28): a white arrow on green
//   Progress/Icon_progress_00.png ... Icon_progress_100.png  a running download (40 x 40): a ring
//                                          filled to the percent around its number
//   ListenClass/Pen_Cursor.cur             the blackboard's cursor (32 x 32, 32-bit): an orange pen
//                                          slanting down to its tip, the hot spot, at (3, 28)
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/skinart/skinart_draw.h"

namespace {

constexpr unsigned kTeal = 0xFF26B5A8;
constexpr unsigned kDarkTeal = 0xFF1C8F85;
constexpr unsigned kGreen = 0xFF00B860;
constexpr unsigned kOrange = 0xFFFFA70E;

void Text(cairo_t* cr, const char* text, double size, double cx, double cy) {
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
  cairo_show_text(cr, text);
}

void Board(cairo_t* cr, bool lastUsed) {
  cairo_rectangle(cr, 0, 0, 220, 110);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 220, 110);
  const Rgba a = Hex(kTeal), b = Hex(kDarkTeal);
  cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The board and its play mark.
  RoundRect(cr, 70, 22, 80, 56, 6);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_move_to(cr, 102, 38);
  cairo_line_to(cr, 122, 50);
  cairo_line_to(cr, 102, 62);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, 96, 80, 28, 4);
  cairo_fill(cr);
  if (lastUsed) {
    RoundRect(cr, 146, 8, 66, 22, 11);
    Source(cr, kOrange);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    Text(cr, "上次学习", 12, 179, 19);
  }
}

// A cursor file of one 32-bit image: the icon directory (type 2, the hot spot), a bitmap header
// of twice the height, the pixels bottom-up in BGRA (not premultiplied) and an empty mask.
bool WriteCursor(const std::filesystem::path& file, int size, int hotX, int hotY,
                 const std::function<void(cairo_t*)>& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::string out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const std::uint32_t maskRow = static_cast<std::uint32_t>((size + 31) / 32 * 4);
  const std::uint32_t image = 40 + static_cast<std::uint32_t>(size * size * 4) + maskRow * static_cast<std::uint32_t>(size);
  put(0, 2), put(2, 2), put(1, 2);
  put(static_cast<std::uint32_t>(size), 1), put(static_cast<std::uint32_t>(size), 1), put(0, 1), put(0, 1);
  put(static_cast<std::uint32_t>(hotX), 2), put(static_cast<std::uint32_t>(hotY), 2), put(image, 4), put(22, 4);
  put(40, 4), put(static_cast<std::uint32_t>(size), 4), put(static_cast<std::uint32_t>(size * 2), 4), put(1, 2),
      put(32, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      std::uint32_t px = 0;
      std::memcpy(&px, data + y * stride + x * 4, 4);
      const std::uint32_t a = px >> 24;
      auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      put(un(px & 0xFF), 1), put(un((px >> 8) & 0xFF), 1), put(un((px >> 16) & 0xFF), 1), put(a, 1);
    }
  }
  out.append(maskRow * static_cast<std::uint32_t>(size), '\0');
  cairo_surface_destroy(surface);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << out;
  std::printf("%s\n", file.string().c_str());
  return std::filesystem::file_size(file) == out.size();
}

}  // namespace

bool DrawClassPictures(const std::filesystem::path& skin) {
  bool ok = true;
  ok &= Draw(skin / "ListenClass" / "ClassPaperIcon.png", 220, 110, [](cairo_t* cr) { Board(cr, false); });
  ok &= Draw(skin / "ListenClass" / "ClassPaperIcon_LastUsed.png", 220, 110, [](cairo_t* cr) { Board(cr, true); });
  ok &= Draw(skin / "ListenClass" / "Icon_Download.png", 28, 28, [](cairo_t* cr) {
    cairo_arc(cr, 14, 14, 13, 0, 2 * kPi);
    Source(cr, kGreen);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 14, 7);
    cairo_line_to(cr, 14, 18);
    cairo_move_to(cr, 9, 13);
    cairo_line_to(cr, 14, 18);
    cairo_line_to(cr, 19, 13);
    cairo_move_to(cr, 8, 21);
    cairo_line_to(cr, 20, 21);
    cairo_stroke(cr);
  });
  ok &= WriteCursor(skin / "ListenClass" / "Pen_Cursor.cur", 32, 3, 28, [](cairo_t* cr) {
    // The pen from its cap (top right) down to its tip at the hot spot, outlined in white.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 26, 5);
    cairo_line_to(cr, 8, 23);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    cairo_move_to(cr, 26, 5);
    cairo_line_to(cr, 8, 23);
    Source(cr, 0xFFFC694E);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_move_to(cr, 9, 19);
    cairo_line_to(cr, 3, 28);
    cairo_line_to(cr, 12, 22);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_fill(cr);
  });
  for (int percent = 0; percent <= 100; ++percent) {
    char name[40];
    std::snprintf(name, sizeof name, "Icon_progress_%.2d.png", percent);
    ok &= Draw(skin / "Progress" / name, 40, 40, [percent](cairo_t* cr) {
      cairo_arc(cr, 20, 20, 19, 0, 2 * kPi);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
      cairo_fill(cr);
      cairo_set_line_width(cr, 3);
      cairo_arc(cr, 20, 20, 16, 0, 2 * kPi);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
      cairo_stroke(cr);
      if (percent > 0) {
        cairo_arc(cr, 20, 20, 16, -kPi / 2, -kPi / 2 + 2 * kPi * percent / 100.0);
        Source(cr, kGreen);
        cairo_stroke(cr);
      }
      char text[8];
      std::snprintf(text, sizeof text, "%d%%", percent);
      cairo_set_source_rgb(cr, 1, 1, 1);
      Text(cr, text, percent == 100 ? 9 : 10, 20, 20);
    });
  }
  return ok;
}
