// The follow-reading pictures:
//   Follow/Head_{Green,Yellow,Purple,Orange,Blue,Red}.png   the role heads (73 x 73), and
//   Follow/Head_*_Small.png                                  the same heads while not current (40 x 40)
//   Follow/Icon_Score_Good.png, Icon_Score_Bad.png           the score badge (260 x 100): a green or
//                                                            orange card, its left half a face
//   TreeNavi/star_0.png .. star_10.png                      five stars, level n fills n halves (59 x 10)
//   Follow/Gif_Record.gif      recording: a microphone with rings that widen (40 x 40, 8 frames)
//   Follow/Gif_AudioPlay.gif   playing: a speaker with 0 to 3 sound arcs (40 x 40, 4 frames)
//   Follow/Gif_Loading.gif     waiting for the score: the loading dots (32 x 32, 15 frames)
//   Follow/Gif_RecordReplaying.gif  replaying the recording: a microphone with 0 to 3 sound arcs
//                              (40 x 40, 4 frames)
//   Follow/Gif_Scoring.gif     the spoken comment: a speech bubble filling with 0 to 3 dots (40 x 40,
//                              4 frames)
//   Follow/Icon_{Red,Orange,Green}_Score.png  a sentence's score badge on the study page (48 x 48): a
//                              ring in the score's colour around a pale disc of it
//   Follow/Bg_Progress_Back.png, Bg_Progress_Fore.png, Icon_Progress_Thumb.png  the study page's
//                              progress of the model recording: a grey track and its played part in
//                              green (8 x 16, a 4-pixel band across the middle) and the knob (16 x 16)
//   Follow/Icon_Essay.png, Icon_Dialog.png  a text's kind in the unit list (40 x 40): a page with lines,
//                              two speech bubbles
//   CcPaper/Bg_Paper_Normal.png, Bg_Paper_Hover.png  a grade-and-unit paper's tile (200 x 150): a white
//                              card with a grey or green edge
//   CcPaper/Bg_Progress_Back.png, Bg_Progress_Fore.png  the practice page's progress under its text
//                              (8 x 24, a 4-pixel band at the bottom)
//   Common/Icon_Green.png       the chosen grade's underline (42 x 2); the grade-and-unit pages also
//                              use the word pictures' replay rings and tick (skinart_word.cpp)
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "tools/skinart/skinart_draw.h"

namespace {

void Disc(cairo_t* cr, double cx, double cy, double r, unsigned colour) {
  Source(cr, colour);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
}

// Five stars 12 pixels apart; the first `halves` halves golden, the rest light grey.
void Stars(cairo_t* cr, int halves) {
  for (int i = 0; i < 5; ++i) {
    const double cx = 5 + i * 12.2;
    StarPath(cr, cx, 5.3, 5);
    Source(cr, 0xFFE0E3E8);
    cairo_fill(cr);
    const int filled = std::max(0, std::min(2, halves - 2 * i));
    if (filled == 0) continue;
    cairo_save(cr);
    cairo_rectangle(cr, cx - 5, 0, filled == 2 ? 10 : 5, 10);
    cairo_clip(cr);
    StarPath(cr, cx, 5.3, 5);
    Source(cr, 0xFFFFC21A);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// The badge: a rounded card with a round face on its left half (smiling when good).
void Badge(cairo_t* cr, unsigned card, unsigned shade, bool good) {
  RoundRect(cr, 4, 8, 252, 88, 44);
  Source(cr, card);
  cairo_fill(cr);
  Disc(cr, 70, 52, 34, shade);
  Disc(cr, 70, 52, 28, 0xFFFFFFFF);
  Disc(cr, 60, 45, 4, shade);
  Disc(cr, 80, 45, 4, shade);
  Source(cr, shade);
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (good) cairo_arc(cr, 70, 55, 11, 0.15 * kPi, 0.85 * kPi);
  else cairo_arc_negative(cr, 70, 70, 11, -0.15 * kPi, -0.85 * kPi);
  cairo_stroke(cr);
}

void Microphone(cairo_t* cr, int n) {
  Source(cr, 0xFF000000);
  // Rings that widen and fade.
  for (int ring = 0; ring < 2; ++ring) {
    const double t = std::fmod((n - 1) / 8.0 + ring * 0.5, 1.0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7 * (1 - t));
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, 20, 20, 11 + 8 * t, 0, 2 * kPi);
    cairo_stroke(cr);
  }
  Source(cr, 0xFF000000);
  RoundRect(cr, 16, 9, 8, 14, 4);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, 20, 18, 7, 0, kPi);
  cairo_stroke(cr);
  cairo_move_to(cr, 20, 25);
  cairo_line_to(cr, 20, 30);
  cairo_stroke(cr);
}

}  // namespace

