// The updater's pictures (folder "Update" of its skin archive): the page backgrounds, the two
// button faces, the close crosses, the check box and the progress bars.
#include <cairo.h>

#include <cmath>
#include <filesystem>

#include "tools/skinart/skinart_draw.h"

namespace {

constexpr unsigned kGreen = 0xFF00D169;
constexpr unsigned kDeepGreen = 0xFF00A653;

// A white card with rounded corners from y = top to the bottom, its upper band in a gradient
// from `from` to `to`, `band` pixels high, with a soft shadow.
void Card(cairo_t* cr, int width, int height, int top, int band, unsigned from, unsigned to) {
  const double r = 8;
  RoundRect(cr, 1, top + 1, width - 2, height - top - 2, r);
  Source(cr, 0xFFFFFFFF);
  cairo_fill_preserve(cr);
  Source(cr, 0xFFDADDE2);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_save(cr);
  RoundRect(cr, 1, top + 1, width - 2, height - top - 2, r);
  cairo_clip(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, top, width, top + band);
  Rgba a = Hex(from), b = Hex(to);
  cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, a.a);
  cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, b.a);
  cairo_rectangle(cr, 0, top, width, band);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // light circles over the band
  for (int i = 0; i < 6; ++i) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.06 + 0.02 * i);
    cairo_arc(cr, 60 + i * 105, top + band - 20 - (i % 3) * 40, 30 + (i % 2) * 24, 0, 2 * kPi);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// The emblem in the middle of the band: a white disc with a mark of the page.
enum class Mark { Up, Down, Done, Warn };
void Emblem(cairo_t* cr, double cx, double cy, Mark mark, unsigned ink) {
  cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
  cairo_arc(cr, cx, cy, 58, 0, 2 * kPi);
  cairo_fill(cr);
  Source(cr, 0xFFFFFFFF);
  cairo_arc(cr, cx, cy, 46, 0, 2 * kPi);
  cairo_fill(cr);
  Source(cr, ink);
  cairo_set_line_width(cr, 8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (mark) {
    case Mark::Up:
      cairo_move_to(cr, cx, cy + 24);
      cairo_line_to(cr, cx, cy - 22);
      cairo_move_to(cr, cx - 18, cy - 4);
      cairo_line_to(cr, cx, cy - 22);
      cairo_line_to(cr, cx + 18, cy - 4);
      break;
    case Mark::Down:
      cairo_move_to(cr, cx, cy - 24);
      cairo_line_to(cr, cx, cy + 10);
      cairo_move_to(cr, cx - 16, cy - 6);
      cairo_line_to(cr, cx, cy + 10);
      cairo_line_to(cr, cx + 16, cy - 6);
      cairo_move_to(cr, cx - 22, cy + 24);
      cairo_line_to(cr, cx + 22, cy + 24);
      break;
    case Mark::Done:
      cairo_move_to(cr, cx - 22, cy + 2);
      cairo_line_to(cr, cx - 6, cy + 18);
      cairo_line_to(cr, cx + 24, cy - 14);
      break;
    case Mark::Warn:
      cairo_move_to(cr, cx, cy - 24);
      cairo_line_to(cr, cx, cy + 6);
      cairo_stroke(cr);
      cairo_arc(cr, cx, cy + 22, 5, 0, 2 * kPi);
      cairo_fill(cr);
      return;
  }
  cairo_stroke(cr);
}

void Cross(cairo_t* cr, unsigned ink) {
  Source(cr, ink);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 1, 1);
  cairo_line_to(cr, 10, 10);
  cairo_move_to(cr, 10, 1);
  cairo_line_to(cr, 1, 10);
  cairo_stroke(cr);
}

}  // namespace

bool DrawUpdatePictures(const std::filesystem::path& skin) {
  const std::filesystem::path dir = skin / "Update";
  constexpr int kW = 627, kH = 495;
  bool ok = true;
  // bg1: the offer and the download (close cross at 575,70 on the band).
  ok &= Draw(dir / "bg1.png", kW, kH, [](cairo_t* cr) {
    Card(cr, kW, kH, 50, 190, kGreen, kDeepGreen);
    Emblem(cr, kW / 2.0, 145, Mark::Up, kGreen);
  });
  // bg2: download complete and installing (cross at 575,25).
  ok &= Draw(dir / "bg2.png", kW, kH, [](cairo_t* cr) {
    Card(cr, kW, kH, 8, 270, kGreen, kDeepGreen);
    Emblem(cr, kW / 2.0, 140, Mark::Down, kGreen);
  });
  ok &= Draw(dir / "bg3.png", kW, kH, [](cairo_t* cr) { Card(cr, kW, kH, 8, 270, kGreen, kDeepGreen); });
  // bg4: the error and restart pages (626 x 453, bottom-aligned; cross at 575,25 of the window).
  ok &= Draw(dir / "bg4.png", 626, 453, [](cairo_t* cr) {
    Card(cr, 626, 453, 0, 160, 0xFFB8BEC6, 0xFF8E96A0);
    Emblem(cr, 313, 82, Mark::Warn, 0xFF8E96A0);
  });
  // bg5: the update is complete.
  ok &= Draw(dir / "bg5.png", kW, kH, [](cairo_t* cr) {
    Card(cr, kW, kH, 8, 270, kGreen, kDeepGreen);
    Emblem(cr, kW / 2.0, 140, Mark::Done, kGreen);
  });
  ok &= Draw(dir / "btn1.png", 98, 37, [](cairo_t* cr) {
    RoundRect(cr, 0.5, 0.5, 97, 36, 6);
    Source(cr, kGreen);
    cairo_fill(cr);
  });
  ok &= Draw(dir / "btn2.png", 98, 37, [](cairo_t* cr) {
    RoundRect(cr, 0.5, 0.5, 97, 36, 6);
    Source(cr, 0xFFF2F3F5);
    cairo_fill_preserve(cr);
    Source(cr, 0xFFD5D8DC);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });
  ok &= Draw(dir / "close1.png", 11, 11, [](cairo_t* cr) { Cross(cr, 0xFFFFFFFF); });
  ok &= Draw(dir / "close2.png", 11, 11, [](cairo_t* cr) { Cross(cr, 0xFF7A7A7A); });
  ok &= Draw(dir / "Icon_CheckBox_Normal.png", 16, 16, [](cairo_t* cr) {
    RoundRect(cr, 1.5, 1.5, 13, 13, 2);
    Source(cr, 0xFFFFFFFF);
    cairo_fill_preserve(cr);
    Source(cr, 0xFFB5B9BF);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });
  ok &= Draw(dir / "Icon_CheckBox_Selected.png", 16, 16, [](cairo_t* cr) {
    RoundRect(cr, 1, 1, 14, 14, 2);
    Source(cr, kGreen);
    cairo_fill(cr);
    Source(cr, 0xFFFFFFFF);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 4, 8);
    cairo_line_to(cr, 7, 11);
    cairo_line_to(cr, 12, 5);
    cairo_stroke(cr);
  });
  ok &= Draw(dir / "progress_bg.png", 511, 2, [](cairo_t* cr) {
    Source(cr, 0xFFE3E5E8);
    cairo_paint(cr);
  });
  ok &= Draw(dir / "progress_fore.png", 511, 2, [](cairo_t* cr) {
    Source(cr, kGreen);
    cairo_paint(cr);
  });
  return ok;
}
