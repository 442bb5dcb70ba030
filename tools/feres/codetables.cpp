/*
 * Makes Unicode to code page 936 tables by running byte pairs backwards through iconv and keeping
 * the results in a map sorted by code point. code_table_bytes rebuilds that map on each call, then
 * writes either a dense run with one code per code point or, for "general", the sorted remainder
 * outside the three runs. Head numbers are little-endian, while the codes go out lead byte first.
 */
#include "tools/feres/codetables.h"

#include <iconv.h>

#include <map>
#include <utility>

namespace feres {
namespace {

// Every GB2312 character, and the GBK symbols a840-a87e and a940-a970, by code point.
std::map<std::uint32_t, std::uint16_t> gb_characters() {
  std::map<std::uint32_t, std::uint16_t> out;
  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  auto add = [&](unsigned lead, unsigned trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char u[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(u);
    std::size_t il = 2;
    std::size_t ol = 4;
    // A pair the converter rejects, or one that doesn't fill all four output bytes, is skipped;
    // the reset call returns the converter to its initial state for the next pair.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != 0) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      return;
    }
    const std::uint32_t c = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
    // emplace keeps the first pair found for a code point, so the main grid, run first, wins over
    // the two symbol rows.
    out.emplace(c, static_cast<std::uint16_t>((lead << 8) | trail));
  };
  for (unsigned lead = 0xa1; lead <= 0xf7; ++lead)
    for (unsigned trail = 0xa1; trail <= 0xfe; ++trail) add(lead, trail);
  for (unsigned trail = 0x40; trail <= 0x7e; ++trail) add(0xa8, trail);
  for (unsigned trail = 0x40; trail <= 0x70; ++trail) add(0xa9, trail);
  iconv_close(cd);
  return out;
}

void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> code_table_bytes(std::string_view which) {
  struct dense {
    const char* name;
    std::uint32_t first;
    std::uint32_t last;
  };
  static const dense runs[] = {{"hanzi", 0x4e00, 0x9fa5}, {"cjk", 0x3000, 0x30ff}, {"fullwidth", 0xff00, 0xffef}};
  const auto chars = gb_characters();
  std::vector<std::uint8_t> out;
  for (const auto& r : runs) {
    if (which != r.name) continue;
    u32(out, 0);
    u32(out, 1);
    u32(out, r.first);
    // For "hanzi" this is 0x9fa5 - 0x4e00 + 1 = 20902 codes, so the table takes 16 + 2 * 20902 =
    // 41820 bytes.
    u32(out, r.last - r.first + 1);
    for (std::uint32_t c = r.first; c <= r.last; ++c) {
      auto it = chars.find(c);
      const std::uint16_t code = it == chars.end() ? 0 : it->second;
      out.push_back(static_cast<std::uint8_t>(code >> 8));
      out.push_back(static_cast<std::uint8_t>(code));
    }
    return out;
  }
  if (which != "general") return out;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> rest;
  for (const auto& [c, code] : chars) {
    bool in_run = false;
    for (const auto& r : runs) in_run = in_run || (c >= r.first && c <= r.last);
    // The upper bound keeps c - first within the 16 bits that an entry has for it.
    if (!in_run && c > 0x80 && c <= 0xffff) rest.emplace_back(c, code);
  }
  // The map iterates in ascending order, so the front is the lowest code point and the offsets
  // below come out sorted.
  const std::uint32_t first = rest.empty() ? 0 : rest.front().first;
  u32(out, 0);
  u32(out, 2);
  u32(out, first);
  u32(out, static_cast<std::uint32_t>(rest.size()));
  u32(out, static_cast<std::uint32_t>(rest.size()));
  for (const auto& [c, code] : rest) {
    const std::uint32_t k = c - first;
    out.push_back(static_cast<std::uint8_t>(k));
    out.push_back(static_cast<std::uint8_t>(k >> 8));
    out.push_back(static_cast<std::uint8_t>(code >> 8));
    out.push_back(static_cast<std::uint8_t>(code));
  }
  return out;
}

}  // namespace feres
