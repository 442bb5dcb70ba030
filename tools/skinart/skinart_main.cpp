// Draws the pictures of the message frames into a skin folder:
//   Assist/Icon_Loading_1.png .. _15.png   the loading animation (64 x 64), white for dark covers
//   Assist/Loading/loading_1.png .. _15.png the same in green, for the light score loading cover
//   Assist/Icon_Warn_1.png .. _4.png       the warning toast's icons of kinds 0 .. 3 (24 x 24)
//   Common/Icon_Green_Button_*.png         green button faces (normal, hover, pushed)
//   Common/Icon_White_Button_*.png         white button faces with a green edge
//   Login/Icon_Head.png                    the login window's default head picture (72 x 72), and
//                                          the same as the head controls' default (Head/100_1.png, 100 x 100)
//   Login/Icon_Check_Normal.png, _Selected  the login window's check boxes (16 x 16)
//
//   Common/Icon_VoiceSpeed{Fast,Normal,Slow}_{Normal,Hover,Pushed}.png  the volume window's speed
//                                          button faces (50 x 40)
//   Common/Icon_ScrollBar_{Normal,Hover,Pushed}.png  the item windows' thin scroll bar thumb (7 x 20)
//   Common/Icon_Tree_Expand.png, _Collapse  the item tree's folder marks (8 x 8)
//   Common/Icon_Radio_Normal.png, _Selected  the dialogs' option marks (16 x 16)
//   Common/Icon_Common_Option_Selected.png  the column tabs' chosen underline (20 x 47, bottom 20 px
//                                          stretched)
//   Common/Icon_Arrow.png, Icon_Arrow2.png  the column bar's "more" arrow, down and up (9 x 5)
//   Identify/Option_UnSel.png, Option_Sel.png  the identity page's period and grade options (101 x 40)
//   Identify/Icon_Primary.png, Icon_Middle.png, Icon_High.png  the identity page's period pictures:
//                                          a disc with one, two or three books (100 x 100)
//   Assist/Icon_Sample{1,2}_{Normal,Hover,Selected}.png  the colour dialog's two scheme cards (160 x 120)
//   Common/Loading.gif                     the small loading animation (24 x 24, 15 frames, green)
//   Common/Icon_Check_Score.png            the essay window's last-score mark: a chevron in the
//                                          button's blue, in the picture's first 10 pixels (18 x 18)
//   and the pictures of the main window's pages (skinart_pages.cpp), of follow-reading
//   (skinart_follow.cpp), of word practice (skinart_word.cpp), of the study plan
//   (skinart_study.cpp) and the symbol papers' titles (skinart_symbol.cpp)
//
//   vek_skinart <skin folder>
//   vek_skinart --updater <updater skin folder>   the updater's pictures (skinart_update.cpp)
#include <cairo.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/skinart/skinart_draw.h"

namespace {

// Frame n of 15: twelve dots on a circle, the brightest one a step further each frame and a
// fading tail behind it.
void LoadingFrame(cairo_t* cr, int n, unsigned colour = 0xFFFFFFFF) {
  const Rgba dot = Hex(colour);
  const double cx = 32, cy = 32, radius = 22;
  const int dots = 12;
  const double head = (n - 1) * (2 * kPi / 15);
  for (int i = 0; i < dots; ++i) {
    const double angle = 2 * kPi * i / dots;
    double behind = std::fmod(head - angle + 4 * kPi, 2 * kPi) / (2 * kPi);  // 0 at the head
    const double alpha = 0.18 + 0.82 * std::pow(1.0 - behind, 2.2);
    const double size = 3.0 + 2.2 * (1.0 - behind);
    cairo_set_source_rgba(cr, dot.r, dot.g, dot.b, alpha);
    cairo_arc(cr, cx + radius * std::sin(angle), cy - radius * std::cos(angle), size, 0, 2 * kPi);
    cairo_fill(cr);
  }
}

}  // namespace

