#pragma once
// Resource files of the paper-text front end's tests with the front-end section and, when asked,
// conversion sections from glibc's GBK (through the platform's code pages: a sparse
// Unicode-to-GBK table over the BMP and the GBK-to-Unicode section), and GBK/UTF-8 conversions
// for readable expectations.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/text/txtfe/char_classes.h"
#include "engine/text/txtfe/instance.h"
#include "tests/engine/text/txtfe/testutil/resource_file.h"
#include "platform/win/codepage.h"

namespace txtfe_testutil {

// GBK bytes as UTF-8 and back (for readable logs and expectations; empty for invalid text).
inline std::string gbk_to_utf8(const std::string& gbk) { return win::GbkToUtf8(gbk); }
inline std::string utf8_to_gbk(const std::string& utf8) { return win::Utf8ToGbk(utf8); }

// The conversion sections from glibc's GBK: a sparse Unicode-to-GBK range table over the BMP and
// the GBK-to-Unicode section.
inline std::vector<section> conversion_sections() {
  std::vector<std::uint8_t> to_unicode(382 * 126, 0);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;  // code point, GBK
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string u = win::GbkToUtf16(std::string_view(pair, 2));
      if (u.size() != 1) continue;
      const std::size_t at = 382 * (lead - 0x81) + 2 * (trail - 0x40);
      to_unicode[at] = static_cast<std::uint8_t>(u[0]);
      to_unicode[at + 1] = static_cast<std::uint8_t>(u[0] >> 8);
      pairs.push_back({static_cast<std::uint16_t>(u[0]), static_cast<std::uint16_t>(lead << 8 | trail)});
    }
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::uint8_t> table(20, 0);
  put_u32(table, 4, 2);
  put_u32(table, 8, 0);
  put_u32(table, 12, 0x10000);
  std::uint32_t n = 0;
  std::uint16_t last = 0;
  for (const auto& p : pairs) {
    if (n != 0 && p.first == last) continue;  // the first GBK form of a code point
    last = p.first;
    table.push_back(static_cast<std::uint8_t>(p.first));
    table.push_back(static_cast<std::uint8_t>(p.first >> 8));
    table.push_back(static_cast<std::uint8_t>(p.second >> 8));
    table.push_back(static_cast<std::uint8_t>(p.second));
    ++n;
  }
  put_u32(table, 16, n);
  return {section{txtfe::fe_range_table_ids[0], table}, section{txtfe::fe_gbk_to_unicode_id, to_unicode}};
}

// The front-end section, the section the instance keeps open, the conversion sections when asked
// and further sections behind them.
inline std::vector<std::uint8_t> front_resource_bytes(bool conversions, const std::vector<section>& extra = {}) {
  std::vector<section> sections = {section{txtfe::fe_front_section_id, {0, 0, 0, 0, 0, 0, 0, 0, 'e', 0}},
                                   section{txtfe::fe_trad_table_id, {}}};
  if (conversions) {
    static const std::vector<section> made = conversion_sections();
    sections.insert(sections.end(), made.begin(), made.end());
  }
  sections.insert(sections.end(), extra.begin(), extra.end());
  return resource_bytes(sections);
}

}  // namespace txtfe_testutil
