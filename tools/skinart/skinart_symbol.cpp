// The phonetic-symbol pictures: the paper titles of the learning page and the answer card
// ("lbTitle", 96 x 32), one per symbol paper of the map page and of the symbol scenes, by
// publish number:
//   Symbol/CommonFrame_Icon/Icon_Paper_<publish number>.png   the paper's symbols on a teal tag
#include <string>

#include "tools/skinart/skinart_draw.h"

namespace {

constexpr unsigned kTeal = 0xFF26B5A8;

// The symbol papers and the symbols their titles show: the map page's six papers
// (tools/paperfixture/common_pages.h), the scenes' paper and the demo school's paper.
const struct {
  const char* pubNo;
  const char* symbols;
} kPapers[] = {
    {"S1", "/æ/"}, {"S2", "/iː/"}, {"S3", "/ɪ/"}, {"S4", "/e/"}, {"S5", "/ʌ/"}, {"S6", "/ɑː/"},
    {"Y1", "/æ/ /iː/"}, {"10001", "/æ/ /iː/"},
};

}  // namespace

bool DrawSymbolPictures(const std::filesystem::path& skin) {
  bool ok = true;
  for (const auto& paper : kPapers) {
    const std::filesystem::path file =
        skin / "Symbol" / "CommonFrame_Icon" / (std::string("Icon_Paper_") + paper.pubNo + ".png");
    ok &= Draw(file, 96, 32, [&paper](cairo_t* cr) {
      RoundRect(cr, 1, 2, 94, 28, 14);
      Source(cr, kTeal);
      cairo_fill(cr);
      // The IPA letters are in DejaVu Sans (the product's CJK font lacks some of them).
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      double size = 17;
      cairo_text_extents_t ext;
      for (;; size -= 1) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, paper.symbols, &ext);
        if (ext.width <= 80 || size <= 9) break;
      }
      cairo_move_to(cr, 48 - ext.width / 2 - ext.x_bearing, 16 - ext.height / 2 - ext.y_bearing);
      Source(cr, 0xFFFFFFFF);
      cairo_show_text(cr, paper.symbols);
    });
  }
  return ok;
}