// An animated GIF (looping) in shades of one colour over white; what is almost clear stays
// transparent.
bool AnimatedGif(const std::filesystem::path& file, int size, int frames, int delayCs, unsigned colour,
                 const std::function<void(cairo_t*, int)>& paint) {
  constexpr int kShades = 16;
  const Rgba ink = Hex(colour);
  GifColorType colours[kShades];
  for (int i = 0; i < kShades; ++i) {
    const double t = static_cast<double>(i) / (kShades - 1);
    colours[i].Red = static_cast<GifByteType>(std::lround(255 * (1 - t) + 255 * ink.r * t));
    colours[i].Green = static_cast<GifByteType>(std::lround(255 * (1 - t) + 255 * ink.g * t));
    colours[i].Blue = static_cast<GifByteType>(std::lround(255 * (1 - t) + 255 * ink.b * t));
  }
  std::filesystem::create_directories(file.parent_path());
  int err = 0;
  GifFileType* gif = EGifOpenFileName(file.string().c_str(), false, &err);
  if (gif == nullptr) return false;
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(kShades, colours);
  bool ok = map != nullptr && EGifPutScreenDesc(gif, size, size, 8, 0, map) == GIF_OK;
  // Loops for ever.
  static const char kLoopName[] = "NETSCAPE2.0";
  unsigned char loop[3] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, kLoopName) == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  for (int n = 1; ok && n <= frames; ++n) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    paint(cr, n);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.DelayTime = delayCs;
    control.TransparentColor = 0;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, size, size, false, nullptr) == GIF_OK;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<GifPixelType> row(size);
    for (int y = 0; ok && y < size; ++y) {
      const auto* pixels = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < size; ++x) {
        const double alpha = ((pixels[x] >> 24) & 0xFF) / 255.0;
        // Shade 0 (white) is the transparent one: anything visible takes at least shade 1.
        row[x] = alpha < 0.08 ? 0 : static_cast<GifPixelType>(std::max(1L, std::lround(alpha * (kShades - 1))));
      }
      ok = EGifPutLine(gif, row.data(), size) == GIF_OK;
    }
    cairo_surface_destroy(surface);
  }
  GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
  if (ok) std::printf("%s\n", file.string().c_str());
  return ok;
}

void LoadingGifFrame(cairo_t* cr, int n, int size) {
  cairo_scale(cr, size / 64.0, size / 64.0);
  LoadingFrame(cr, n, 0xFF00CF69);
}