void SpeakerPicture(cairo_t* cr, int n) {
  Source(cr, 0xFF000000);
  cairo_move_to(cr, 8, 16);
  cairo_line_to(cr, 13, 16);
  cairo_line_to(cr, 20, 10);
  cairo_line_to(cr, 20, 30);
  cairo_line_to(cr, 13, 24);
  cairo_line_to(cr, 8, 24);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int arc = 1; arc < n; ++arc) {
    cairo_arc(cr, 20, 20, 4 + arc * 4.5, -kPi / 4, kPi / 4);
    cairo_stroke(cr);
  }
}

namespace {

// A microphone (left of centre) sending 0 to n - 1 sound arcs to the right.
void ReplayingMicrophone(cairo_t* cr, int n) {
  Source(cr, 0xFF000000);
  RoundRect(cr, 11, 9, 8, 14, 4);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, 15, 18, 7, 0, kPi);
  cairo_stroke(cr);
  cairo_move_to(cr, 15, 25);
  cairo_line_to(cr, 15, 30);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int arc = 1; arc < n; ++arc) {
    cairo_arc(cr, 18, 17, 5 + arc * 4.5, -kPi / 4, kPi / 4);
    cairo_stroke(cr);
  }
}

// A speech bubble with its tail at the lower left, holding 0 to n - 1 dots.
void CommentBubble(cairo_t* cr, int n) {
  Source(cr, 0xFF000000);
  cairo_set_line_width(cr, 2.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  RoundRect(cr, 6, 8, 28, 19, 6);
  cairo_stroke(cr);
  cairo_move_to(cr, 12, 27);
  cairo_line_to(cr, 10, 33);
  cairo_line_to(cr, 18, 27);
  cairo_stroke(cr);
  for (int dot = 1; dot < n; ++dot) {
    cairo_arc(cr, 11 + dot * 6, 17.5, 2, 0, 2 * kPi);
    cairo_fill(cr);
  }
}

// A score badge or replay button: a ring of the colour around a pale disc of it.
void ScoreRing(cairo_t* cr, double size, double width, unsigned colour, unsigned pale) {
  const double c = size / 2;
  Disc(cr, c, c, c - 1, colour);
  Disc(cr, c, c, c - 1 - width, pale);
}

// A page with a folded corner and four lines of text.
void EssayIcon(cairo_t* cr) {
  RoundRect(cr, 2, 2, 36, 36, 8);
  Source(cr, 0xFF3D8BFF);
  cairo_fill(cr);
  Source(cr, 0xFFFFFFFF);
  cairo_move_to(cr, 11, 8);
  cairo_line_to(cr, 24, 8);
  cairo_line_to(cr, 30, 14);
  cairo_line_to(cr, 30, 32);
  cairo_line_to(cr, 11, 32);
  cairo_close_path(cr);
  cairo_fill(cr);
  Source(cr, 0xFF3D8BFF);
  cairo_set_line_width(cr, 2);
  for (int i = 0; i < 4; ++i) {
    cairo_move_to(cr, 14, 15 + i * 4.5);
    cairo_line_to(cr, i == 3 ? 22 : 27, 15 + i * 4.5);
    cairo_stroke(cr);
  }
}

// Two speech bubbles, one over the other's corner.
void DialogIcon(cairo_t* cr) {
  RoundRect(cr, 2, 2, 36, 36, 8);
  Source(cr, 0xFFFF8A3D);
  cairo_fill(cr);
  Source(cr, 0xFFFFFFFF);
  RoundRect(cr, 7, 8, 18, 12, 4);
  cairo_fill(cr);
  cairo_move_to(cr, 10, 19);
  cairo_line_to(cr, 9, 24);
  cairo_line_to(cr, 15, 19);
  cairo_fill(cr);
  RoundRect(cr, 16, 18, 17, 11, 4);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
  cairo_fill(cr);
  cairo_move_to(cr, 29, 28);
  cairo_line_to(cr, 31, 33);
  cairo_line_to(cr, 25, 28);
  cairo_fill(cr);
}

void PaperTile(cairo_t* cr, unsigned edge, double width) {
  RoundRect(cr, 1, 1, 198, 148, 8);
  Source(cr, 0xFFFFFFFF);
  cairo_fill_preserve(cr);
  Source(cr, edge);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

}  // namespace

bool DrawFollowPictures(const std::filesystem::path& skin) {
  bool ok = true;
  const std::pair<const char*, unsigned> heads[] = {{"Green", 0xFF00C26B}, {"Yellow", 0xFFF5B700}, {"Purple", 0xFF8E6CEF},
                                                    {"Orange", 0xFFFF8A3D}, {"Blue", 0xFF3D8BFF},  {"Red", 0xFFF0524F}};
  for (const auto& [name, colour] : heads) {
    const unsigned c = colour;
    ok &= Draw(skin / "Follow" / (std::string("Head_") + name + ".png"), 73, 73, [c](cairo_t* cr) { Disc(cr, 36.5, 36.5, 35.5, c); });
    ok &= Draw(skin / "Follow" / (std::string("Head_") + name + "_Small.png"), 40, 40, [c](cairo_t* cr) {
      Disc(cr, 20, 20, 19, c);
    });
  }
  ok &= Draw(skin / "Follow" / "Icon_Score_Good.png", 260, 100, [](cairo_t* cr) { Badge(cr, 0xFF00C26B, 0xFF00A55B, true); });
  ok &= Draw(skin / "Follow" / "Icon_Score_Bad.png", 260, 100, [](cairo_t* cr) { Badge(cr, 0xFFFF9F2E, 0xFFE07F10, false); });
  for (int level = 0; level <= 10; ++level) {
    ok &= Draw(skin / "TreeNavi" / ("star_" + std::to_string(level) + ".png"), 59, 10, [level](cairo_t* cr) { Stars(cr, level); });
  }
  ok &= AnimatedGif(skin / "Follow" / "Gif_Record.gif", 40, 8, 10, 0xFF00CF69, Microphone);
  ok &= AnimatedGif(skin / "Follow" / "Gif_AudioPlay.gif", 40, 4, 25, 0xFF00CF69, SpeakerPicture);
  ok &= AnimatedGif(skin / "Follow" / "Gif_Loading.gif", 32, 15, 8, 0xFF00CF69,
                    [](cairo_t* cr, int n) { LoadingGifFrame(cr, n, 32); });
  ok &= AnimatedGif(skin / "Follow" / "Gif_RecordReplaying.gif", 40, 4, 25, 0xFF00CF69, ReplayingMicrophone);
  ok &= AnimatedGif(skin / "Follow" / "Gif_Scoring.gif", 40, 4, 25, 0xFF00CF69, CommentBubble);
  // The badges in the score colours of the pages (poor, middle, good).
  const std::tuple<const char*, unsigned, unsigned> badges[] = {{"Red", 0xFFFA4F4F, 0xFFFEEDED},
                                                                {"Orange", 0xFFFFA70E, 0xFFFFF4E0},
                                                                {"Green", 0xFF00CF6B, 0xFFE3F9EE}};
  for (const auto& [name, colour, pale] : badges) {
    const unsigned c = colour, p = pale;
    ok &= Draw(skin / "Follow" / (std::string("Icon_") + name + "_Score.png"), 48, 48,
               [c, p](cairo_t* cr) { ScoreRing(cr, 48, 3, c, p); });
  }
  for (const auto& [name, colour] : {std::pair<const char*, unsigned>{"Back", 0xFFE5E5E5}, {"Fore", 0xFF00CF69}}) {
    const unsigned c = colour;
    ok &= Draw(skin / "Follow" / (std::string("Bg_Progress_") + name + ".png"), 8, 16, [c](cairo_t* cr) {
      Source(cr, c);
      cairo_rectangle(cr, 0, 6, 8, 4);
      cairo_fill(cr);
    });
  }
  for (const auto& [name, colour] : {std::pair<const char*, unsigned>{"Back", 0xFFE5E5E5}, {"Fore", 0xFF46D58A}}) {
    const unsigned c = colour;
    ok &= Draw(skin / "CcPaper" / (std::string("Bg_Progress_") + name + ".png"), 8, 24, [c](cairo_t* cr) {
      Source(cr, c);
      cairo_rectangle(cr, 0, 20, 8, 4);
      cairo_fill(cr);
    });
  }
  ok &= Draw(skin / "Follow" / "Icon_Progress_Thumb.png", 16, 16, [](cairo_t* cr) {
    Disc(cr, 8, 8, 7.5, 0xFF00B860);
    Disc(cr, 8, 8, 3, 0xFFFFFFFF);
  });
  ok &= Draw(skin / "Follow" / "Icon_Essay.png", 40, 40, EssayIcon);
  ok &= Draw(skin / "Follow" / "Icon_Dialog.png", 40, 40, DialogIcon);
  ok &= Draw(skin / "CcPaper" / "Bg_Paper_Normal.png", 200, 150, [](cairo_t* cr) { PaperTile(cr, 0xFFE5E9EF, 1.5); });
  ok &= Draw(skin / "CcPaper" / "Bg_Paper_Hover.png", 200, 150, [](cairo_t* cr) { PaperTile(cr, 0xFF46D58A, 2); });
  ok &= Draw(skin / "Common" / "Icon_Green.png", 42, 2, [](cairo_t* cr) {
    Source(cr, 0xFF46D58A);
    cairo_paint(cr);
  });
  return ok;
}
