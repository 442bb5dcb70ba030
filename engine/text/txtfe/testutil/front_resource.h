#pragma once
// Resource files of the paper-text front end's tests with the front-end section and, when asked,
// conversion sections from glibc's iconv (a sparse Unicode-to-GBK table over the BMP and the
// GBK-to-Unicode section), and GBK/UTF-8 conversions for readable expectations.
#include <iconv.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/txtfe/char_classes.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/testutil/resource_file.h"

namespace txtfe_testutil {

// GBK bytes as UTF-8 (for readable logs and expectations).
inline std::string gbk_to_utf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  std::string out(gbk.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(gbk.data());
  char* op = out.data();
  std::size_t il = gbk.size();
  std::size_t ol = out.size();
  while (il > 0 && iconv(cd, &in, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
    *op++ = '?';  // a byte iconv does not take (the internal line break, phonetic bytes)
    --ol;
    ++in;
    --il;
  }
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

inline std::string utf8_to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* op = out.data();
  std::size_t il = utf8.size();
  std::size_t ol = out.size();
  iconv(cd, &in, &il, &op, &ol);
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

// The conversion sections from glibc's GBK: a sparse Unicode-to-GBK range table over the BMP and
// the GBK-to-Unicode section.
inline std::vector<section> conversion_sections() {
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<std::uint8_t> to_unicode(382 * 126, 0);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;  // code point, GBK
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      std::uint16_t u = 0;
      char* ip = in;
      char* op = reinterpret_cast<char*>(&u);
      std::size_t il = 2, ol = 2;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || u == 0) continue;
      const std::size_t at = 382 * (lead - 0x81) + 2 * (trail - 0x40);
      to_unicode[at] = static_cast<std::uint8_t>(u);
      to_unicode[at + 1] = static_cast<std::uint8_t>(u >> 8);
      pairs.push_back({u, static_cast<std::uint16_t>(lead << 8 | trail)});
    }
  iconv_close(cd);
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

inline std::vector<std::uint8_t> front_resource_bytes(bool conversions) {
  std::vector<section> sections = {section{txtfe::fe_front_section_id, {0, 0, 0, 0, 0, 0, 0, 0, 'e', 0}},
                                   section{txtfe::fe_bd_section_id, {}}};
  if (conversions)
    for (section& s : conversion_sections()) sections.push_back(std::move(s));
  return resource_bytes(sections);
}

}  // namespace txtfe_testutil
