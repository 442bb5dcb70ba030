/*
 * Builds the whole resource in memory: it walks the pinyin table row by row, keeps the first row
 * of each text, and looks up the phone names of both halves. The items are collected before the
 * head is written because the head states their count.
 */
#include "tools/feres/pinyinres.h"

#include <cstdint>
#include <set>
#include <vector>

#include "engine/text/normalise/phones.h"

namespace feres {

std::string pinyin_res_text() {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (int row = 0; row < pinyin_row_count; ++row) {
    char text[64] = {};
    const int n = pinyin_text(row, text);
    if (n <= 0) continue;
    const std::string key(text, static_cast<std::size_t>(n));
    if (!seen.insert(key).second) continue;
    std::uint8_t initial = 0, final_ = 0, tone = 0;
    // A code is the row number plus one above a 4-bit tone, so row 0 without tone is 0x10.
    pinyin_split(static_cast<std::uint16_t>((row + 1) << 4), &initial, &final_, &tone);
    const char* i = phone_label(initial);
    const char* f = phone_label(final_);
    if (!i || !f) continue;
    lines.push_back(key + "\t" + i + "\t" + f + "\n");
  }
  std::string out =
      "Norvane Resource File\n[head]\nname = pinyin_res\nres_type = 6\nversion = 1.0.0.0\n"
      "description = Mandarin syllables without tone: initial and final\ndata_size = " +
      std::to_string(lines.size()) + "\n\n[data]\n";
  for (const std::string& l : lines) out += l;
  return out;
}

}  // namespace feres
