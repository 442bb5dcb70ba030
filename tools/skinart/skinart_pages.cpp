// The pictures of the main window's pages, drawn in the style of the dialogs' pictures: flat
// shapes in the product green (#00B860 / #00CF69), the badge red (#FF4D4F), the warning orange
// (#FFA70E) and the score blue (#4E9FF2), white marks on them.
//   Homepage/ModuleEntry/Icon_Top_Tab_<module>.png  the module entries (48 x 48): a rounded square
//                                          in the module's colour with its first character
//   Homepage/ModuleEntry/Bg_Tag_Round.png, Bg_Tag_Wide.png, Bg_Tag_Text.png  the entries' count
//                                          and text badges (16 x 16, 22 x 16, 30 x 16)
//   Common/Icon_Prefix_1.png               the study news list's bullet (14 x 15)
//   NewMain/Icon_RedPoint.png, _Big, _Other  the tab badges (17 x 17, 26 x 17, 26 x 17 with "···")
//   NewMain/Icon_Mail.png, Icon_Mail_Gray.png  the title bar's mail mark, bound and not (40 x 64)
//   NewMain/Icon_Profile{,_Hover}.png, Icon_Exit{,_Hover}.png  the profile menu's marks (16 x 16)
//   NewMain/Icon_{Examine,Write,Listen}_Big.png  the mock-test cards (64 x 64)
//   TreeNavi/{Normal,Sel}_{undone,good,bad,Done,soso}.png  the navigation tree's options by result
//                                          (80 x 28), TreeNavi/unfinish.png its "not done" mark (42 x 14)
//   Message/Icon_Envelope.png (64 x 61), Icon_UnRead_Message.png (11 x 11),
//   Message/Icon_{Account,Homework}_Bkimage.png (56 x 56), Icon_{Left,Right}_Btn_{Normal,Hover}.png
//                                          (6 x 10)  the message list
//   Homework/Icon_Tick.png (12 x 12), Head_Yellow.png, Head_Grey.png (56 x 56), Bg_Orange.png
//                                          (240 x 40)  the homework cards and lists
//   Homework/Bg_Finish.png                 the home page's time of a homework not handed in: a pale
//                                          green tag with a rounded right end (130 x 18)
//   Homework/Icon_Blue_Light.png           the home page's reading requirement: a blue bulb (16 x 16)
//   Symbol/Icon_Tree_Expand.png            the home pages' part list header (homework, read-write): a green bar (6 x 15)
//   ListItem/Bg_ListItem_SortList_Star_{On,Half,Off}.png  the paper list's stars (16 x 18)
//   Main5/Icon_Paper_{Grey,Red,Orange,Green}.png  the paper list's paper marks (32 x 32)
//   Follow/count_down_{1,2,3}.png          the follow-reading count-down (120 x 120)
//   Common/Bg_ScoreGood.png, Bg_ScoreBad.png  the homework score tip (360 x 120, light)
//   Assist/Bg_Score_Good.png, Bg_Score_Bad.png  the score result cover (240 x 120, dark)
//   Dub/Icon_Error.png                     the dubbing homework's "not uploaded" mark (16 x 16)
#include <cairo.h>

#include <cmath>
#include <string>

#include "tools/skinart/skinart_draw.h"

