/*
 * Builds character mapping tables by putting byte sequences through the system's iconv one at a
 * time and writing the answers in little-endian form. The sequences go through one decoding
 * helper, which answers 0 for whatever does not give exactly one code point, so 0 means "no
 * mapping" in the tables. The traditional-form table also joins the converters' answers with a
 * variants text. A missing converter shows differently by table: an empty result, a section with a
 * zero count, or an empty result with an error message.
 */
#include "tools/feres/unitables.h"

#include <iconv.h>

#include <cctype>
#include <map>
#include <string>

namespace feres {
namespace {

// The one code point of a byte sequence, 0 when the converter gives none or several.
std::uint32_t uni_decode(iconv_t cd, const unsigned char* bytes, std::size_t n) {
  // At most four bytes fit, so n must not be greater than 4.
  char in[4];
  for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<char>(bytes[i]);
  unsigned char u[4] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(u);
  std::size_t il = n;
  // Room for a single UTF-32 code point: a sequence that gives two makes iconv fail for lack of
  // space, and one that gives none leaves ol at 4.
  std::size_t ol = 4;
  // Puts the converter back in its initial state, so that nothing left from an earlier sequence
  // affects this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 0) return 0;
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

void uni_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> to_unicode_bytes(std::string_view code_page) {
  if (code_page != "GBK" && code_page != "BIG5") return {};
  iconv_t cd = iconv_open("UTF-32LE", std::string(code_page).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // 126 leads, each with 191 trails of 2 bytes, make rows of 382. Pairs that are skipped keep
  // their zeros.
  std::vector<std::uint8_t> out(382 * 126, 0);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      const std::uint32_t u = uni_decode(cd, pair, 2);
      // A code point above the BMP does not fit the u16 entry and is left as unmapped.
      if (u == 0 || u > 0xFFFF) continue;
      // GBK D6 D0 (U+4E2D) goes to 382 x 85 + 2 x 144 = 32758, where 2D 4E is stored.
      const std::size_t at = 382 * (lead - 0x81) + 2 * (trail - 0x40);
      out[at] = static_cast<std::uint8_t>(u);
      out[at + 1] = static_cast<std::uint8_t>(u >> 8);
    }
  iconv_close(cd);
  return out;
}

// Walks the four-byte sequences in linear order and starts a new range when the distance between
// code point and index changes. Without a GB18030 converter the result is the zero count alone,
// four bytes, not an empty vector.
std::vector<std::uint8_t> gb18030_range_bytes() {
  iconv_t cd = iconv_open("UTF-32LE", "GB18030");
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> offsets;
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    // The four-byte sequences of the BMP: 0x81308130 (index 0) to 0x8431A439 (index 39419).
    for (std::uint32_t index = 0; index <= 39419; ++index) {
      // The digits of the index in mixed base: the last byte has 10 values, the third 126, the
      // second 10, so the lead steps once in 12600. Index 39419 gives 3, 1, 35, 9, which is 84 31
      // A4 39.
      const unsigned char seq[4] = {static_cast<unsigned char>(0x81 + index / 12600),
                                    static_cast<unsigned char>(0x30 + index / 1260 % 10),
                                    static_cast<unsigned char>(0x81 + index / 10 % 126),
                                    static_cast<unsigned char>(0x30 + index % 10)};
      const std::uint32_t u = uni_decode(cd, seq, 4);
      const std::uint32_t offset = u == 0 || u > 0xFFFF ? 0 : u - index;
      // Indexes 0 to 35 are U+0080 to U+00A3, offset 128. U+00A4 has a two-byte code, so index 36
      // is U+00A5 and a range with offset 129 starts there. Unmapped stretches become ranges with
      // offset 0.
      if (offsets.empty() || offsets.back() != offset) {
        starts.push_back(index);
        offsets.push_back(offset);
      }
    }
    iconv_close(cd);
  }
  std::vector<std::uint8_t> out;
  uni_u32(out, static_cast<std::uint32_t>(starts.size()));
  for (std::uint32_t s : starts) uni_u32(out, s);
  for (std::uint32_t o : offsets) uni_u32(out, o);
  return out;
}

// Entries come out in the order of lead and trail, so the code points are not sorted. Points and
// keys are filled together and stay parallel. If either converter is missing, the section is just
// a zero count.
std::vector<std::uint8_t> big5_extra_bytes() {
  iconv_t plain = iconv_open("UTF-32LE", "BIG5");
  iconv_t hk = iconv_open("UTF-32LE", "BIG5-HKSCS");
  std::vector<std::uint32_t> points;
  std::vector<std::uint16_t> keys;
  if (plain != reinterpret_cast<iconv_t>(-1) && hk != reinterpret_cast<iconv_t>(-1)) {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        if (uni_decode(plain, pair, 2) != 0) continue;
        const std::uint32_t u = uni_decode(hk, pair, 2);
        if (u == 0 || u > 0xFFFF) continue;
        points.push_back(u);
        // The lead is in the low byte and so comes first in the output: 87 40 is the key 0x4087.
        keys.push_back(static_cast<std::uint16_t>(lead | trail << 8));
      }
  }
  if (plain != reinterpret_cast<iconv_t>(-1)) iconv_close(plain);
  if (hk != reinterpret_cast<iconv_t>(-1)) iconv_close(hk);
  std::vector<std::uint8_t> out;
  uni_u32(out, static_cast<std::uint32_t>(points.size()));
  for (std::uint32_t p : points) uni_u32(out, p);
  for (std::uint16_t k : keys) {
    out.push_back(static_cast<std::uint8_t>(k));
    out.push_back(static_cast<std::uint8_t>(k >> 8));
  }
  return out;
}

std::vector<std::uint8_t> trad_table_bytes(std::string_view variants, std::string& error) {
  // A code point's "U+XXXX" at `at`, 0 when there is none.
  auto point_at = [&](std::size_t at) -> std::uint32_t {
    // The bounds are those of the whole text, which is why callers pass positions in it and not in
    // a line.
    if (at + 2 >= variants.size() || variants[at] != 'U' || variants[at + 1] != '+') return 0;
    std::uint32_t v = 0;
    std::size_t i = at + 2;
    // Reads up to six hex digits, and a line end stops it like any other character that is not
    // hex.
    for (; i < variants.size() && i < at + 8 && std::isxdigit(static_cast<unsigned char>(variants[i])); ++i)
      v = v * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(variants[i]))
                                                  ? variants[i] - '0'
                                                  : (variants[i] | 0x20) - 'a' + 10);
    return i > at + 2 ? v : 0;
  };
  std::map<std::uint32_t, std::vector<std::uint32_t>> traditional;
  std::size_t line = 0;
  while (line < variants.size()) {
    std::size_t end = variants.find('\n', line);
    if (end == std::string_view::npos) end = variants.size();
    const std::string_view l = variants.substr(line, end - line);
    const std::size_t key = l.find("\tkTraditionalVariant\t");
    if (key != std::string_view::npos) {
      const std::uint32_t from = point_at(line);
      std::vector<std::uint32_t>& to = traditional[from];
      // 21 is the length of the field name with its two tabs. Targets are kept in the order of the
      // line, because the first one that Big5 has will win.
      for (std::size_t at = line + key + 21; at < end; ++at)
        if (variants[at] == 'U' && point_at(at) != 0) to.push_back(point_at(at));
    }
    line = end + 1;
  }
  // Checked before the converters are opened, so this return has nothing to close.
  if (traditional.empty()) {
    error = "no traditional variants in the variants text";
    return {};
  }
  // Big5 pairs by code point, from the converter the Big5-to-Unicode section is made from.
  std::map<std::uint32_t, std::uint16_t> big5;
  iconv_t from_big5 = iconv_open("UTF-32LE", "BIG5");
  iconv_t from_gb = iconv_open("UTF-32LE", "GB2312");
  if (from_big5 == reinterpret_cast<iconv_t>(-1) || from_gb == reinterpret_cast<iconv_t>(-1)) {
    if (from_big5 != reinterpret_cast<iconv_t>(-1)) iconv_close(from_big5);
    if (from_gb != reinterpret_cast<iconv_t>(-1)) iconv_close(from_gb);
    error = "the system has no Big5 or GB2312 converter";
    return {};
  }
  for (unsigned lead = 0xA1; lead <= 0xF9; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      const std::uint32_t u = uni_decode(from_big5, pair, 2);
      // A code point reached by two pairs keeps the first, the lower lead and trail.
      if (u != 0) big5.emplace(u, static_cast<std::uint16_t>(lead | trail << 8));
    }
  std::vector<std::uint8_t> out(75 * 94 * 2, 0);
  for (int row = 0; row < 75; ++row)
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      // Rows 0-2 are leads 0xA1-0xA3; row 3 jumps to 0xB0 and row 74 is 0xF7.
      const unsigned lead = row < 3 ? 0xA1 + row : 0xAD + row;
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      const std::uint32_t u = uni_decode(from_gb, pair, 2);
      if (u == 0) continue;
      std::uint16_t code = 0;
      auto it = traditional.find(u);
      if (it != traditional.end())
        for (std::uint32_t t : it->second) {
          auto b = big5.find(t);
          if (b != big5.end()) {
            code = b->second;
            break;
          }
        }
      // 0 can stand for "none yet", as no stored pair has a lead below 0xA1.
      if (code == 0) {
        auto b = big5.find(u);
        if (b != big5.end()) code = b->second;
      }
      // With U+56FD listed as U+570B, GB2312 B9 FA is row 12, trail place 89: byte 2 x (12 x 94 +
      // 89) = 2434 holds the Big5 pair B0 EA.
      const std::size_t at = 2 * (static_cast<std::size_t>(row) * 94 + trail - 0xA1);
      out[at] = static_cast<std::uint8_t>(code);
      out[at + 1] = static_cast<std::uint8_t>(code >> 8);
    }
  iconv_close(from_big5);
  iconv_close(from_gb);
  return out;
}

}  // namespace feres
