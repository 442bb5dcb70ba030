#pragma once
// What the skin drawing tool's parts share: colours, the PNG writer and rounded rectangles.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
  double r, g, b, a;
};
inline Rgba Hex(unsigned argb) {
  return Rgba{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
              ((argb >> 24) & 0xFF) / 255.0};
}
inline void Source(cairo_t* cr, unsigned argb) {
  Rgba c = Hex(argb);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

inline bool Draw(const std::filesystem::path& file, int width, int height, const std::function<void(cairo_t*)>& paint) {
  std::filesystem::create_directories(file.parent_path());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  paint(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(surface, file.string().c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (ok) std::printf("%s\n", file.string().c_str());
  return ok;
}

inline void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A five-pointed star of that outer radius, pointing up, as a closed path.
inline void StarPath(cairo_t* cr, double cx, double cy, double outer) {
  const double inner = outer * 0.45;
  cairo_new_sub_path(cr);
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -kPi / 2 + i * kPi / 5;
    if (i == 0) {
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    } else {
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
  cairo_close_path(cr);
}

// The pictures of the pages: home page module entries and tags, the main window's badges and mail
// mark, the profile menu, the navigation tree, the message list, the homework marks, the paper
// list's stars and the follow-reading count-down.
bool DrawPagePictures(const std::filesystem::path& skin);

// A looping GIF of `frames` frames painted by paint(cr, n) (n from 1), delayCs hundredths of a
// second apart, in 16 shades of one colour over white (nearly clear pixels transparent).
bool AnimatedGif(const std::filesystem::path& file, int size, int frames, int delayCs, unsigned colour,
                 const std::function<void(cairo_t*, int)>& paint);
// Frame n of 15 of the loading dots, scaled to size.
void LoadingGifFrame(cairo_t* cr, int n, int size);

// The follow-reading pictures: role heads, the score badge and the star rows.
bool DrawFollowPictures(const std::filesystem::path& skin);
// A speaker on a 40 x 40 canvas sending 0 to n - 1 sound arcs to the right, in black.
void SpeakerPicture(cairo_t* cr, int n);

// The word practice pictures.
bool DrawWordPictures(const std::filesystem::path& skin);
// The classroom tab's pictures: lesson tiles, the download button and the download percentages.
bool DrawClassPictures(const std::filesystem::path& skin);

// The phonetic-symbol papers' title pictures (skinart_symbol.cpp).
bool DrawSymbolPictures(const std::filesystem::path& skin);
// The study plan's pictures (skinart_study.cpp).
bool DrawStudyPictures(const std::filesystem::path& skin);

// The updater's pictures, in the folder "Update" of the given skin folder.
bool DrawUpdatePictures(const std::filesystem::path& skin);
