// The staged resource file through the paper-text front end: creation in the holder's 60000
// bytes, every GB2312 character converted from its code point (glibc's iconv as the oracle) and
// read back through the UTF-8, UTF-16 and GBK codecs, and every Big5 character through the Big5
// codec; the internal text re-encoded as UTF-16 as a Chinese unit's output is.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"

namespace txtfe_road_test {

using namespace txtfe;

int road_read(pexa::tts_file_reader* self, void* buffer, std::uint32_t offset, std::uint32_t count) {
  if (std::fseek(self->file, offset, SEEK_SET) != 0) return -1;
  return std::fread(buffer, 1, count, self->file) == count ? 0 : -1;
}

// The code point of a GB2312 pair in iconv's GBK, 0 when it has none.
std::uint32_t road_code_point(iconv_t cd, unsigned char b0, unsigned char b1) {
  char in[2] = {static_cast<char>(b0), static_cast<char>(b1)};
  std::uint32_t out = 0;
  char* ip = in;
  char* op = reinterpret_cast<char*>(&out);
  std::size_t il = 2, ol = 4;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
  return out;
}

// The code points the front end reads as single phonetic letters.
bool road_is_phonetic(std::uint32_t u) {
  static const std::uint32_t points[] = {0x0192, 0x0160, 0x0152, 0x0161, 0x0153, 0x0178, 0x00A0, 0x00AD,
                                         0x00E6, 0x00F0, 0x014B, 0x019F, 0x01DD, 0x01F3, 0x0251, 0x0254,
                                         0x0259, 0x025B, 0x0261, 0x026A, 0x0283, 0x028A, 0x028C, 0x0292,
                                         0x02A3, 0x02A4, 0x02A6, 0x02A7, 0x02C8, 0x02CC, 0x02D0};
  for (std::uint32_t p : points)
    if (p == u) return true;
  return false;
}

struct road_world {
  pexa::tts_file_reader reader;
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(60000 / 8);
  void* handle = nullptr;
  road_world() {
    reader.file = std::fopen(TXTFE_RESOURCE, "rb");
    reader.read = road_read;
  }
  ~road_world() {
    if (handle != nullptr) fe_front_end_api()->fini(handle);
    if (reader.file != nullptr) std::fclose(reader.file);
  }
};

TEST(TxtfeRoad, TheShippedFileSetsUpAndConvertsEveryGb2312Character) {
  road_world w;
  ASSERT_NE(w.reader.file, nullptr) << TXTFE_RESOURCE;
  const pexa::tts_front_end_api* api = fe_front_end_api();
  ASSERT_EQ(api->init(&w.reader, w.work.data(), 60000, &w.handle), 0);
  auto* instance = static_cast<fe_instance*>(w.handle);
  EXPECT_EQ(instance->language, 2);
  EXPECT_EQ(instance->resources[0].cache_tags, nullptr);  // 60000 bytes take no cache
  EXPECT_NE(instance->trad_table, nullptr);
  fe_context* context = instance->context;

  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string utf8;
  std::u16string utf16;
  std::string expected;  // the internal text of every character, in order
  int checked = 0;
  for (int b0 = 0xA1; b0 <= 0xF7; ++b0) {
    for (int b1 = 0xA1; b1 <= 0xFE; ++b1) {
      const std::uint32_t u = road_code_point(cd, static_cast<unsigned char>(b0), static_cast<unsigned char>(b1));
      if (u == 0) continue;
      std::uint8_t out[2] = {0, 0};
      const std::uint8_t cls = fe_from_unicode(u, context, &instance->tables, out);
      std::string got = cls == 3 || cls == 5 ? std::string(1, static_cast<char>(out[0]))
                                              : std::string(reinterpret_cast<char*>(out), cls != 0 ? 2 : 0);
      std::string want = {static_cast<char>(b0), static_cast<char>(b1)};
      if (road_is_phonetic(u)) {  // read as the phonetic letters of the front end's own font
        EXPECT_EQ(cls, 5) << std::hex << u;
        continue;
      }
      if (b0 == 0xA3 && ((b1 >= 0xB0 && b1 <= 0xB9) || (b1 >= 0xC1 && b1 <= 0xDA) || (b1 >= 0xE1 && b1 <= 0xFA)))
        want = std::string(1, static_cast<char>(b1 & 0x7F));
      ASSERT_EQ(got, want) << std::hex << b0 << " " << b1 << " U+" << u;
      ++checked;
      if (u < 0x10000 && !(u >= 0xD800 && u <= 0xDFFF)) {
        utf16 += static_cast<char16_t>(u);
        if (u < 0x800) {
          utf8 += static_cast<char>(0xC0 | u >> 6);
        } else {
          utf8 += static_cast<char>(0xE0 | u >> 12);
          utf8 += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        }
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
        expected += got;
      }
    }
  }
  EXPECT_GT(checked, 7400);

  // GB2312 text in code page 936 reads back as itself (digits and letters of the 0xA3 row as
  // ASCII) through the GBK-to-Unicode section; Big5 text in code page 950 gives the internal
  // text of each character's code point.
  std::string gbk_text;
  std::string gbk_expected;
  for (int b0 = 0xA1; b0 <= 0xF7; ++b0)
    for (int b1 = 0xA1; b1 <= 0xFE; ++b1) {
      const std::uint32_t u = road_code_point(cd, static_cast<unsigned char>(b0), static_cast<unsigned char>(b1));
      std::uint8_t out[2] = {0, 0};
      if (u == 0 || road_is_phonetic(u)) continue;
      const std::uint8_t cls = fe_from_unicode(u, context, &instance->tables, out);
      gbk_text += {static_cast<char>(b0), static_cast<char>(b1)};
      gbk_expected.append(reinterpret_cast<char*>(out), cls == 3 || cls == 5 ? 1 : 2);
    }
  iconv_close(cd);
  iconv_t big5 = iconv_open("UTF-32LE", "BIG5");
  ASSERT_NE(big5, reinterpret_cast<iconv_t>(-1));
  std::string big5_text;
  std::string big5_expected;
  for (int b0 = 0xA1; b0 <= 0xF9; ++b0)
    for (int b1 = 0x40; b1 <= 0xFE; ++b1) {
      const std::uint32_t u = road_code_point(big5, static_cast<unsigned char>(b0), static_cast<unsigned char>(b1));
      std::uint8_t out[2] = {0, 0};
      if (u == 0 || road_is_phonetic(u)) continue;
      const std::uint8_t cls = fe_from_unicode(u, context, &instance->tables, out);
      if (cls == 0) continue;
      big5_text += {static_cast<char>(b0), static_cast<char>(b1)};
      big5_expected.append(reinterpret_cast<char*>(out), cls == 3 || cls == 5 ? 1 : 2);
    }
  iconv_close(big5);
  EXPECT_GT(big5_text.size(), 2u * 4000);  // those the GB2312 tables cover
  ASSERT_EQ(context->status, 1);

  // The same characters as UTF-8 and UTF-16 texts through the codecs give the same internal text.
  std::string le;
  for (char16_t c : utf16) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
  }
  const struct {
    std::uint16_t code_page;
    const std::string* bytes;
    const std::string* expected;
  } texts[] = {{65001, &utf8, &expected}, {1200, &le, &expected}, {936, &gbk_text, &gbk_expected},
               {950, &big5_text, &big5_expected}};
  for (const auto& t : texts) {
    instance->input = {&fe_buffer_input_ops, reinterpret_cast<const std::uint8_t*>(t.bytes->data()),
                       static_cast<std::uint32_t>(t.bytes->size()), 0};
    fe_cp_select(context, instance->selector, t.code_page);
    fe_cp_rewind(context, instance->selector);
    std::string read;
    for (;;) {
      std::uint8_t out[256];
      std::uint32_t room = sizeof out;
      if (fe_cp_read(context, instance->selector, out, &room) == 0) break;
      read.append(reinterpret_cast<char*>(out), room);
    }
    EXPECT_EQ(read, *t.expected) << t.code_page;
  }