namespace {

constexpr unsigned kGreen = 0xFF00B860;
constexpr unsigned kLightGreen = 0xFF00CF69;
constexpr unsigned kRed = 0xFFFF4D4F;
constexpr unsigned kOrange = 0xFFFFA70E;
constexpr unsigned kBlue = 0xFF4E9FF2;
constexpr unsigned kGrey = 0xFF999999;

// Text centred on (cx, cy) in the product's font.
void CentredText(cairo_t* cr, const char* text, double size, double cx, double cy, bool bold = true) {
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
  cairo_show_text(cr, text);
}

void Pill(cairo_t* cr, double w, double h, unsigned colour) {
  RoundRect(cr, 0, 0, w, h, h / 2);
  Source(cr, colour);
  cairo_fill(cr);
}

void Disc(cairo_t* cr, double cx, double cy, double r, unsigned colour) {
  Source(cr, colour);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
}

void Stroke(cairo_t* cr, unsigned colour, double width) {
  Source(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void Tick(cairo_t* cr, double x, double y, double scale, unsigned colour, double width) {
  cairo_move_to(cr, x, y + 4 * scale);
  cairo_line_to(cr, x + 3.5 * scale, y + 7.5 * scale);
  cairo_line_to(cr, x + 10 * scale, y);
  Stroke(cr, colour, width);
}

// A closed envelope in a w x h box at (x, y).
void Envelope(cairo_t* cr, double x, double y, double w, double h, unsigned colour, double width) {
  RoundRect(cr, x, y, w, h, 2);
  Stroke(cr, colour, width);
  cairo_move_to(cr, x + 1, y + 1.5);
  cairo_line_to(cr, x + w / 2, y + h * 0.58);
  cairo_line_to(cr, x + w - 1, y + 1.5);
  Stroke(cr, colour, width);
}

// A five-pointed star in a 16 x 16 box, filled up to `part` (0, 0.5 or 1) of its width.
void Star(cairo_t* cr, double part) {
  auto path = [cr] {
    for (int i = 0; i < 10; ++i) {
      const double r = i % 2 == 0 ? 7.6 : 3.3;
      const double a = -kPi / 2 + i * kPi / 5;
      const double x = 8 + r * std::cos(a), y = 9.5 + r * std::sin(a);
      if (i == 0) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
  };
  path();
  Source(cr, 0xFFE0E0E0);
  cairo_fill(cr);
  if (part <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, 16 * part, 18);
  cairo_clip(cr);
  path();
  Source(cr, 0xFFFFB400);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A head-and-shoulders figure on a disc, for the rank lists.
void Head(cairo_t* cr, double size, unsigned disc, unsigned figure) {
  const double c = size / 2;
  Disc(cr, c, c, c - 1, disc);
  cairo_save(cr);
  cairo_arc(cr, c, c, c - 1, 0, 2 * kPi);
  cairo_clip(cr);
  Disc(cr, c, size * 0.40, size * 0.17, figure);
  cairo_arc(cr, c, size * 0.98, size * 0.33, kPi, 2 * kPi);
  Source(cr, figure);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

bool DrawPagePictures(const std::filesystem::path& skin) {
  bool ok = true;
  // Module entries: one colour per kind of practice, the module's first character on it.
  const struct {
    const char* name;
    const char* mark;
    unsigned colour;
  } modules[] = {
      {"Word", "词", kLightGreen},    {"Text", "文", kBlue},         {"Practice", "课", kBlue},
      {"Listen", "听", kOrange},      {"ListenSync", "听", 0xFF26B5A8}, {"ListenExam", "听", 0xFF8A6CF0},
      {"ListenClass", "课", 0xFF26B5A8}, {"Essay", "作", 0xFFF27A4E}, {"Write", "写", 0xFF8A6CF0},
      {"Follow", "跟", kLightGreen},  {"Symbol", "音", 0xFF26B5A8},  {"Dub", "配", 0xFFF27A4E},
      {"Examine", "考", kBlue},       {"UnitExam", "单", kOrange},   {"UnitTest", "测", kOrange},
      {"Special", "专", 0xFF8A6CF0},  {"StudyPlan", "计", kLightGreen}, {"Undefined", "练", kGrey},
  };
  for (const auto& m : modules) {
    ok &= Draw(skin / "Homepage" / "ModuleEntry" / (std::string("Icon_Top_Tab_") + m.name + ".png"), 48, 48,
               [&m](cairo_t* cr) {
                 RoundRect(cr, 2, 2, 44, 44, 12);
                 Source(cr, m.colour);
                 cairo_fill(cr);
                 cairo_set_source_rgb(cr, 1, 1, 1);
                 CentredText(cr, m.mark, 22, 24, 24);
               });
  }
  ok &= Draw(skin / "Homepage" / "ModuleEntry" / "Bg_Tag_Round.png", 16, 16, [](cairo_t* cr) { Disc(cr, 8, 8, 8, kRed); });
  ok &= Draw(skin / "Homepage" / "ModuleEntry" / "Bg_Tag_Wide.png", 22, 16, [](cairo_t* cr) { Pill(cr, 22, 16, kRed); });
  ok &= Draw(skin / "Homepage" / "ModuleEntry" / "Bg_Tag_Text.png", 30, 16, [](cairo_t* cr) { Pill(cr, 30, 16, kOrange); });
  ok &= Draw(skin / "Common" / "Icon_Prefix_1.png", 14, 15, [](cairo_t* cr) { Disc(cr, 6, 8, 3, kGreen); });

  // The main window's badges and mail mark.
  ok &= Draw(skin / "NewMain" / "Icon_RedPoint.png", 17, 17, [](cairo_t* cr) { Disc(cr, 8.5, 8.5, 8.5, kRed); });
  ok &= Draw(skin / "NewMain" / "Icon_RedPoint_Big.png", 26, 17, [](cairo_t* cr) { Pill(cr, 26, 17, kRed); });
  ok &= Draw(skin / "NewMain" / "Icon_RedPoint_Other.png", 26, 17, [](cairo_t* cr) {
    Pill(cr, 26, 17, kRed);
    for (int i = -1; i <= 1; ++i) Disc(cr, 13 + 5 * i, 8.5, 1.6, 0xFFFFFFFF);
  });
  ok &= Draw(skin / "NewMain" / "Icon_Mail.png", 40, 64, [](cairo_t* cr) { Envelope(cr, 10, 25, 20, 14, 0xFFFFFFFF, 1.8); });
  ok &= Draw(skin / "NewMain" / "Icon_Mail_Gray.png", 40, 64, [](cairo_t* cr) {
    Envelope(cr, 10, 25, 20, 14, 0x99FFFFFF, 1.8);
    Disc(cr, 30, 25, 4, kOrange);  // not bound yet
  });
  for (bool hover : {false, true}) {
    const unsigned colour = hover ? kGreen : 0xFF666666;
    const std::string suffix = hover ? "_Hover.png" : ".png";
    ok &= Draw(skin / "NewMain" / ("Icon_Profile" + suffix), 16, 16, [colour](cairo_t* cr) {
      cairo_arc(cr, 8, 5.5, 3.2, 0, 2 * kPi);
      Stroke(cr, colour, 1.5);
      cairo_arc(cr, 8, 16, 6, 1.1 * kPi, 1.9 * kPi);
      Stroke(cr, colour, 1.5);
    });
    ok &= Draw(skin / "NewMain" / ("Icon_Exit" + suffix), 16, 16, [colour](cairo_t* cr) {
      cairo_arc(cr, 8, 8.8, 5.8, -0.32 * kPi, 1.32 * kPi);
      Stroke(cr, colour, 1.5);
      cairo_move_to(cr, 8, 1.5);
      cairo_line_to(cr, 8, 7.5);
      Stroke(cr, colour, 1.5);
    });
  }
  const struct {
    const char* file;
    const char* mark;
    unsigned colour;
  } cards[] = {{"Icon_Examine_Big.png", "考", kBlue}, {"Icon_Write_Big.png", "写", 0xFF8A6CF0},
               {"Icon_Listen_Big.png", "听", kOrange}};
  for (const auto& c : cards) {
    ok &= Draw(skin / "NewMain" / c.file, 64, 64, [&c](cairo_t* cr) {
      RoundRect(cr, 2, 2, 60, 60, 16);
      Source(cr, c.colour);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      CentredText(cr, c.mark, 30, 32, 32);
    });
  }

  // The navigation tree's options: white with a grey edge, chosen ones tinted in the result's
  // colour (the tree writes the text in that colour).
  const struct {
    const char* state;
    unsigned colour;
  } results[] = {{"undone", 0xFF333333}, {"good", 0xFF00CF6B}, {"bad", 0xFFF44B4B}, {"Done", 0xFF1EB2FF},
                 {"soso", 0xFFFFAD1F}};
  for (const auto& r : results) {
    ok &= Draw(skin / "TreeNavi" / (std::string("Normal_") + r.state + ".png"), 80, 28, [](cairo_t* cr) {
      RoundRect(cr, 0.5, 0.5, 79, 27, 4);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      Stroke(cr, 0xFFDDDDDD, 1);
    });
    ok &= Draw(skin / "TreeNavi" / (std::string("Sel_") + r.state + ".png"), 80, 28, [&r](cairo_t* cr) {
      RoundRect(cr, 0.5, 0.5, 79, 27, 4);
      Rgba c = Hex(r.colour);
      cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.10);
      cairo_fill_preserve(cr);
      Stroke(cr, r.colour, 1);
    });
  }
  ok &= Draw(skin / "TreeNavi" / "unfinish.png", 42, 14, [](cairo_t* cr) {
    RoundRect(cr, 0.5, 0.5, 41, 13, 6.5);
    Stroke(cr, kGrey, 1);
    Source(cr, kGrey);
    CentredText(cr, "未完成", 9, 21, 7, false);
  });

  // The message list.
  ok &= Draw(skin / "Message" / "Icon_Envelope.png", 64, 61, [](cairo_t* cr) {
    Disc(cr, 32, 30.5, 29, 0xFFE3F8EC);
    Envelope(cr, 18, 21, 28, 20, kGreen, 2);
  });
  ok &= Draw(skin / "Message" / "Icon_UnRead_Message.png", 11, 11, [](cairo_t* cr) { Disc(cr, 5.5, 5.5, 5, kRed); });
  ok &= Draw(skin / "Message" / "Icon_Account_Bkimage.png", 56, 56, [](cairo_t* cr) {
    Disc(cr, 28, 28, 28, kBlue);
    cairo_arc(cr, 28, 23, 6.5, 0, 2 * kPi);
    Stroke(cr, 0xFFFFFFFF, 2.2);
    cairo_arc(cr, 28, 44, 12, 1.1 * kPi, 1.9 * kPi);
    Stroke(cr, 0xFFFFFFFF, 2.2);
  });
  ok &= Draw(skin / "Message" / "Icon_Homework_Bkimage.png", 56, 56, [](cairo_t* cr) {
    Disc(cr, 28, 28, 28, kGreen);
    RoundRect(cr, 18, 15, 20, 26, 3);
    Stroke(cr, 0xFFFFFFFF, 2.2);
    Tick(cr, 23, 25, 1.0, 0xFFFFFFFF, 2.2);
  });
  for (bool hover : {false, true}) {
    const unsigned colour = hover ? kGreen : kGrey;
    const std::string suffix = hover ? "_Hover.png" : "_Normal.png";
    ok &= Draw(skin / "Message" / ("Icon_Left_Btn" + suffix), 6, 10, [colour](cairo_t* cr) {
      cairo_move_to(cr, 5, 1);
      cairo_line_to(cr, 1, 5);
      cairo_line_to(cr, 5, 9);
      Stroke(cr, colour, 1.5);
    });
    ok &= Draw(skin / "Message" / ("Icon_Right_Btn" + suffix), 6, 10, [colour](cairo_t* cr) {
      cairo_move_to(cr, 1, 1);
      cairo_line_to(cr, 5, 5);
      cairo_line_to(cr, 1, 9);
      Stroke(cr, colour, 1.5);
    });
  }

  // Homework cards and lists.
  ok &= Draw(skin / "Homework" / "Icon_Tick.png", 12, 12, [](cairo_t* cr) { Tick(cr, 1.5, 2.5, 0.9, kGreen, 1.8); });
  ok &= Draw(skin / "Homework" / "Head_Yellow.png", 56, 56, [](cairo_t* cr) { Head(cr, 56, 0xFFFFE7B3, kOrange); });
  ok &= Draw(skin / "Homework" / "Head_Grey.png", 56, 56, [](cairo_t* cr) { Head(cr, 56, 0xFFEEEEEE, 0xFFBBBBBB); });
  ok &= Draw(skin / "Homework" / "Bg_Orange.png", 240, 40, [](cairo_t* cr) {
    RoundRect(cr, 0, 0, 240, 40, 6);
    Source(cr, kOrange);
    cairo_fill(cr);
  });
  // The homework home page.
  ok &= Draw(skin / "Homework" / "Bg_Finish.png", 130, 18, [](cairo_t* cr) {
    // Square on the left (the page shows it from x 25 on), a half-round end on the right.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 121, 0);
    cairo_arc(cr, 121, 9, 9, -kPi / 2, kPi / 2);
    cairo_line_to(cr, 0, 18);
    cairo_close_path(cr);
    Source(cr, 0xFFE6F8EF);
    cairo_fill(cr);
  });
  ok &= Draw(skin / "Homework" / "Icon_Blue_Light.png", 16, 16, [](cairo_t* cr) {
    // A bulb: a round glass over a small base.
    cairo_arc(cr, 8, 6.5, 5, 0, 2 * kPi);
    Source(cr, 0xFF64B2FB);
    cairo_fill(cr);
    RoundRect(cr, 5.5, 11, 5, 4, 1);
    Source(cr, 0xFF3D8FE0);
    cairo_fill(cr);
    Source(cr, 0xFFFFFFFF);
    cairo_set_line_width(cr, 1.2);
    cairo_arc(cr, 8, 6.5, 2.6, kPi, 1.5 * kPi);
    cairo_stroke(cr);
  });
  ok &= Draw(skin / "Symbol" / "Icon_Tree_Expand.png", 6, 15, [](cairo_t* cr) {
    RoundRect(cr, 1, 0, 4, 15, 2);
    Source(cr, kGreen);
    cairo_fill(cr);
  });

  // The paper list's stars.
  ok &= Draw(skin / "ListItem" / "Bg_ListItem_SortList_Star_On.png", 16, 18, [](cairo_t* cr) { Star(cr, 1); });
  ok &= Draw(skin / "ListItem" / "Bg_ListItem_SortList_Star_Half.png", 16, 18, [](cairo_t* cr) { Star(cr, 0.5); });
  ok &= Draw(skin / "ListItem" / "Bg_ListItem_SortList_Star_Off.png", 16, 18, [](cairo_t* cr) { Star(cr, 0); });

  // The paper list's paper marks: grey until the work is complete, then by its score (below 60
  // red, below 80 orange, else green).
  const struct {
    const char* name;
    unsigned colour;
  } papers[] = {{"Grey", 0xFFB8BEC6}, {"Red", 0xFFF44B4B}, {"Orange", kOrange}, {"Green", kLightGreen}};
  for (const auto& p : papers) {
    ok &= Draw(skin / "Main5" / (std::string("Icon_Paper_") + p.name + ".png"), 32, 32, [&p](cairo_t* cr) {
      // A sheet with a folded corner and three lines of text.
      cairo_move_to(cr, 7, 3);
      cairo_line_to(cr, 19, 3);
      cairo_line_to(cr, 26, 10);
      cairo_line_to(cr, 26, 29);
      cairo_line_to(cr, 7, 29);
      cairo_close_path(cr);
      Source(cr, p.colour);
      cairo_fill(cr);
      cairo_move_to(cr, 19, 3);
      cairo_line_to(cr, 19, 10);
      cairo_line_to(cr, 26, 10);
      cairo_close_path(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
      cairo_fill(cr);
      for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 11, 15 + 4.5 * i);
        cairo_line_to(cr, i == 2 ? 17 : 22, 15 + 4.5 * i);
      }
      Stroke(cr, 0xFFFFFFFF, 1.6);
    });
  }

  // Score tips: the light homework tip (360 x 120, dark text over it) tinted green when the score
  // is better, orange when not; the dark score cover (240 x 120, white text) in green or orange.
  for (bool good : {true, false}) {
    const unsigned accent = good ? kLightGreen : kOrange;
    ok &= Draw(skin / "Common" / (good ? "Bg_ScoreGood.png" : "Bg_ScoreBad.png"), 360, 120, [accent](cairo_t* cr) {
      cairo_pattern_t* wash = cairo_pattern_create_linear(0, 0, 0, 120);
      const Rgba c = Hex(accent);
      cairo_pattern_add_color_stop_rgba(wash, 0, c.r + (1 - c.r) * 0.86, c.g + (1 - c.g) * 0.86, c.b + (1 - c.b) * 0.86, 1);
      cairo_pattern_add_color_stop_rgba(wash, 1, 1, 1, 1, 1);
      cairo_set_source(cr, wash);
      cairo_paint(cr);
      cairo_pattern_destroy(wash);
      Source(cr, accent);
      cairo_rectangle(cr, 0, 0, 360, 4);
      cairo_fill(cr);
    });
    ok &= Draw(skin / "Assist" / (good ? "Bg_Score_Good.png" : "Bg_Score_Bad.png"), 240, 120, [good](cairo_t* cr) {
      cairo_pattern_t* wash = cairo_pattern_create_linear(0, 0, 240, 120);
      const Rgba from = Hex(good ? kGreen : 0xFFF08A00), to = Hex(good ? 0xFF26B5A8 : kOrange);
      cairo_pattern_add_color_stop_rgb(wash, 0, from.r, from.g, from.b);
      cairo_pattern_add_color_stop_rgb(wash, 1, to.r, to.g, to.b);
      cairo_set_source(cr, wash);
      cairo_paint(cr);
      cairo_pattern_destroy(wash);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
      cairo_arc(cr, 215, 20, 46, 0, 2 * kPi);
      cairo_fill(cr);
      cairo_arc(cr, 20, 112, 30, 0, 2 * kPi);
      cairo_fill(cr);
    });
  }
  // The dubbing homework's "not uploaded" mark.
  ok &= Draw(skin / "Dub" / "Icon_Error.png", 16, 16, [](cairo_t* cr) {
    Disc(cr, 8, 8, 7.5, 0xFFFF6A6A);
    cairo_move_to(cr, 8, 4);
    cairo_line_to(cr, 8, 9);
    Stroke(cr, 0xFFFFFFFF, 1.8);
    Disc(cr, 8, 12, 1.1, 0xFFFFFFFF);
  });

  // The follow-reading count-down: 3, 2, 1 on green discs.
  for (int n = 1; n <= 3; ++n) {
    ok &= Draw(skin / "Follow" / ("count_down_" + std::to_string(n) + ".png"), 120, 120, [n](cairo_t* cr) {
      Disc(cr, 60, 60, 56, kLightGreen);
      cairo_set_source_rgb(cr, 1, 1, 1);
      CentredText(cr, std::to_string(n).c_str(), 64, 60, 60);
    });
  }
  return ok;
}
