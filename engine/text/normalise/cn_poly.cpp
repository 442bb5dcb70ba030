// Reading selection after tagging: surname readings and the readings of special words. The
// polyphone rule programs ({c7e90eec-...}) are not in the shipped file and not read yet.
#include <cstring>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"

namespace {

struct reading_pair {
  std::uint16_t character;
  const char* pinyin;
};

const reading_pair cn_surname_readings[55] = {
    {0xb1a1, "bo2"},    {0xb2e9, "zha1"},   {0xb3f0, "qiu2"},   {0xb5a5, "shan4"},  {0xb8c9, "gan1"},
    {0xb8fc, "geng1"},  {0xb9fd, "guo1"},   {0xbbaa, "hua4"},   {0xbcd6, "jia3"},   {0xbee3, "ju1"},
    {0xc1ee, "ling2"},  {0xc4d8, "ni2"},    {0xc4fe, "ning4"},  {0xc6d3, "piao2"},  {0xc7f8, "ou1"},
    {0xc7fa, "qu1"},    {0xc8ce, "ren2"},   {0xceaa, "wei2"},   {0xcfe0, "xiang1"}, {0xd0a4, "xiao1"},
    {0xd1e0, "yan1"},   {0xd3a6, "ying1"},  {0xd4d8, "zai4"},   {0xd5bc, "zhan1"},  {0xd5db, "she2"},
    {0xd5fd, "zheng1"}, {0xe7d1, "miao4"},  {0xf2a1, "xie2"},   {0xf6a4, "zi1"},    {0xd4f8, "zeng1"},
    {0xbde2, "xie4"},   {0xb5d4, "zhai2"},  {0xb0d8, "bai3"},   {0xb6bc, "du1"},    {0xc0d6, "yue4"},
    {0xcaa2, "sheng4"}, {0xcfb4, "xian3"},  {0xb7b1, "po2"},    {0xb9db, "guan4"},  {0xbdb5, "jiang4"},
    {0xc4c7, "na1"},    {0xd2aa, "yao1"},   {0xcebe, "yu4"},    {0xb3a4, "zhang3"}, {0xd4b1, "yun4"},
    {0xd5b3, "nian3"},  {0xd6d6, "chong2"}, {0xc0d5, "le4"},    {0xb5c3, "de2"},    {0xbfa8, "ka3"},
    {0xcdd8, "tuo4"},   {0xbcd0, "jia2"},   {0xb9fe, "ha3"},    {0xb2d8, "zang4"},  {0xd5d9, "shao4"}};

struct special_word {
  const char* text;  // GBK
  std::uint8_t pos;
  const char* pinyin;  // of the first syllable
};
const special_word cn_special_word_readings[2] = {{"\xb3\xaf\xd1\xf4", 10, "chao2"}, {"\xb8\xfc\xd0\xc2", 13, "geng1"}};

std::uint16_t code_of(const char* pinyin) {
  const int n = static_cast<int>(std::strlen(pinyin));
  const std::uint16_t row = pinyin_row(pinyin, n - 1);
  if (row == 0xffff) return 0xffff;
  return static_cast<std::uint16_t>((row + 1) << 4 | (pinyin[n - 1] - '0'));
}

bool fixed(const cn_syllable& y) { return (y.flags & (0x02 | 0x80)) != 0 && (y.flags & 0x200) == 0; }

void give(cn_syllable& y, std::uint16_t code) {
  if (code == 0xffff) return;
  if ((y.flags & 0x200) != 0 && (y.code >> 4) != (code >> 4)) return;  // a user reading keeps its syllable
  y.code = code;
  y.tone = pinyin_tone_byte(code & 0xf);
}

}  // namespace

std::uint16_t cn_surname_reading(std::uint16_t character) {
  for (const reading_pair& p : cn_surname_readings)
    if (p.character == character) return code_of(p.pinyin);
  return 0xffff;
}

std::uint16_t cn_special_word_reading(const char* text, int length, int pos) {
  for (const special_word& w : cn_special_word_readings)
    if (static_cast<int>(std::strlen(w.text)) == length && std::memcmp(w.text, text, static_cast<std::size_t>(length)) == 0 &&
        w.pos == pos)
      return code_of(w.pinyin);
  return 0xffff;
}

void cn_pick_readings(tfe_env* env, cn_models* m, cn_chunk* c, bool surname) {
  if (env->status == 0 || c->syllable_count <= 1) return;
  if (surname && m->mode != 4) {
    cn_syllable& y = c->syllables[1];
    const int at = y.text_offset;
    if (!fixed(y) && at + 1 < c->text_length) {
      const auto ch = static_cast<std::uint16_t>((static_cast<unsigned char>(c->text[at]) << 8) |
                                                 static_cast<unsigned char>(c->text[at + 1]));
      const std::uint16_t code = cn_surname_reading(ch);
      if (code != 0xffff) {
        give(y, code);
        return;
      }
    }
  }
  if (m->mode == 4) return;
  for (int k = 1; k < c->syllable_count;) {
    const int n = c->word_length[k] > 0 ? c->word_length[k] : 1;
    cn_syllable& y = c->syllables[k];
    if (n >= 2 && k + n <= c->syllable_count && (y.kind == 1 || y.kind == 11) && !fixed(y)) {
      const int from = y.text_offset;
      const int to = k + n < c->syllable_count ? c->syllables[k + n].text_offset : c->text_length;
      if (to > from) give(y, cn_special_word_reading(c->text + from, to - from, y.pos));
    }
    k += n;
  }
}
