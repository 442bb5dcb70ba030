// The word practice pictures:
//   Word/Icon_Speaker.png            a word's play button: a green speaker with two arcs (28 x 28)
//   Word/Gif_Speaker.gif             the same while the word plays: 0 to 3 arcs (28 x 28, 4 frames)
//   Word/Icon_Fav_Normal.png, Icon_Fav_Selected.png  the favourite switch: a star outline, a
//                                    filled orange star (24 x 24)
//   Word/Icon_Green_Tick.png         a finished stage of the stage bar (15 x 15)
//   Word/Icon_All_Grasp.png          every word of the unit mastered: a green disc with a tick (120 x 120)
//   Word/Icon_Choose_Correct.png, Icon_Choose_Wrong.png  a choice's verdict mark: a green tick or
//                                    a red cross on a disc (41 x 40)
//   Word/Icon_Correct.png, Icon_Wrong.png  a spelled word's verdict (48 x 48)
//   Word/Icon_Listen.png, Gif_Listen.gif  the listening button and its animation (96 x 96)
//   Word/Icon_Record.png             the record button: a white microphone on a green disc (96 x 96)
//   Word/Icon_Replay_Correct_Big.png, Icon_Replay_Wrong_Big.png  the big replay button, the point
//                                    written over it: a ring in green or red (96 x 96)
//   Word/Icon_Replay_Correct_Small.png, Icon_Replay_Wrong_Small.png  the small replay button (88 x 32)
//   Word/Bg_Green.png, Bg_Red.png    the spoken score's card (260 x 120)
//   Word/Icon_Star_On.png, Icon_Star_Off.png  the spoken score's stars (24 x 24)
//   Word/Bg_Progress.png             the stage bars' fill (16 x 40, its middle stretched)
//   Word/Icon_NotFav.png, Icon_Fav.png  the detail window's favourite button: a pill with a grey
//                                    star outline, or a pale green pill with a green star (104 x 32,
//                                    117 x 32; the text is written after the star)
//   Symbol/star_<n>.png              the word result's and the read-write home page's stars,
//                                    n = 0, 0.5, 1, ... 5 (124 x 24)
//   Write/NaviPage_Finish.png, NaviPage_Finish_Bad.png  the word result's summary panel: a pale
//                                    green or pale red panel (952 x 132)
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "tools/skinart/skinart_draw.h"

