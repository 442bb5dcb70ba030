/*
 * Splits a run of Chinese characters into lexicon words and gives each character a reading. For
 * each character the lexicon section yields its own block and the listed words of two to four
 * characters that begin with it. Segmentation works out the least cost from the end of the run
 * backward, then walks forward to write words, entries and readings into the phrase. Entry
 * references kept there let later steps fetch tags and grammar letters without a new search.
 * Failed reads and damaged lists set the context status to 0, which callers test after each step.
 */
#include "engine/text/txtfe/cn_lexicon.h"

#include "engine/text/txtfe/cn_pos.h"
#include "engine/text/txtfe/pinyin.h"

namespace txtfe {

const fe_id fe_cn_lexicon_id = {0x1dae236a, 0x73c2, 0x45d3, {0xbb, 0x04, 0xa7, 0x80, 0x11, 0x6b, 0xcd, 0xad}};

namespace {

const char digits[][3] = {"\xc1\xe3", "\xd2\xbb", "\xb6\xfe", "\xc8\xfd", "\xcb\xc4", "\xce\xe5",
                          "\xc1\xf9", "\xc6\xdf", "\xb0\xcb", "\xbe\xc5", "\xc1\xbd"};
const char units[][3] = {"\xca\xae", "\xb0\xd9", "\xc7\xa7", "\xd2\xda", "\xcd\xf2", "\xb5\xe3"};

// A reading code holds the tone in its low four bits and the syllable number above them: 0x16d1
// and 0x16d4 are the same syllable in tones 1 and 4.
struct taiwan_row {
  const char* gbk;
  std::uint16_t code;
};
const taiwan_row taiwan[] = {
    {"\xc6\xf3", 0x0fd4},  // 企 qi4
    {"\xbb\xae", 0x07c4},  // 划 hua4
    {"\xdb\xda", 0x19a4},  // 圳 zun4
    {"\xb5\xcc", 0x1452},  // 堤 ti2
    {"\xc6\xc1", 0x0f92},  // 屏 ping2
    {"\xb8\xda", 0x0601},  // 岗 gang1
    {"\xc7\xb6", 0x0ff1},  // 嵌 qian1
    {"\xb7\xab", 0x0552},  // 帆 fan2
    {"\xb8\xc9", 0x05f1},  // 干 gan1
    {"\xcf\xa2", 0x15a2},  // 息 xi2
    {"\xcf\xa7", 0x15a2},  // 惜 xi2
    {"\xb0\xd8", 0x0142},  // 柏 bo2
    {"\xcf\xab", 0x15a4},  // 汐 xi4
    {"\xd7\xc5", 0x1855},  // 着 zhe5
    {"\xbe\xbf", 0x08c4},  // 究 jiu4
    {"\xd6\xfe", 0x18c2},  // 筑 zhu2
    {"\xcb\xe7", 0x13a1},  // 绥 sui1
    {"\xdc\xba", 0x1052},  // 芎 qiong2
    {"\xd2\xea", 0x16d2},  // 谊 yi2
    {"\xce\xfd", 0x15a2},  // 锡 xi2
    {"\xdb\xfd", 0x0f42},  // 埤 pi2
    {"\xdd\xb7", 0x1601},  // 莘 xin1
    {"\xda\xe9", 0x0f42},  // 陂 pi2
    {"\xc5\x7b", 0x15b2},  // 舺 xia2
    {"\xb4\xa2", 0x0292},  // 储 chu2
    {"\xb7\xbb", 0x0562},  // 坊 fang2
    {"\xdb\xd9", 0x16d1},  // 圪 yi1
    {"\xbf\xa6", 0x0964},  // 喀 ke4
    {"\xdc\xa5", 0x08f2},  // 堀 jue2
    {"\xc0\xb2", 0x0a41},  // 啦 la1
    {"\xe4\xf0", 0x13d4},  // 漯 ta4
    {"\xc6\xd2", 0x0153},  // 埔 bu3
    {"\xc6\xd3", 0x0fc2},  // 朴 pu2
    {"\xc7\xac", 0x05f1},  // 乾 gan1
    {"\xca\xb2", 0x1272},  // 什 she2
    {"\xd1\xc7", 0x1683},  // 亚 ya3
    {"\xd2\xac", 0x16c2},  // 椰 ye2
    {"\xd2\xbb", 0x16d4},  // 一 yi4
    {"\xd6\xd0", 0x18a1},  // 中 zhong1
    {"\xce\xaa", 0x1552},  // 为 wei2
    {"\xc0\xd6", 0x0a94},  // 乐 le4
    {"\xb4\xab", 0x02b2},  // 传 chuan2
    {"\xb7\xd6", 0x0581},  // 分 fen1
    {"\xbb\xaf", 0x07c4},  // 化 hua4
    {"\xc7\xf8", 0x1071},  // 区 qu1
    {"\xbb\xaa", 0x07c2},  // 华 hua2
    {"\xb7\xa2", 0x0541},  // 发 fa1
    {"\xba\xcd", 0x0724},  // 和 han4
    {"\xb5\xd8", 0x0414},  // 地 di4
    {"\xc6\xe6", 0x0fd2},  // 奇 qi2
    {"\xba\xc3", 0x0743},  // 好 hao3
    {"\xd7\xd3", 0x1943},  // 子 zi3
    {"\xc4\xfe", 0x0e12},  // 宁 ning2
    {"\xbd\xab", 0x0861},  // 将 jiang1
    {"\xc9\xd9", 0x1263},  // 少 shao3
    {"\xd3\xa6", 0x16f1},  // 应 ying1
    {"\xb5\xaf", 0x13f2},  // 弹 tan2
    {"\xc7\xbf", 0x1002},  // 强 qiang2
    {"\xb5\xc3", 0x03d2},  // 得 de2
    {"\xc9\xc8", 0x1244},  // 扇 shan4
    {"\xb4\xf2", 0x0383},  // 打 da3
    {"\xbd\xcc", 0x0874},  // 教 jiao4
    {"\xb6\xb7", 0x0493},  // 斗 dou3
    {"\xd0\xfd", 0x1652},  // 旋 xuan2
    {"\xc7\xfa", 0x1073},  // 曲 qu3
    {"\xb8\xfc", 0x0654},  // 更 geng4
    {"\xd4\xf8", 0x17f1},  // 曾 zeng1
    {"\xb3\xaf", 0x0222},  // 朝 chao2
    {"\xba\xe1", 0x0782},  // 横 heng2
    {"\xb3\xce", 0x0252},  // 澄 cheng2
    {"\xca\xa2", 0x12a4},  // 盛 sheng4
    {"\xca\xa1", 0x12a3},  // 省 sheng3
    {"\xca\xaf", 0x12b2},  // 石 shi2
    {"\xd6\xd6", 0x18a3},  // 种 zhong3
    {"\xd0\xd0", 0x1612},  // 行 xing2
    {"\xb9\xdb", 0x06b1},  // 观 guan1
    {"\xbe\xf5", 0x08f2},  // 觉 jue2
    {"\xb5\xf7", 0x1472},  // 调 tiao2
    {"\xd7\xaa", 0x18f3},  // 转 zhuan3
    {"\xd4\xd8", 0x1784},  // 载 zai4
    {"\xb6\xbc", 0x0491},  // 都 dou1
    {"\xd6\xd8", 0x0272},  // 重 chong2
    {"\xb3\xa4", 0x0212},  // 长 chang2
    {"\xc2\xbd", 0x0b84},  // 陆 lu4
    {"\x89\x65", 0x1561},  // 塭 wen1
    {"\x8d\x80", 0x0933},  // 崁 kan3
    {"\x8d\x8b", 0x0a21},  // 崑 kun1
    {"\x8d\x91", 0x0bb2},  // 崙 lun2
    {"\x90\x61", 0x0782},  // 恆 heng2
    {"\x92\xf1", 0x0173},  // 採 cai3
    {"\x95\x4e", 0x12a1},  // 昇 sheng1
    {"\x9c\xaf", 0x0d43},  // 湳 nan3
    {"\xae\x60", 0x1291},  // 甡 shen1
    {"\xc7\x4e", 0x0a83},  // 荖 lao3
    {"\xc7\x57", 0x0494},  // 荳 dou4
};

// Characters whose second byte is 0xFF stand for no GBK character: each becomes the placeholder.
constexpr std::uint8_t placeholder[2] = {0xa1, 0xf5};

// Values are stored low byte first and put together byte by byte, so neither alignment nor the
// machine's byte order matters.
bool rd16(fe_context* context, fe_cn_res* res, std::uint32_t offset, std::uint16_t* out) {
  std::uint8_t b[2];
  if (fe_read_at(res->lexicon, context, offset, b, 2) == 0 || context->status == 0) return false;
  *out = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}
bool rd32(fe_context* context, fe_cn_res* res, std::uint32_t offset, std::uint32_t* out) {
  std::uint8_t b[4];
  if (fe_read_at(res->lexicon, context, offset, b, 4) == 0 || context->status == 0) return false;
  *out = static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

// Covers the 72 by 94 block that the lexicon's index has slots for; other GBK characters have no
// entry.
bool is_hanzi(const std::uint8_t* t) { return t[0] >= 0xb0 && t[0] <= 0xf7 && t[1] >= 0xa1 && t[1] <= 0xfe; }
// The top bit is dropped because the word lists use it to mark where an entry starts: 0xb0a1
// becomes 0x30a1.
std::uint16_t char_key(const std::uint8_t* t) { return static_cast<std::uint16_t>((t[0] << 8 | t[1]) & 0x7fff); }

// The letters of a part-of-speech string (0 when the index lies outside the table).
int pos_letters(fe_context* context, fe_cn_res* res, int index, std::uint8_t* out) {
  std::uint16_t offset = 0;
  // A two-byte field comes before the offsets, which count from the start of the table.
  if (!rd16(context, res, res->pos_table + 2 + 2 * static_cast<std::uint32_t>(index), &offset)) return 0;
  std::uint8_t b[8];
  const std::uint32_t at = res->pos_table + offset;
  const std::uint32_t size = fe_section_size(res->lexicon);
  // Reads at most eight bytes and never past the section, so a string without a closing zero ends
  // there.
  const std::uint32_t n = at >= size ? 0 : (size - at < 8 ? size - at : 8);
  if (n == 0 || fe_read_at(res->lexicon, context, at, b, n) == 0) {
    context->status = 0;
    return 0;
  }
  int length = 0;
  while (length < static_cast<int>(n) && b[length] != 0) out[length] = b[length], ++length;
  return length;
}

// Where the string word of a block or listed word stands, past the escape and penalty words; also
// the string index and the second penalty p. `at` is the word after the info word (and after the
// characters of a listed word).
struct head_info {
  int index;
  std::uint8_t p;
  std::uint32_t penalty_word;  // offset of the first penalty word (valid with 3+ letters)
  std::uint32_t after;         // offset of the word after the escape and penalty words
  int letters;
};
bool read_head(fe_context* context, fe_cn_res* res, std::uint16_t info, std::uint32_t at, head_info* h) {
  // Bits 8 to 11 hold the string index. The value 15 means that another word follows: 0x0203 there
  // gives index 3 + 15 = 18 and penalty 0x0203 >> 7 = 4.
  h->index = (info >> 8) & 0xf;
  h->p = static_cast<std::uint8_t>(info >> 8);
  if (h->index == 15) {
    std::uint16_t ext = 0;
    if (!rd16(context, res, at, &ext)) return false;
    h->index = (ext & 0xff) + 15;
    h->p = static_cast<std::uint8_t>(ext >> 7);
    at += 2;
  }
  std::uint8_t letters[8];
  h->letters = pos_letters(context, res, h->index, letters);
  if (context->status == 0) return false;
  h->penalty_word = at;
  // Strings of one or two letters have no penalty words. Three or four letters take one word and
  // five or six take two, and these must be skipped to reach what follows.
  if (h->letters >= 3) at += 2 * static_cast<std::uint32_t>((h->letters - 1) / 2);
  h->after = at;
  return true;
}

int second_length(fe_context* context, fe_cn_res* res, int index) {
  char s[9];
  return fe_cn_second_string(res, index, context, s);
}

// Compares the characters of a listed word with the text's (1: the entry is lower, -1 higher).
int compare_entry(fe_context* context, fe_cn_res* res, std::uint32_t at, const std::uint8_t* text, int length) {
  // Starts at the second character: the first is implied by the block that holds the list, and its
  // place in the entry is taken by the info word.
  for (int c = 1; c < length; ++c) {
    std::uint16_t w = 0;
    if (!rd16(context, res, at + 2 * static_cast<std::uint32_t>(c), &w)) return 0;
    const std::uint16_t key = char_key(text + 2 * c);
    if (w != key) return w < key ? 1 : -1;
  }
  return 0;
}

// Bisection over a list of `size` words from `start`; entry starts carry the top bit. Answers the
// offset of the matching entry or 0.
std::uint32_t search_list(fe_context* context, fe_cn_res* res, std::uint32_t start, std::uint32_t size,
                          const std::uint8_t* text, int length) {
  // The bounds count words, not entries, since entries differ in length.
  std::uint32_t lo = 0, hi = size;
  // Ends the search even when damaged data keeps the bounds from closing.
  int budget = 64;
  while (lo < hi && budget-- > 0) {
    std::uint32_t s = lo + (hi - lo) / 2;
    std::uint16_t w = 0;
    // The middle can fall inside an entry, so step back to the word with the top bit that begins
    // it.
    for (;;) {
      if (!rd16(context, res, start + 2 * s, &w)) return 0;
      if ((w & 0x8000) != 0 || s == lo) break;
      --s;
    }
    if ((w & 0x8000) == 0) {  // no entry starts where the list does: damaged
      context->status = 0;
      return 0;
    }
    // The info word and the characters of the entry must lie within the current bounds.
    if (s + static_cast<std::uint32_t>(length) > hi) {
      context->status = 0;
      return 0;
    }
    const int c = compare_entry(context, res, start + 2 * s, text, length);
    if (context->status == 0) return 0;
    if (c == 0) return start + 2 * s;
    if (c < 0) {
      hi = s;
    } else {
      // Moves to the start of the next entry; if there is none, the lower bound meets the upper
      // one and the search ends.
      std::uint32_t n = s + 1;
      for (; n < hi; ++n) {
        if (!rd16(context, res, start + 2 * n, &w)) return 0;
        if ((w & 0x8000) != 0) break;
      }
      lo = n;
    }
  }
  return 0;
}

// The fields of a found listed word of `length` characters at `at`.
void read_word(fe_context* context, fe_cn_res* res, std::uint32_t at, int length, fe_cn_match* out) {
  std::uint16_t info = 0;
  if (!rd16(context, res, at, &info)) return;
  head_info h{};
  if (!read_head(context, res, info, at + 2 * static_cast<std::uint32_t>(length), &h)) return;
  std::uint32_t p = h.after;
  std::uint8_t* tones = length == 2 ? out->tones2 : length == 3 ? out->tones3 : out->tones4;
  // Bit 13 says that a word with three bits for each character follows: 0x0011 gives 1, 2 and then
  // 0. Without it the values stay 0 from the clearing in fe_cn_lookup, which selects each
  // character's first reading.
  if (length >= 3 && (info & 0x2000) != 0) {
    std::uint16_t t = 0;
    if (!rd16(context, res, p, &t)) return;
    for (int c = 0; c < length; ++c) tones[c] = static_cast<std::uint8_t>((t >> (3 * c)) & 7);
    p += 2;
  }
  // Words of two characters keep these values in the upper half of the string word instead.
  if (length == 2) {
    std::uint16_t sw = 0;
    if (!rd16(context, res, p, &sw)) return;
    tones[0] = static_cast<std::uint8_t>((sw >> 8) & 7);
    tones[1] = static_cast<std::uint8_t>((sw >> 11) & 7);
  }
  const int j = length - 1;
  out->entry[j] = fe_cn_entry_ref(length, at);
  out->cost[j] = static_cast<std::uint8_t>(info & 0xff);
  // Puts the length in the low four bits and info bits 12 to 14 above it. A word of four
  // characters with bits 12 and 13 set would give 0x34 and is stored as 0x44.
  std::uint8_t kind = static_cast<std::uint8_t>(length | ((info >> 8) & 0x70));
  if (length == 4 && kind == 0x34) kind = 0x44;
  out->kind[j] = kind;
}

}  // namespace

bool fe_cn_is_char(const std::uint8_t* gbk, const char* two) {
  // The casts matter where char is signed: bytes from 0x80 up would otherwise compare as negative
  // numbers and never match.
  return gbk[0] == static_cast<std::uint8_t>(two[0]) && gbk[1] == static_cast<std::uint8_t>(two[1]);
}
bool fe_cn_is_digit(const std::uint8_t* gbk) {
  for (const auto& d : digits)
    if (fe_cn_is_char(gbk, d)) return true;
  return false;
}
bool fe_cn_is_unit(const std::uint8_t* gbk) {
  for (const auto& u : units)
    if (fe_cn_is_char(gbk, u)) return true;
  return false;
}

// Answers 0 for a character outside the table; no row uses that code.
std::uint16_t fe_cn_taiwan_reading(const std::uint8_t* gbk) {
  for (const auto& row : taiwan)
    if (fe_cn_is_char(gbk, row.gbk)) return row.code;
  return 0;
}

void fe_cn_set_reading(fe_cn_phrase* phrase, int s, std::uint16_t code) {
  fe_pinyin_decode(&phrase->a.syll[s], code, &phrase->a.initial[s], &phrase->a.final_[s]);
}

bool fe_cn_lex_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res) {
  std::uint8_t h[8];
  res->lexicon = fe_cn_open_section(context, streams, &fe_cn_lexicon_id, h, 8);
  if (res->lexicon == nullptr) return false;
  // Both table positions are offsets from the start of the section. The character index follows
  // directly, at byte 8.
  res->pos_table = static_cast<std::uint32_t>(h[0] | h[1] << 8 | h[2] << 16) | static_cast<std::uint32_t>(h[3]) << 24;
  res->second_table = static_cast<std::uint32_t>(h[4] | h[5] << 8 | h[6] << 16) | static_cast<std::uint32_t>(h[7]) << 24;
  return true;
}

// The output needs room for eight codes.
int fe_cn_pos_string(fe_cn_res* res, int index, fe_context* context, std::uint8_t* out) {
  std::uint8_t letters[8];
  if (res->lexicon == nullptr) return 0;
  const int n = pos_letters(context, res, index, letters);
  for (int i = 0; i < n; ++i) out[i] = fe_cn_pos_code(letters[i]);
  return n;
}

int fe_cn_second_string(fe_cn_res* res, int index, fe_context* context, char* out) {
  // Index 0 means no string, so the table's first slot is never read.
  if (res->lexicon == nullptr || index == 0) return 0;
  std::uint16_t offset = 0;
  if (!rd16(context, res, res->second_table + 2 * static_cast<std::uint32_t>(index), &offset)) return 0;
  const std::uint32_t at = res->second_table + offset;
  const std::uint32_t size = fe_section_size(res->lexicon);
  // Up to nine letters are returned without a closing zero; callers must use the length.
  const std::uint32_t n = at >= size ? 0 : (size - at < 9 ? size - at : 9);
  std::uint8_t b[9];
  if (n == 0 || fe_read_at(res->lexicon, context, at, b, n) == 0) {
    context->status = 0;
    return 0;
  }
  int length = 0;
  while (length < static_cast<int>(n) && b[length] != 0) out[length] = static_cast<char>(b[length]), ++length;
  return length;
}

// Finds the character's own data and the longest-standing form of each word length up to
// max_length that matches the text. Slots that stay 0 in `entry` mean no word of that length, so a
// plain miss is not a failure.
void fe_cn_lookup(fe_cn_res* res, fe_context* context, const std::uint8_t* text, int max_length, fe_cn_match* out) {
  fe_memzero(sizeof(fe_cn_match), out);
  if (res->lexicon == nullptr || context->status == 0 || !is_hanzi(text)) return;
  // The index runs through the 72 first bytes for each second byte: b0 a1 is at offset 8, b1 a1 at
  // 12 and b0 a2 at 8 + 4 * 72 = 296.
  const std::uint32_t index = 8 + 4 * static_cast<std::uint32_t>((text[1] - 0xa1) * 72 + (text[0] - 0xb0));
  std::uint32_t w = 0;
  if (!rd32(context, res, index, &w) || w == 0) return;
  // With the top bit set the slot is the whole entry: one reading and no listed words. `data`
  // points back at the slot, so the reading code is taken from its low half.
  if ((w & 0x80000000u) != 0) {
    out->entry[0] = (w >> 1) & 0x3fffffffu;
    out->cost[0] = 1;
    out->kind[0] = 1;
    out->k = 1;
    out->data = index;
    return;
  }
  std::uint16_t info = 0;
  if (!rd16(context, res, w, &info)) return;
  head_info h{};
  if (!read_head(context, res, info, w + 2, &h)) return;
  std::uint32_t p = h.after;
  std::uint16_t sw = 0;
  if (!rd16(context, res, p, &sw)) return;
  p += 2;
  const int second = sw & 0xff;
  // Two letter scores share a word, so the string's length must be known to step over them. An odd
  // count rounds up.
  if (second != 0) {
    const int n = second_length(context, res, second);
    if (context->status == 0) return;
    p += 2 * static_cast<std::uint32_t>((n + 1) / 2);
  }
  const std::uint32_t s = (sw >> 8) & 0x3f;
  std::uint32_t sizes[3] = {0, 0, 0};
  // The top two bits choose how the list sizes, counted in words, are stored. In form 1, 0x4500
  // followed by 0x0208 gives 8 words for the two-character list, 5 for the three-character list
  // and 2 for the four-character list. Form 0 has only a two-character list of up to 63 words.
  switch (sw >> 14) {
    case 0:
      sizes[0] = s;
      break;
    case 1: {
      std::uint16_t a = 0;
      if (!rd16(context, res, p, &a)) return;
      p += 2;
      sizes[0] = a & 0xff;
      sizes[1] = s;
      sizes[2] = a >> 8;
      break;
    }
    case 2: {
      std::uint16_t a = 0, b = 0;
      if (!rd16(context, res, p, &a) || !rd16(context, res, p + 2, &b)) return;
      p += 4;
      sizes[0] = a & 0xfff;
      sizes[1] = s | static_cast<std::uint32_t>(a >> 12) << 4 | static_cast<std::uint32_t>(b >> 12) << 8;
      sizes[2] = b & 0xfff;
      break;
    }
    default:
      break;
  }
  out->entry[0] = fe_cn_entry_ref(1, w);
  out->cost[0] = static_cast<std::uint8_t>(info & 0xff);
  out->kind[0] = 1;
  // k is the number of readings, and their codes start at `data`. `own` picks the reading for the
  // character standing alone.
  out->k = static_cast<std::uint8_t>((info >> 12) & 7);
  out->own = static_cast<std::uint8_t>(info >> 15);
  out->data = p;
  p += 2 * out->k;
  const std::uint32_t size = fe_section_size(res->lexicon);
  for (int j = 2; j <= 4; ++j) {
    const std::uint32_t n = sizes[j - 2];
    // Checked before any search. The product is taken in 64 bits and the subtraction comes after
    // the position test, so neither can wrap.
    if (n != 0 && (p > size || 2ull * n > size - p)) {
      context->status = 0;
      return;
    }
    if (j <= max_length && n != 0) {
      // The lists hold only characters of the indexed block, so a text with any other character
      // needs no search.
      bool hanzi = true;
      for (int c = 1; c < j && hanzi; ++c) hanzi = is_hanzi(text + 2 * c);
      if (hanzi) {
        const std::uint32_t at = search_list(context, res, p, n, text, j);
        if (context->status == 0) return;
        if (at != 0) read_word(context, res, at, j, out);
        if (context->status == 0) return;
      }
    }
    // Moves past the list even when it was not searched, because the next one starts behind it.
    p += 2 * n;
  }
}

std::uint16_t fe_cn_entry_word(fe_context* context, fe_cn_res* res, std::uint32_t entry) {
  std::uint16_t w = 0;
  if (res->lexicon == nullptr || entry == 0) return 0;
  // A reference holds the word length in its top byte and half the section offset below it.
  rd16(context, res, (entry & 0xffffff) * 2, &w);
  return w;
}

void fe_cn_entry_pos(std::uint32_t entry, fe_cn_candidates* out, fe_context* context, fe_cn_res* res) {
  fe_memzero(sizeof(fe_cn_candidates), out);
  // The answer starts as one candidate with tag 6 and keeps it when there is no entry or a read
  // fails early, so callers find at least one tag.
  out->count = 1;
  out->tags[0] = 6;
  if (res->lexicon == nullptr || entry == 0) return;
  const int length = static_cast<int>(entry >> 24);
  const std::uint32_t at = (entry & 0xffffff) * 2;
  std::uint16_t info = 0;
  if (!rd16(context, res, at, &info)) return;
  head_info h{};
  if (!read_head(context, res, info, at + 2 * static_cast<std::uint32_t>(length < 1 ? 1 : length), &h)) return;
  std::uint8_t tags[8];
  const int n = fe_cn_pos_string(res, h.index, context, tags);
  if (context->status == 0 || n == 0) return;
  out->count = static_cast<std::uint8_t>(n);
  for (int i = 0; i < n; ++i) out->tags[i] = tags[i];
  std::uint16_t more = 0;
  // The third and fourth penalties sit in one extra word, present from three letters on.
  if (n == 3 || n == 4)
    if (!rd16(context, res, h.penalty_word, &more)) return;
  const bool mode4 = res->mode == 4;
  // Both modes split the same word differently. 0x0285 gives a = 5 and b = 2 in mode 4, but a = 10
  // and b = 5 in the others, where the low part is stored halved.
  const std::uint8_t a = mode4 ? static_cast<std::uint8_t>(more & 0x7f) : static_cast<std::uint8_t>(2 * (more & 0x7f));
  const std::uint8_t b = mode4 ? static_cast<std::uint8_t>((more >> 8) & 0x7f) : static_cast<std::uint8_t>((more >> 7) & 0xff);
  const std::uint8_t first = mode4 ? 0x80 : 0;
  // Outside mode 4, three tags have a penalty each. With two or four tags the first takes a fixed
  // value and the stored ones begin at the second. More than four tags keep penalties of 0.
  switch (n) {
    case 1:
      out->penalties[0] = h.index < 15 ? 1 : 0;
      break;
    case 2:
      out->penalties[0] = first;
      out->penalties[1] = h.p;
      break;
    case 3:
      out->penalties[0] = mode4 ? first : h.p;
      out->penalties[1] = mode4 ? h.p : a;
      out->penalties[2] = mode4 ? a : b;
      break;
    case 4:
      out->penalties[0] = first;
      out->penalties[1] = h.p;
      out->penalties[2] = a;
      out->penalties[3] = b;
      break;
    default:
      break;
  }
}

void fe_cn_entry_info(fe_context* context, fe_cn_res* res, std::uint32_t entry, fe_cn_letters* out) {
  fe_memzero(sizeof(fe_cn_letters), out);
  if (res->lexicon == nullptr || entry == 0) return;
  const int length = static_cast<int>(entry >> 24);
  const std::uint32_t at = (entry & 0xffffff) * 2;
  std::uint16_t info = 0;
  if (!rd16(context, res, at, &info)) return;
  // Bit 12 tells whether a listed word has grammar letters; for single characters it is part of
  // the reading count and is not tested.
  if (length >= 2 && (info & 0x1000) == 0) return;
  head_info h{};
  if (!read_head(context, res, info, at + 2 * static_cast<std::uint32_t>(length < 1 ? 1 : length), &h)) return;
  std::uint32_t p = h.after;
  // Steps over the word with the reading choices, just as read_word does.
  if (length >= 3 && (info & 0x2000) != 0) p += 2;
  std::uint16_t sw = 0;
  if (!rd16(context, res, p, &sw)) return;
  p += 2;
  const int n = fe_cn_second_string(res, sw & 0xff, context, out->letters);
  if (context->status == 0 || n == 0) return;
  out->count = static_cast<std::uint8_t>(n);
  int next = 0;
  // From three characters on, the first score is in the string word itself and the pairs begin
  // with the second letter.
  if (length >= 3) {
    out->scores[0] = static_cast<std::uint8_t>((sw >> 7) & 0xff);
    next = 1;
  }
  for (int i = next; i < n; i += 2) {
    std::uint16_t w = 0;
    if (!rd16(context, res, p, &w)) return;
    p += 2;
    // Each word holds two scores, the first one halved: 0x5959 gives 178 and 178, which the
    // grammar counts as neutral.
    out->scores[i] = static_cast<std::uint8_t>(2 * (w & 0x7f));
    if (i + 1 < n) out->scores[i + 1] = static_cast<std::uint8_t>((w >> 7) & 0xff);
  }
}

// Needs run_start to mark the first byte of a run made of two-byte characters. Works in stages
// that depend on each other: the syllables are set up, the costs are summed backward, words and
// readings are written forward, and only then are text bytes replaced.
void fe_cn_segment(fe_context* context, fe_cn_phrase* phrase, fe_cn_res* res) {
  if (context->status == 0) return;
  fe_cn_text& t = phrase->t;
  fe_cn_analysis& a = phrase->a;
  const int start = t.run_start;
  int n = (t.length - start) / 2;
  const int first = a.count;
  if (n <= 0) return;
  // Characters beyond the phrase's capacity get no syllable.
  if (first + n > fe_cn_max_syllables) n = fe_cn_max_syllables - first;
  // 1. The syllables.
  for (int i = 0; i < n; ++i) {
    const int s = first + i;
    // A reading fixed before the run was analysed (a pinyin annotation) keeps its tone.
    const std::uint8_t fixed_tone = a.syll[s].tone;
    fe_memzero(sizeof(fe_cn_syll), &a.syll[s]);
    if ((a.flags[s] & fe_cn_fixed) != 0) a.syll[s].tone = fixed_tone;
    a.syll[s].kind = 1;
    a.syll[s].text_offset = static_cast<std::uint8_t>(start + 2 * i);
    // Each Chinese syllable takes two places in the phone output, which out_length reserves for
    // the whole run below.
    a.syll[s].out_pos = static_cast<std::uint16_t>(a.out_length + 2 * i);
    a.entry[s] = 0;
    a.word_kind[s] = 0;
    a.word_cost[s] = 0;
    a.byte_syllable[start + 2 * i] = static_cast<std::uint8_t>(s);
    a.byte_syllable[start + 2 * i + 1] = static_cast<std::uint8_t>(s);
  }
  a.out_length = static_cast<std::uint16_t>(a.out_length + 2 * n);
  a.count = static_cast<std::uint8_t>(first + n);
  // 2. Least cost from the last character to the first.
  struct cell {
    // The least cost from this character to the end of the run. One extra cell behind the last
    // character stays 0 and closes the sum.
    std::uint32_t best;
    std::uint32_t entry;
    std::uint32_t data;  // the character's own data position
    std::uint8_t length, kind, cost, k, own, has;
    std::uint8_t tones[4];
  };
  const std::size_t bytes = fe_round8(sizeof(cell) * static_cast<std::size_t>(n + 1));
  auto* dp = static_cast<cell*>(fe_alloc_low(bytes, context->heap));
  if (dp == nullptr) {
    context->status = 0;
    return;
  }
  fe_memzero(bytes, dp);
  std::uint8_t* text = t.text + start;
  // Going backward means that the cost behind each possible word is final before it is used.
  for (int f = n - 1; f >= 0 && context->status != 0; --f) {
    cell& c = dp[f];
    const std::uint8_t* ch = text + 2 * f;
    int max_length = n - f < 4 ? n - f : 4;
    // Keeps a unit inside a number apart from the digit that follows: in 二百三十 the 百 has a digit
    // before it and a digit and a unit after it, so it may only stand alone.
    if (f > 0 && n - f >= 3 && fe_cn_is_unit(ch) && fe_cn_is_digit(ch + 2) &&
        (fe_cn_is_digit(ch - 2) || fe_cn_is_unit(ch - 2)) && fe_cn_is_unit(ch + 4))
      max_length = 1;
    const int s = first + f;
    if (ch[0] >= 0x81 && ch[1] < 0x80) {
      // A character that carries its own pinyin.
      c.length = 1;
      // The same fixed cost as for any other character without a lexicon entry.
      c.best = 110 + dp[f + 1].best;
      a.syll[s].pos = 110;
      if ((a.flags[s] & fe_cn_fixed) == 0 && res->mode == 1) {
        // The two bytes form one number with the tone in its low four bits: 82 35 gives 128 + 53 =
        // 181, which is syllable 11 in tone 5. A reading fixed earlier wins.
        const std::uint16_t number = static_cast<std::uint16_t>((((ch[0] - 0x81) * 128 + ch[1]) / 16) & 0x7ff);
        fe_cn_set_reading(phrase, s, static_cast<std::uint16_t>(number << 4 | (ch[1] & 0xf)));
        a.flags[s] |= fe_cn_own_pinyin;
      }
      continue;
    }
    if (ch[0] < 0xb0) {
      c.length = 1;
      c.best = 110 + dp[f + 1].best;
      a.syll[s].pos = 110;
      continue;
    }
    fe_cn_match m;
    fe_cn_lookup(res, context, ch, max_length, &m);
    if (context->status == 0) break;
    // Kept even if a longer word covers this character, because the reading is always looked up in
    // the character's own data.
    c.data = m.data;
    c.k = m.k;
    c.own = m.own;
    c.length = 1;
    c.best = 110 + dp[f + 1].best;
    bool any = false;
    // Goes from long to short and replaces only on a lower cost, so the longer word wins a tie.
    // The first entry found replaces the fallback whatever it costs.
    for (int j = max_length; j >= 1; --j) {
      if (m.entry[j - 1] == 0) continue;
      // The 142 charged for each word favours fewer words, and longer ones get 32 off. Two single
      // characters of cost 20 come to 324, while one two-character word of cost 100 comes to 210.
      const std::uint32_t cost = m.cost[j - 1] + 142u - (j > 1 ? 32u : 0u) + dp[f + j].best;
      if (!any || cost < c.best) {
        any = true;
        c.best = cost;
        c.length = static_cast<std::uint8_t>(j);
        c.kind = m.kind[j - 1];
        c.cost = m.cost[j - 1];
        c.entry = m.entry[j - 1];
        // These are not tones but positions in each character's list of readings.
        const std::uint8_t* tones = j == 1 ? &m.own : j == 2 ? m.tones2 : j == 3 ? m.tones3 : m.tones4;
        for (int q = 0; q < j; ++q) c.tones[q] = tones[q];
      }
    }
    c.has = any ? 1 : 0;
  }
  // 3. Words from the first character forward; 4. readings.
  for (int f = 0; f < n && context->status != 0;) {
    const cell& c = dp[f];
    int length = c.length == 0 ? 1 : c.length;
    if (f + length > n) length = n - f;
    const int s = first + f;
    for (int q = 0; q < length; ++q) {
      // Until the grammar or the user's prosody changes it, each lexicon word is also a prosodic
      // word.
      a.word[s + q] = static_cast<std::int8_t>(q == 0 ? length : -q);
      a.pword[s + q] = a.word[s + q];
    }
    if (c.has != 0) {
      a.word_kind[s] = c.kind;
      a.word_cost[s] = c.cost;
      a.entry[s] = c.entry;
    }
    for (int q = 0; q < length; ++q) {
      const int sq = s + q;
      // Readings given by the user or carried by the character itself are not overwritten.
      if ((a.flags[sq] & (fe_cn_fixed | fe_cn_own_pinyin)) != 0) continue;
      const cell& own = dp[f + q];
      // Without an entry or a reading the syllable is left empty, with initial, final and tone all
      // 0.
      if (c.has == 0 || own.k == 0) {
        a.syll[sq].tone = 0;
        a.initial[sq] = 0;
        a.final_[sq] = 0;
        continue;
      }
      int field = c.tones[q];
      if (field >= own.k) field = 0;  // a reading the character does not have
      std::uint16_t code = 0;
      if (!rd16(context, res, own.data + 2 * static_cast<std::uint32_t>(field), &code)) break;
      if (res->mode != 4) fe_cn_set_reading(phrase, sq, code);
    }
    f += length;
  }
  fe_free_low(context->heap, bytes);
  if (context->status == 0) return;
  // 5. Prosody given by the user: the run is one prosodic word.
  if (context->prosody != 0)
    for (int i = 0; i < n; ++i) a.pword[first + i] = static_cast<std::int8_t>(i == 0 ? n : -i);
  for (int i = 0; i < n; ++i) {
    const int s = first + i;
    std::uint8_t* ch = text + 2 * i;
    // 6. Own-pinyin characters leave a placeholder; 7. characters without a GBK form.
    if ((a.flags[s] & fe_cn_own_pinyin) != 0) {
      // The bytes may change only now, since they carried the pinyin that was decoded above.
      ch[0] = placeholder[0];
      ch[1] = placeholder[1];
    } else if (ch[1] == 0xff) {
      ch[0] = placeholder[0];
      ch[1] = placeholder[1];
    }
    // Runs after the lexicon's readings so that it can replace them. The fixed flag then keeps the
    // grammar's surname rule from changing the reading again.
    if (res->taiwan != 0 && (a.flags[s] & (fe_cn_fixed | fe_cn_own_pinyin)) == 0) {
      const std::uint16_t code = fe_cn_taiwan_reading(ch);
      if (code != 0) {
        fe_cn_set_reading(phrase, s, code);
        a.flags[s] |= fe_cn_fixed;
      }
    }
    // 8.
    a.boundary[s] = 2;
  }
}

}  // namespace txtfe
