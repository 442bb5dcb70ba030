// The word practice pictures:
//   Word/Icon_Speaker.png            a word's play button: a green speaker with two arcs (28 x 28)
//   Word/Gif_Speaker.gif             the same while the word plays: 0 to 3 arcs (28 x 28, 4 frames)
//   Word/Icon_Fav_Normal.png, Icon_Fav_Selected.png  the favourite switch: a star outline, a
//                                    filled orange star (24 x 24)
//   Word/Icon_Green_Tick.png         a finished stage of the stage bar (15 x 15)
//   Word/Icon_All_Grasp.png          every word of the unit mastered: a green disc with a tick (120 x 120)
#include <cairo.h>

#include <cmath>

#include "tools/skinart/skinart_draw.h"

namespace {

constexpr unsigned kGreen = 0xFF00CF69;
constexpr unsigned kOrange = 0xFFFFAA22;
constexpr unsigned kGrey = 0xFFB6BDC6;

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

// A tick over a disc of the given colour, on a size x size canvas.
void TickDisc(cairo_t* cr, double size, unsigned colour) {
  Source(cr, colour);
  cairo_arc(cr, size / 2, size / 2, size / 2 - 0.5, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, size / 9);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, size * 0.28, size * 0.52);
  cairo_line_to(cr, size * 0.44, size * 0.67);
  cairo_line_to(cr, size * 0.72, size * 0.36);
  cairo_stroke(cr);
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
    StarPath(cr, 12, 12.8, 10.5);
    Source(cr, kOrange);
    cairo_fill(cr);
  });
  ok &= Draw(word / "Icon_Green_Tick.png", 15, 15, [](cairo_t* cr) { TickDisc(cr, 15, kGreen); });
  ok &= Draw(word / "Icon_All_Grasp.png", 120, 120, [](cairo_t* cr) { TickDisc(cr, 120, kGreen); });
  return ok;
}