namespace {

// The small loading animation (24 x 24, 15 frames of 80 ms): the green dots of the loading frames.
bool LoadingGif(const std::filesystem::path& file) {
  return AnimatedGif(file, 24, 15, 8, 0xFF00CF69, [](cairo_t* cr, int n) { LoadingGifFrame(cr, n, 24); });
}

// Warning icons: a filled disc with a white sign.
void WarnIcon(cairo_t* cr, int kind) {
  const unsigned colours[] = {0xFFFA4F4F, 0xFFFFA70E, 0xFF00CF6B, 0xFF00CF6B};
  Source(cr, colours[kind]);
  cairo_arc(cr, 12, 12, 11, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 2.4);
  if (kind == 0) {  // "!"
    cairo_move_to(cr, 12, 6.5);
    cairo_line_to(cr, 12, 13.5);
    cairo_stroke(cr);
    cairo_arc(cr, 12, 17.5, 1.5, 0, 2 * kPi);
    cairo_fill(cr);
  } else if (kind == 1) {  // "i"
    cairo_arc(cr, 12, 7, 1.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_move_to(cr, 12, 10.5);
    cairo_line_to(cr, 12, 17.5);
    cairo_stroke(cr);
  } else {  // a tick
    cairo_move_to(cr, 6.8, 12.4);
    cairo_line_to(cr, 10.4, 16);
    cairo_line_to(cr, 17.4, 8.6);
    cairo_stroke(cr);
  }
}

// Button faces (nine-part pictures, corners 5 px): 20 x 20 rounded rectangles.
void ButtonFace(cairo_t* cr, unsigned fill, unsigned edge, double width = 20, double height = 20) {
  RoundRect(cr, 0.5, 0.5, width - 1, height - 1, 4.5);
  Source(cr, fill);
  cairo_fill_preserve(cr);
  Source(cr, edge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// The default head picture: a pale green disc with a white head and shoulders.
void HeadIcon(cairo_t* cr) {
  Source(cr, 0xFFE3F8EC);
  cairo_arc(cr, 36, 36, 35, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_arc(cr, 36, 36, 35, 0, 2 * kPi);
  cairo_clip(cr);
  Source(cr, 0xFF7FDDAA);
  cairo_arc(cr, 36, 29, 12, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_arc(cr, 36, 68, 24, kPi, 2 * kPi);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Check boxes: a grey-edged square, or a green one with a white tick.
void CheckBox(cairo_t* cr, bool selected) {
  RoundRect(cr, 0.5, 0.5, 15, 15, 3);
  Source(cr, selected ? 0xFF00CF6B : 0xFFFFFFFF);
  cairo_fill_preserve(cr);
  Source(cr, selected ? 0xFF00CF6B : 0xFFC1C5CC);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (!selected) return;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 1.8);
  cairo_move_to(cr, 4, 8.2);
  cairo_line_to(cr, 7, 11);
  cairo_line_to(cr, 12, 5.2);
  cairo_stroke(cr);
}

// Option marks: a grey ring, or a green ring around a green dot.
void RadioMark(cairo_t* cr, bool selected) {
  cairo_arc(cr, 8, 8, 7, 0, 2 * kPi);
  Source(cr, 0xFFFFFFFF);
  cairo_fill_preserve(cr);
  Source(cr, selected ? 0xFF00CF69 : 0xFFC1C5CC);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  if (!selected) return;
  Source(cr, 0xFF00CF69);
  cairo_arc(cr, 8, 8, 3.8, 0, 2 * kPi);
  cairo_fill(cr);
}

// A colour scheme's card: a score sheet with three marks in the scheme's good, normal and bad
// colours; the edge grey (normal), light green (hover) or green with a tick in the corner (chosen).
void SampleCard(cairo_t* cr, const unsigned (&colours)[3], int state) {
  const unsigned edges[] = {0xFFDADDE2, 0xFF7FDDAA, 0xFF00CF69};
  RoundRect(cr, 1, 1, 158, 118, 8);
  Source(cr, state == 0 ? 0xFFFFFFFF : 0xFFF5FCF8);
  cairo_fill_preserve(cr);
  Source(cr, edges[state]);
  cairo_set_line_width(cr, state == 2 ? 2 : 1);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) {
    const double y = 24 + i * 28;
    Source(cr, 0xFFE6E9ED);
    RoundRect(cr, 20, y + 4, 70, 8, 4);
    cairo_fill(cr);
    Source(cr, colours[i]);
    RoundRect(cr, 104, y, 36, 16, 8);
    cairo_fill(cr);
  }
  if (state != 2) return;
  Source(cr, 0xFF00CF69);
  cairo_move_to(cr, 159, 119 - 30);
  cairo_line_to(cr, 159, 111);
  cairo_arc(cr, 151, 111, 8, 0, kPi / 2);
  cairo_line_to(cr, 159 - 30, 119);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 142, 108);
  cairo_line_to(cr, 146, 112);
  cairo_line_to(cr, 153, 104);
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--updater") return DrawUpdatePictures(argv[2]) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr, "usage: vek_skinart <skin folder> | --updater <updater skin folder>\n");
    return 2;
  }
  const std::filesystem::path skin = argv[1];
  bool ok = true;
  for (int n = 1; n <= 15; ++n) {
    ok &= Draw(skin / "Assist" / ("Icon_Loading_" + std::to_string(n) + ".png"), 64, 64,
               [n](cairo_t* cr) { LoadingFrame(cr, n); });
    ok &= Draw(skin / "Assist" / "Loading" / ("loading_" + std::to_string(n) + ".png"), 64, 64,
               [n](cairo_t* cr) { LoadingFrame(cr, n, 0xFF00CF69); });
  }
  for (int kind = 0; kind < 4; ++kind) {
    ok &= Draw(skin / "Assist" / ("Icon_Warn_" + std::to_string(kind + 1) + ".png"), 24, 24,
               [kind](cairo_t* cr) { WarnIcon(cr, kind); });
  }
  struct Face {
    const char* name;
    unsigned fill, edge;
  } faces[] = {
      {"Icon_Green_Button_Normal.png", 0xFF00CF69, 0xFF00CF69}, {"Icon_Green_Button_Hover.png", 0xFF1EDB7E, 0xFF1EDB7E},
      {"Icon_Green_Button_Pushed.png", 0xFF00B35B, 0xFF00B35B}, {"Icon_White_Button_Normal.png", 0xFFFFFFFF, 0xFF00CF69},
      {"Icon_White_Button_Hover.png", 0xFFEFFBF4, 0xFF00CF69},  {"Icon_White_Button_Pushed.png", 0xFFDDF6E8, 0xFF00B35B},
  };
  for (const Face& face : faces) {
    ok &= Draw(skin / "Common" / face.name, 20, 20, [&face](cairo_t* cr) { ButtonFace(cr, face.fill, face.edge); });
  }
  // The speed buttons: white, light green when hovered, green when chosen or pressed.
  for (const char* speed : {"Fast", "Normal", "Slow"}) {
    const std::pair<const char*, Face> states[] = {{"Normal", {"", 0xFFFFFFFF, 0xFFDADDE2}},
                                                   {"Hover", {"", 0xFFEFFBF4, 0xFF00CF69}},
                                                   {"Pushed", {"", 0xFFDDF6E8, 0xFF00B35B}}};
    for (const auto& [state, face] : states) {
      const std::string name = std::string("Icon_VoiceSpeed") + speed + "_" + state + ".png";
      ok &= Draw(skin / "Common" / name, 50, 40, [face = face](cairo_t* cr) { ButtonFace(cr, face.fill, face.edge, 50, 40); });
    }
  }
  const std::pair<const char*, unsigned> thumbs[] = {
      {"Normal", 0xFFC8CCD2}, {"Hover", 0xFFA9AEB6}, {"Pushed", 0xFF8A9099}};
  for (const auto& [state, colour] : thumbs) {
    ok &= Draw(skin / "Common" / (std::string("Icon_ScrollBar_") + state + ".png"), 7, 20, [colour = colour](cairo_t* cr) {
      RoundRect(cr, 0.5, 0.5, 6, 19, 3);
      Source(cr, colour);
      cairo_fill(cr);
    });
  }
  for (const bool expanded : {true, false}) {
    ok &= Draw(skin / "Common" / (expanded ? "Icon_Tree_Expand.png" : "Icon_Tree_Collapse.png"), 8, 8,
               [expanded](cairo_t* cr) {
                 Source(cr, 0xFF666666);
                 if (expanded) {  // a triangle pointing right
                   cairo_move_to(cr, 2, 1);
                   cairo_line_to(cr, 7, 4);
                   cairo_line_to(cr, 2, 7);
                 } else {  // a triangle pointing down
                   cairo_move_to(cr, 1, 2);
                   cairo_line_to(cr, 7, 2);
                   cairo_line_to(cr, 4, 7);
                 }
                 cairo_close_path(cr);
                 cairo_fill(cr);
               });
  }
  ok &= Draw(skin / "Common" / "Icon_Radio_Normal.png", 16, 16, [](cairo_t* cr) { RadioMark(cr, false); });
  ok &= Draw(skin / "Common" / "Icon_Radio_Selected.png", 16, 16, [](cairo_t* cr) { RadioMark(cr, true); });
  // The colour dialog's schemes, in the colours its labels name.
  const unsigned schemes[2][3] = {{0xFF00CF6B, 0xFFFFA70E, 0xFFFA4F4F}, {0xFF4E9FF2, 0xFFC88D31, 0xFFF2517E}};
  const char* cardStates[] = {"Normal", "Hover", "Selected"};
  for (int n = 0; n < 2; ++n) {
    for (int state = 0; state < 3; ++state) {
      const std::string name = "Icon_Sample" + std::to_string(n + 1) + "_" + cardStates[state] + ".png";
      ok &= Draw(skin / "Assist" / name, 160, 120, [&schemes, n, state](cairo_t* cr) { SampleCard(cr, schemes[n], state); });
    }
  }
  ok &= Draw(skin / "Common" / "Icon_Common_Option_Selected.png", 20, 47, [](cairo_t* cr) {
    Source(cr, 0xFF00CF69);
    cairo_rectangle(cr, 0, 44, 20, 3);
    cairo_fill(cr);
  });
  for (const bool up : {false, true}) {
    ok &= Draw(skin / "Common" / (up ? "Icon_Arrow2.png" : "Icon_Arrow.png"), 9, 5, [up](cairo_t* cr) {
      Source(cr, up ? 0xFF00CF69 : 0xFF999999);
      cairo_set_line_width(cr, 1.4);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, 1, up ? 4 : 1);
      cairo_line_to(cr, 4.5, up ? 1 : 4);
      cairo_line_to(cr, 8, up ? 4 : 1);
      cairo_stroke(cr);
    });
  }
  ok &= Draw(skin / "Identify" / "Option_UnSel.png", 101, 40,
             [](cairo_t* cr) { ButtonFace(cr, 0xFFFFFFFF, 0xFFDADDE2, 101, 40); });
  ok &= Draw(skin / "Identify" / "Option_Sel.png", 101, 40,
             [](cairo_t* cr) { ButtonFace(cr, 0xFFE8F9EF, 0xFF00CF69, 101, 40); });
  const char* periods[] = {"Icon_Primary.png", "Icon_Middle.png", "Icon_High.png"};
  for (int books = 1; books <= 3; ++books) {
    ok &= Draw(skin / "Identify" / periods[books - 1], 100, 100, [books](cairo_t* cr) {
      Source(cr, 0xFFE3F8EC);
      cairo_arc(cr, 50, 50, 48, 0, 2 * kPi);
      cairo_fill(cr);
      const unsigned colours[] = {0xFF00CF69, 0xFF4E9FF2, 0xFFFFA70E};
      const double width = 16, gap = 4, total = books * width + (books - 1) * gap;
      for (int i = 0; i < books; ++i) {
        const double x = 50 - total / 2 + i * (width + gap);
        const double height = 40 + 6 * i;
        RoundRect(cr, x, 72 - height, width, height, 3);
        Source(cr, colours[i]);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_rectangle(cr, x + 3, 72 - height + 8, width - 6, 3);
        cairo_fill(cr);
      }
      Source(cr, 0xFF7FDDAA);
      cairo_rectangle(cr, 26, 72, 48, 4);
      cairo_fill(cr);
    });
  }
  ok &= Draw(skin / "Login" / "Icon_Head.png", 72, 72, HeadIcon);
  ok &= Draw(skin / "Head" / "100_1.png", 100, 100, [](cairo_t* cr) {
    cairo_scale(cr, 100.0 / 72, 100.0 / 72);
    HeadIcon(cr);
  });
  ok &= Draw(skin / "Login" / "Icon_Check_Normal.png", 16, 16, [](cairo_t* cr) { CheckBox(cr, false); });
  ok &= Draw(skin / "Login" / "Icon_Check_Selected.png", 16, 16, [](cairo_t* cr) { CheckBox(cr, true); });
  ok &= LoadingGif(skin / "Common" / "Loading.gif");
  ok &= Draw(skin / "Common" / "Icon_Check_Score.png", 18, 18, [](cairo_t* cr) {
    // A chevron in the picture's left part: the buttons place the picture so that only its
    // first 10 pixels lie inside the narrower one.
    Source(cr, 0xFF4A90E2);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 2.5, 5);
    cairo_line_to(cr, 6.5, 9);
    cairo_line_to(cr, 2.5, 13);
    cairo_stroke(cr);
  });
  ok &= DrawPagePictures(skin);
  ok &= DrawFollowPictures(skin);
  ok &= DrawWordPictures(skin);
  ok &= DrawClassPictures(skin);
  ok &= DrawStudyPictures(skin);
  ok &= DrawSymbolPictures(skin);
  return ok ? 0 : 1;
}
