// The study plan's pictures:
//   StudyPlan/Bg_StudyPlan.png      the plan window's top area: a green band with soft rings on its
//                                   right, fading into the window's light grey at its foot
//                                   (960 x 245, tiled over the top's height)
//   StudyPlan/Bg_Progress_Fore.png  the fill of a history entry's completion bar: the plan green,
//                                   its ends rounded (200 x 8, stretched over the filled part)
#include <cairo.h>

#include "tools/skinart/skinart_draw.h"

bool DrawStudyPictures(const std::filesystem::path& skin) {
  bool ok = Draw(skin / "StudyPlan" / "Bg_StudyPlan.png", 960, 245, [](cairo_t* cr) {
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 960, 245);
    cairo_pattern_add_color_stop_rgb(band, 0, 0x00 / 255.0, 0xCF / 255.0, 0x6B / 255.0);
    cairo_pattern_add_color_stop_rgb(band, 1, 0x00 / 255.0, 0xB0 / 255.0, 0x5E / 255.0);
    cairo_set_source(cr, band);
    cairo_paint(cr);
    cairo_pattern_destroy(band);
    // Rings on the right, white and faint.
    const struct {
      double x, y, r, alpha;
    } rings[] = {{860, 40, 120, 0.10}, {930, 150, 90, 0.08}, {720, -30, 80, 0.07}};
    for (const auto& ring : rings) {
      cairo_set_source_rgba(cr, 1, 1, 1, ring.alpha);
      cairo_arc(cr, ring.x, ring.y, ring.r, 0, 2 * kPi);
      cairo_fill(cr);
    }
  });
  ok &= Draw(skin / "StudyPlan" / "Bg_Progress_Fore.png", 200, 8, [](cairo_t* cr) {
    Source(cr, 0xFF00CF6B);
    RoundRect(cr, 0, 0, 200, 8, 4);
    cairo_fill(cr);
  });
  return ok;
}