  // A unit's internal text re-encoded as UTF-16 gives what glibc makes of the same GBK bytes.
  iconv_t wide = iconv_open("UTF-16LE", "GBK");
  ASSERT_NE(wide, reinterpret_cast<iconv_t>(-1));
  std::size_t converted = 0;
  for (std::size_t at = 0; at < gbk_expected.size();) {
    std::size_t end = at;
    while (end < gbk_expected.size() && end - at < 280)
      end += static_cast<unsigned char>(gbk_expected[end]) >= 0x80 ? 2 : 1;
    std::string chunk = gbk_expected.substr(at, end - at);
    std::string oracle(chunk.size() * 2, '\0');
    char* ip = chunk.data();
    char* op = oracle.data();
    std::size_t il = chunk.size(), ol = oracle.size();
    ASSERT_NE(iconv(wide, &ip, &il, &op, &ol), static_cast<std::size_t>(-1));
    oracle.resize(oracle.size() - ol);
    std::uint8_t unit[576];
    std::memcpy(unit, chunk.data(), chunk.size());
    fe_unit_text text{unit, static_cast<std::uint16_t>(chunk.size()), sizeof unit, nullptr, 0};
    fe_cp_select(context, instance->selector, 1200);
    fe_cp_unit_text(context, instance->selector, &text);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(unit), text.length), oracle) << at;
    converted += chunk.size();
    at = end;
  }
  iconv_close(wide);
  EXPECT_EQ(converted, gbk_expected.size());
}

}  // namespace txtfe_road_test