namespace {

constexpr unsigned kGreen = 0xFF00CF69;
constexpr unsigned kOrange = 0xFFFFAA22;
constexpr unsigned kGrey = 0xFFB6BDC6;
constexpr unsigned kRed = 0xFFFF5858;

// A picture painted in black by paint (on a 40 x 40 canvas) filled with one colour, scaled to size.
void Tinted(cairo_t* cr, int size, unsigned colour, const std::function<void(cairo_t*)>& paint) {
  cairo_push_group(cr);
  cairo_scale(cr, size / 40.0, size / 40.0);
  paint(cr);
  cairo_pattern_t* shape = cairo_pop_group(cr);
  Source(cr, colour);
  cairo_mask(cr, shape);
  cairo_pattern_destroy(shape);
}

// A disc of the given colour with a white pen set for the mark drawn over it.
void MarkDisc(cairo_t* cr, double size, unsigned colour) {
  Source(cr, colour);
  cairo_arc(cr, size / 2, size / 2, size / 2 - 0.5, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, size / 9);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// A tick over a disc of the given colour, on a size x size canvas.
void TickDisc(cairo_t* cr, double size, unsigned colour) {
  MarkDisc(cr, size, colour);
  cairo_move_to(cr, size * 0.28, size * 0.52);
  cairo_line_to(cr, size * 0.44, size * 0.67);
  cairo_line_to(cr, size * 0.72, size * 0.36);
  cairo_stroke(cr);
}

// A cross over a disc of the given colour.
void CrossDisc(cairo_t* cr, double size, unsigned colour) {
  MarkDisc(cr, size, colour);
  const double a = size * 0.33, b = size * 0.67;
  cairo_move_to(cr, a, a);
  cairo_line_to(cr, b, b);
  cairo_move_to(cr, b, a);
  cairo_line_to(cr, a, b);
  cairo_stroke(cr);
}

// A 24 x 24 star filled with the colour.
void FilledStar(cairo_t* cr, double r, double g, double b, double a) {
  StarPath(cr, 12, 12.8, 10.5);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_fill(cr);
}

// A ring of that colour on a white disc.
void Ring(cairo_t* cr, double width, double height, unsigned colour) {
  const double r = std::min(width, height) / 2;
  RoundRect(cr, 1.5, 1.5, width - 3, height - 3, r - 1.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  Source(cr, colour);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

// A card of two shades with rounded corners.
void Card(cairo_t* cr, unsigned top, unsigned bottom) {
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, 120);
  const Rgba a = Hex(top), b = Hex(bottom);
  cairo_pattern_add_color_stop_rgb(fill, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(fill, 1, b.r, b.g, b.b);
  RoundRect(cr, 0, 0, 260, 120, 14);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
}

// A microphone in white, centred on a size x size canvas.
void WhiteMicrophone(cairo_t* cr, double size) {
  const double u = size / 40.0;
  cairo_set_source_rgb(cr, 1, 1, 1);
  RoundRect(cr, 16 * u, 9 * u, 8 * u, 14 * u, 4 * u);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2 * u);
  cairo_arc(cr, 20 * u, 18 * u, 7 * u, 0, kPi);
  cairo_stroke(cr);
  cairo_move_to(cr, 20 * u, 25 * u);
  cairo_line_to(cr, 20 * u, 30 * u);
  cairo_stroke(cr);
}

// The detail window's favourite button: a pill of the fill and edge with a star at its left.
bool DrawFavouriteButton(const std::filesystem::path& file, int width, unsigned fill, unsigned edge, unsigned star,
                         bool filled) {
  return Draw(file, width, 32, [=](cairo_t* cr) {
    RoundRect(cr, 0.5, 0.5, width - 1, 31, 15.5);
    Source(cr, fill);
    cairo_fill_preserve(cr);
    Source(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    StarPath(cr, 16, 16.5, 8);
    Source(cr, star);
    if (filled) {
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 1.4);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    }
  });
}

}  // namespace

bool DrawWordPictures(const std::filesystem::path& skin) {
  const std::filesystem::path word = skin / "Word";
  bool ok = true;
  ok &= Draw(word / "Icon_Speaker.png", 28, 28,
             [](cairo_t* cr) { Tinted(cr, 28, kGreen, [](cairo_t* c) { SpeakerPicture(c, 3); }); });
  ok &= AnimatedGif(word / "Gif_Speaker.gif", 28, 4, 25, kGreen, [](cairo_t* cr, int n) {
    cairo_scale(cr, 28 / 40.0, 28 / 40.0);
    SpeakerPicture(cr, n);
  });
  ok &= Draw(word / "Icon_Fav_Normal.png", 24, 24, [](cairo_t* cr) {
    StarPath(cr, 12, 12.8, 10.5);
    Source(cr, kGrey);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  });
  ok &= Draw(word / "Icon_Fav_Selected.png", 24, 24, [](cairo_t* cr) {
    const Rgba c = Hex(kOrange);
    FilledStar(cr, c.r, c.g, c.b, c.a);
  });
  ok &= Draw(word / "Icon_Green_Tick.png", 15, 15, [](cairo_t* cr) { TickDisc(cr, 15, kGreen); });
  ok &= Draw(word / "Icon_All_Grasp.png", 120, 120, [](cairo_t* cr) { TickDisc(cr, 120, kGreen); });
  ok &= Draw(word / "Icon_Choose_Correct.png", 41, 40, [](cairo_t* cr) { TickDisc(cr, 40, 0xFF45DE88); });
  ok &= Draw(word / "Icon_Choose_Wrong.png", 41, 40, [](cairo_t* cr) { CrossDisc(cr, 40, kRed); });
  ok &= Draw(word / "Icon_Correct.png", 48, 48, [](cairo_t* cr) { TickDisc(cr, 48, kGreen); });
  ok &= Draw(word / "Icon_Wrong.png", 48, 48, [](cairo_t* cr) { CrossDisc(cr, 48, kRed); });
  ok &= Draw(word / "Icon_Listen.png", 96, 96, [](cairo_t* cr) {
    Source(cr, 0xFFE8F9F0);
    cairo_arc(cr, 48, 48, 47, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_translate(cr, 18, 18);
    Tinted(cr, 60, kGreen, [](cairo_t* c) { SpeakerPicture(c, 4); });
  });
  ok &= AnimatedGif(word / "Gif_Listen.gif", 96, 4, 25, kGreen, [](cairo_t* cr, int n) {
    cairo_translate(cr, 18, 18);
    cairo_scale(cr, 60 / 40.0, 60 / 40.0);
    SpeakerPicture(cr, n);
  });
  ok &= Draw(word / "Icon_Record.png", 96, 96, [](cairo_t* cr) {
    Source(cr, kGreen);
    cairo_arc(cr, 48, 48, 47, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_translate(cr, 18, 18);
    WhiteMicrophone(cr, 60);
  });
  ok &= Draw(word / "Icon_Replay_Correct_Big.png", 96, 96, [](cairo_t* cr) { Ring(cr, 96, 96, kGreen); });
  ok &= Draw(word / "Icon_Replay_Wrong_Big.png", 96, 96, [](cairo_t* cr) { Ring(cr, 96, 96, 0xFFFA4F4F); });
  ok &= Draw(word / "Icon_Replay_Correct_Small.png", 88, 32, [](cairo_t* cr) { Ring(cr, 88, 32, kGreen); });
  ok &= Draw(word / "Icon_Replay_Wrong_Small.png", 88, 32, [](cairo_t* cr) { Ring(cr, 88, 32, 0xFFFA4F4F); });
  ok &= Draw(word / "Bg_Green.png", 260, 120, [](cairo_t* cr) { Card(cr, 0xFF3DDC8C, 0xFF00B860); });
  ok &= Draw(word / "Bg_Red.png", 260, 120, [](cairo_t* cr) { Card(cr, 0xFFFF8A7A, 0xFFF0584A); });
  ok &= Draw(word / "Icon_Star_On.png", 24, 24, [](cairo_t* cr) {
    const Rgba c = Hex(0xFFFFD23F);
    FilledStar(cr, c.r, c.g, c.b, c.a);
  });
  ok &= Draw(word / "Icon_Star_Off.png", 24, 24, [](cairo_t* cr) { FilledStar(cr, 1, 1, 1, 0.45); });
  ok &= Draw(word / "Bg_Progress.png", 16, 40, [](cairo_t* cr) {
    Source(cr, 0xFFD9F6E7);
    cairo_rectangle(cr, 0, 0, 16, 40);
    cairo_fill(cr);
  });
  ok &= DrawFavouriteButton(word / "Icon_NotFav.png", 104, 0xFFFFFFFF, 0xFFD5DCE6, kGrey, false);
  ok &= DrawFavouriteButton(word / "Icon_Fav.png", 117, 0xFFEFFBF4, 0xFF5ADC93, 0xFF5ADC93, true);
  for (int half = 0; half <= 10; ++half) {
    char name[32];
    std::snprintf(name, sizeof(name), half % 2 == 0 ? "star_%d.png" : "star_%d.5.png", half / 2);
    ok &= Draw(skin / "Symbol" / name, 124, 24, [half](cairo_t* cr) {
      for (int i = 0; i < 5; ++i) {
        StarPath(cr, 12 + i * 25, 12.8, 10.5);
        Source(cr, 0xFFE3E8EE);
        cairo_fill(cr);
        const int filled = std::clamp(half - 2 * i, 0, 2);  // halves of this star
        if (filled == 0) continue;
        cairo_save(cr);
        cairo_rectangle(cr, i * 25, 0, filled == 2 ? 24 : 12, 24);
        cairo_clip(cr);
        StarPath(cr, 12 + i * 25, 12.8, 10.5);
        Source(cr, 0xFFFFB72E);
        cairo_fill(cr);
        cairo_restore(cr);
      }
    });
  }
  for (const auto& [name, top, bottom] : {std::tuple{"NaviPage_Finish.png", 0xFFE8F9F0u, 0xFFC9F0DBu},
                                          std::tuple{"NaviPage_Finish_Bad.png", 0xFFFFF1F0u, 0xFFFFD9D6u}}) {
    ok &= Draw(skin / "Write" / name, 952, 132, [top = top, bottom = bottom](cairo_t* cr) {
      const Rgba a = Hex(top), b = Hex(bottom);
      cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 952, 0);
      cairo_pattern_add_color_stop_rgba(fill, 0, a.r, a.g, a.b, a.a);
      cairo_pattern_add_color_stop_rgba(fill, 1, b.r, b.g, b.b, b.a);
      cairo_set_source(cr, fill);
      RoundRect(cr, 0, 0, 952, 132, 8);
      cairo_fill(cr);
      cairo_pattern_destroy(fill);
    });
  }
  return ok;
}
