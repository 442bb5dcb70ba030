/*
 * Decides readings by adding up scores and writes the winners back into the phrase. In mode 1 a
 * phrase flagged as a name takes the reading of its first character from a fixed table, and no
 * rules run. Otherwise the phrase is cut into words, the hanzi words of one or two characters are
 * looked up as keys, and the rules that hold add to the scores from which reading and tag are
 * chosen. Words go left to right, so a tag changed for one word is what the rules of later words
 * see. Damaged rule data drops the status word and ends the run.
 */
#include "engine/text/txtfe/cn_poly.h"

#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_pos.h"
#include "engine/text/txtfe/pinyin.h"

namespace txtfe {

const fe_id fe_cn_poly_id = {0xc7e90eec, 0x5500, 0x45ed, {0x8d, 0xf5, 0x18, 0x6c, 0x33, 0x18, 0x39, 0x03}};

namespace {

struct surname_row {
  const char* gbk;
  std::uint16_t code;
};
const surname_row surnames[] = {
    {"\xb1\xa1", 0x0413},  // 薄 bo2
    {"\xb2\xe9", 0x037d},  // 查 zha1
    {"\xb3\xf0", 0x0503},  // 仇 qiu2
    {"\xb5\xa5", 0x0921},  // 单 shan4
    {"\xb8\xc9", 0x025d},  // 干 gan1
    {"\xb8\xfc", 0x0263},  // 更 geng1
    {"\xb9\xfd", 0x026d},  // 过 guo1
    {"\xbb\xaa", 0x087a},  // 华 hua4
    {"\xbc\xd6", 0x0682},  // 贾 jia3
    {"\xbe\xe3", 0x028b},  // 俱 ju1
    {"\xc1\xee", 0x04b1},  // 令 ling2
    {"\xc4\xd8", 0x04d8},  // 呢 ni2
    {"\xc4\xfe", 0x08de},  // 宁 ning4
    {"\xc6\xd3", 0x04f3},  // 朴 piao2
    {"\xc7\xf8", 0x02e8},  // 区 ou1
    {"\xc7\xfa", 0x0304},  // 曲 qu1
    {"\xc8\xce", 0x050c},  // 任 ren2
    {"\xce\xaa", 0x0952},  // 为 wei4
    {"\xcf\xe0", 0x035a},  // 相 xiang1
    {"\xd0\xa4", 0x035b},  // 肖 xiao1
    {"\xd1\xe0", 0x0366},  // 燕 yan1
    {"\xd3\xa6", 0x036c},  // 应 ying1
    {"\xd4\xd8", 0x0975},  // 载 zai4
    {"\xd5\xbc", 0x037f},  // 占 zhan1
    {"\xd5\xdb", 0x0524},  // 折 she2
    {"\xd5\xfd", 0x0385},  // 正 zheng1
    {"\xe7\xd1", 0x08c7},  // 缪 miao4
    {"\xf2\xa1", 0x055c},  // 颉 xie2
    {"\xf6\xa4", 0x0391},  // 訾 zi1
    {"\xd4\xf8", 0x037c},  // 曾 zeng1
    {"\xbd\xe2", 0x095c},  // 解 xie4
    {"\xb5\xd4", 0x057e},  // 翟 zhai2
    {"\xb0\xd8", 0x0606},  // 柏 bai3
    {"\xb6\xbc", 0x0249},  // 都 du1
    {"\xc0\xd6", 0x0972},  // 乐 yue4
    {"\xca\xa2", 0x0927},  // 盛 sheng4
    {"\xcf\xb4", 0x0759},  // 洗 xian3
    {"\xb7\xb1", 0x04f7},  // 繁 po2
    {"\xb9\xdb", 0x0869},  // 观 guan4
    {"\xbd\xb5", 0x0884},  // 降 jiang4
    {"\xc4\xc7", 0x02cf},  // 那 na1
    {"\xd2\xaa", 0x0368},  // 要 yao1
    {"\xce\xbe", 0x0970},  // 尉 yu4
    {"\xb3\xa4", 0x0780},  // 长 zhang3
    {"\xd4\xb1", 0x0973},  // 员 yun4
    {"\xd5\xb3", 0x06d9},  // 粘 nian3
    {"\xd6\xd6", 0x0426},  // 种 chong2
    {"\xc0\xd5", 0x08a7},  // 勒 le4
    {"\xb5\xc3", 0x043c},  // 得 de2
    {"\xbf\xa8", 0x068f},  // 卡 ka3
    {"\xcd\xd8", 0x094d},  // 拓 tuo4
    {"\xbc\xd0", 0x0482},  // 夹 jia2
};

constexpr int max_words = fe_cn_max_syllables;
constexpr std::uint32_t max_rule_bytes = 255;

// The word list is built once per phrase; key data, mode and scores belong to the current word.
// The arrays first and second are indexed by candidate number, pos by the place in the section's
// list of tag letters.
struct rule_state {
  fe_cn_res* res;
  fe_cn_phrase* phrase;
  int words;
  std::uint8_t starts[max_words];  // first syllable of every word
  std::uint8_t lengths[max_words];
  int current;
  std::uint32_t data_start, data_end;  // the current key's data
  int mode;                            // 0 the word's own key, 1 its first character, 2 its second
  std::int32_t first[6];
  std::int32_t second[6];
  std::int32_t pos[16];
};

bool rd(fe_context* c, fe_cn_res* res, std::uint32_t at, void* out, std::uint32_t n) {
  return fe_read_at(res->poly, c, at, out, n) != 0 && c->status != 0;
}
bool rd8(fe_context* c, fe_cn_res* res, std::uint32_t at, std::uint8_t* v) { return rd(c, res, at, v, 1); }
bool rd16(fe_context* c, fe_cn_res* res, std::uint32_t at, std::uint16_t* v) {
  std::uint8_t b[2];
  if (!rd(c, res, at, b, 2)) return false;
  *v = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}

const std::uint8_t* word_text(const rule_state* st, int w) {
  return st->phrase->t.text + st->phrase->a.syll[st->starts[w]].text_offset;
}

// The key index by bisection, -1 when absent.
int poly_search(fe_context* c, fe_cn_res* res, std::uint32_t table, int count, const std::uint8_t* key, int bytes) {
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    std::uint8_t k[4];
    if (!rd(c, res, table + static_cast<std::uint32_t>(mid * bytes), k, static_cast<std::uint32_t>(bytes))) return -1;
    const int cmp = fe_memcmp(k, static_cast<std::size_t>(bytes), key);
    if (cmp == 0) return mid;
    if (cmp == 1) lo = mid + 1;  // the table's key is lower
    else hi = mid;
  }
  return -1;
}

bool poly_find(const std::uint8_t* key, fe_context* c, int length, rule_state* st) {
  fe_cn_res* res = st->res;
  const int count = length == 1 ? res->poly_keys1 : res->poly_keys2;
  const std::uint32_t keys = length == 1 ? res->poly_key_table1 : res->poly_key_table2;
  const std::uint32_t index = length == 1 ? res->poly_index_table1 : res->poly_index_table2;
  const int i = poly_search(c, res, keys, count, key, 2 * length);
  if (i < 0) return false;
  std::uint16_t a = 0, b = 0;
  // The end of key i is the start of key i + 1, so the index table needs one entry more than there
  // are keys.
  if (!rd16(c, res, index + 2u * static_cast<std::uint32_t>(i), &a) || !rd16(c, res, index + 2u * static_cast<std::uint32_t>(i) + 2, &b))
    return false;
  // Key data holds at least its count byte, so an empty or reversed range is damage, as is one
  // that passes the end of the section.
  if (b <= a || b > fe_section_size(res->poly)) {
    c->status = 0;
    return false;
  }
  st->data_start = a;
  st->data_end = b;
  return true;
}

// One condition at `at` (within the rule ending at `end`); answers its length (0: damaged) and
// whether it holds, with the word where it matched.
std::uint32_t poly_cond(fe_context* c, rule_state* st, std::uint32_t at, std::uint32_t end, int base, bool* holds,
                        int* matched) {
  fe_cn_res* res = st->res;
  std::uint8_t head[3];
  if (at + 3 > end || !rd(c, res, at, head, 3)) return 0;
  const int op = head[0];
  const int d = static_cast<std::int8_t>(head[1]);
  const int w = static_cast<std::int8_t>(head[2]);
  // With the current word 4 and the first condition matched at word 6, d = -1 starts at word 3 and
  // d = 51 at word 7. For a first condition the base is the current word itself.
  const int start = d < 50 ? st->current + d : base + (d - 50);
  int lo = w < 0 ? start + w : start;
  int hi = w < 0 ? start : start + w;
  // For word 0, d = -1 with w = 0 gives the window -1 to -1, which is empty, so opcode 0 holds:
  // this is how a rule can ask for the start of the phrase.
  const bool empty = hi < 0 || lo > st->words - 1;
  if (lo < 0) lo = 0;
  if (hi > st->words - 1) hi = st->words - 1;
  std::uint32_t p = at + 3;
  std::uint8_t operands[max_rule_bytes];
  std::uint32_t n = 0;
  // Operands are read even for an empty window, because the answered length must cover them for
  // the caller to find what follows.
  if (op >= 2 && op <= 7) {
    std::uint8_t count = 0;
    if (!rd8(c, res, p, &count)) return 0;
    ++p;
    n = count;
    if (p + n > end || (n != 0 && !rd(c, res, p, operands, n))) return 0;
    p += n;
  } else if (op > 7) {
    return 0;
  }
  *matched = st->current;
  bool found = false;
  if (op == 0 || op == 1) {
    *holds = op == 0 ? empty : !empty;
    return p - at;
  }
  // The first hit ends the search, so a second condition counts from the leftmost match. An empty
  // window finds nothing, which makes the negative opcodes hold.
  for (int word = lo; !empty && word <= hi && !found; ++word) {
    const fe_cn_analysis& a = st->phrase->a;
    const std::uint8_t* text = word_text(st, word);
    const int bytes = 2 * st->lengths[word];
    if (op == 2 || op == 3) {
      const std::uint8_t letter = fe_cn_pos_letter(a.syll[st->starts[word]].pos);
      for (std::uint32_t i = 0; i < n && !found; ++i) found = operands[i] == letter;
    } else if (op == 4 || op == 5) {
      // An item must equal the whole word, not a part of it. With n = 8, a length of 4 and its
      // four bytes can be followed at index 5 by a length of 2 and its two bytes.
      for (std::uint32_t i = 0; i < n && !found;) {
        const std::uint32_t len = operands[i];
        if (i + 1 + len > n) break;
        found = static_cast<int>(len) == bytes && fe_memcmp(operands + i + 1, len, text) == 0;
        i += 1 + len;
      }
    } else {
      for (int ch = 0; ch < bytes && !found; ch += 2)
        for (std::uint32_t i = 0; i + 1 < n && !found; i += 2) found = operands[i] == text[ch] && operands[i + 1] == text[ch + 1];
    }
    if (found) *matched = word;
  }
  const bool negative = op == 3 || op == 5 || op == 7;
  *holds = negative ? !found : found;
  if (negative) *matched = st->current;
  return p - at;
}

void poly_action(fe_context* c, rule_state* st, std::uint32_t at) {
  std::uint8_t b[4];
  if (!rd(c, st->res, at, b, 4)) return;
  const std::int32_t score = static_cast<std::int16_t>(b[0] | b[1] << 8);
  const int pos = b[2];
  const int low = b[3] & 0xf, high = b[3] >> 4;
  // A list index or candidate number outside the tables is ignored.
  if (pos < st->res->poly_pos_count && pos < 16) st->pos[pos] += score;
  // The word's own key scores both characters at once: byte 0x21 adds to first[1] and second[2]. A
  // single character's key uses the low nibble alone. A nibble of 6 or more leaves its character
  // without a score.
  if (st->mode == 0) {
    if (low < 6) st->first[low] += score;
    if (high < 6) st->second[high] += score;
  } else if (low < 6) {
    (st->mode == 1 ? st->first : st->second)[low] += score;
  }
}

// Every rule of the current key; true when an action was applied.
bool poly_rules(fe_context* c, rule_state* st) {
  fe_cn_res* res = st->res;
  std::uint8_t counts = 0;
  if (!rd8(c, res, st->data_start, &counts)) return false;
  // Rules start behind the count byte and the two-byte codes: counts of 0x32 mean 2 + 3 codes, so
  // the first rule is at data_start + 11.
  std::uint32_t p = st->data_start + 1 + 2u * ((counts & 0xf) + (counts >> 4));
  bool applied = false;
  // Since a zero length is refused below, p moves on with each rule; the budget bounds the work,
  // and rules after the 4096th are not tried.
  int budget = 4096;
  while (p < st->data_end && c->status != 0 && budget-- > 0) {
    std::uint8_t length = 0;
    if (!rd8(c, res, p, &length)) return applied;
    const std::uint32_t end = p + 1 + length;
    if (length == 0 || end > st->data_end) {
      c->status = 0;
      return applied;
    }
    bool holds = false;
    int matched = st->current;
    const std::uint32_t n1 = poly_cond(c, st, p + 1, end, st->current, &holds, &matched);
    if (n1 == 0) {
      c->status = 0;
      return applied;
    }
    std::uint32_t q = p + 1 + n1;
    std::uint8_t next = 0;
    if (!rd8(c, res, q, &next)) return applied;
    if (next == 9) {
      ++q;
    } else {
      bool second = false;
      int ignored = 0;
      // Evaluated even when the first condition failed, so a damaged second one drops the status
      // word either way.
      const std::uint32_t n2 = poly_cond(c, st, q, end, matched, &second, &ignored);
      if (n2 == 0) {
        c->status = 0;
        return applied;
      }
      holds = holds && second;
      q += n2;
    }
    if (q + 4 > end) {
      c->status = 0;
      return applied;
    }
    if (holds) {
      poly_action(c, st, q);
      applied = true;
    }
    p = end;
  }
  return applied;
}

void poly_choose(fe_context* c, rule_state* st, int length) {
  fe_cn_res* res = st->res;
  fe_cn_phrase* ph = st->phrase;
  std::uint8_t counts = 0;
  if (!rd8(c, res, st->data_start, &counts)) return;
  const int n[2] = {counts & 0xf, counts >> 4};
  std::uint32_t codes = st->data_start + 1;
  for (int ch = 0; ch < length && ch < 2; ++ch) {
    const int s = st->starts[st->current] + ch;
    std::int32_t* scores = ch == 0 ? st->first : st->second;
    const fe_cn_syll& y = ph->a.syll[s];
    int best = -1;
    std::int32_t best_score = 0;
    std::uint16_t best_code = 0;
    for (int k = 0; k < n[ch]; ++k) {
      std::uint16_t code = 0;
      if (!rd16(c, res, codes + 2u * static_cast<std::uint32_t>(k), &code)) return;
      std::uint8_t i = 0, f = 0;
      const std::uint8_t tone = fe_pinyin_decode(nullptr, code, &i, &f);
      std::int32_t score = k < 6 ? scores[k] : 0;
      // The present reading starts 100 ahead, and a tie goes to the lower candidate number. If it
      // is candidate 0, a rival needs 101 to replace it; if it is candidate 1, candidate 0 wins
      // with 100.
      if (res->mode != 4 && i == ph->a.initial[s] && f == ph->a.final_[s] && tone == y.tone) score += 100;
      if (best < 0 || score > best_score) {
        best = k;
        best_score = score;
        best_code = code;
      }
    }
    codes += 2u * static_cast<std::uint32_t>(n[ch]);
    // In mode 4 the scores are still worked out but no reading is written; the tag is decided
    // afterwards all the same.
    if (best >= 0 && (ph->a.flags[s] & fe_cn_fixed) == 0 && res->mode != 4) fe_cn_set_reading(ph, s, best_code);
  }
}

void poly_tag(fe_context* c, rule_state* st) {
  fe_cn_res* res = st->res;
  fe_cn_syll& y = st->phrase->a.syll[st->starts[st->current]];
  const std::uint8_t letter = fe_cn_pos_letter(y.pos);
  const int n = res->poly_pos_count < 16 ? res->poly_pos_count : 16;
  std::uint8_t list[16];
  if (n == 0 || !rd(c, res, res->poly_pos_list, list, static_cast<std::uint32_t>(n))) return;
  // The present tag also starts 100 ahead. Totals of 0 or less do not compete, so without a
  // positive one the tag stays.
  for (int i = 0; i < n; ++i)
    if (list[i] == letter && letter != 0) st->pos[i] += 100;
  int best = -1;
  for (int i = 0; i < n; ++i)
    if (st->pos[i] > 0 && (best < 0 || st->pos[i] > st->pos[best])) best = i;
  if (best >= 0) y.pos = fe_cn_pos_code(list[best]);
}

}  // namespace

std::uint16_t fe_surname_code(const std::uint8_t* gbk) {
  for (const auto& row : surnames)
    if (fe_cn_is_char(gbk, row.gbk)) return row.code;
  return 0xffff;
}

// The steps skip rows 81 and 189, and the second test sees the row already raised: 80 stays 80, 81
// becomes 82, 187 becomes 188 and 188 becomes 190. For 0x037d the number is 381, giving row 383
// with tone 1.
std::uint16_t fe_surname_pinyin(std::uint16_t surname) {
  int row = surname & 0x1ff;
  if (row > 80) ++row;
  if (row > 188) ++row;
  return fe_pinyin_code(row, (surname >> 9) & 7);
}

bool fe_poly_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res) {
  std::uint8_t h[13];
  res->poly = fe_cn_open_section(context, streams, &fe_cn_poly_id, h, 13);
  if (res->poly == nullptr) return false;
  res->poly_keys1 = h[0];
  res->poly_key_table1 = static_cast<std::uint16_t>(h[1] | h[2] << 8);
  res->poly_index_table1 = static_cast<std::uint16_t>(h[3] | h[4] << 8);
  res->poly_keys2 = h[5];
  res->poly_key_table2 = static_cast<std::uint16_t>(h[6] | h[7] << 8);
  res->poly_index_table2 = static_cast<std::uint16_t>(h[8] | h[9] << 8);
  res->poly_pos_count = h[10];
  res->poly_pos_list = static_cast<std::uint16_t>(h[11] | h[12] << 8);
  return true;
}

void fe_poly_run(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase, bool surname) {
  if (context->status == 0) return;
  fe_cn_analysis& a = phrase->a;
  // A name phrase ends here even when its first character is not in the table or its reading is
  // fixed: the context rules are not tried on it.
  if (res->mode == 1 && surname) {
    if (a.count > 0 && a.syll[0].kind == 1 && (a.flags[0] & fe_cn_fixed) == 0) {
      const std::uint16_t code = fe_surname_code(phrase->t.text + a.syll[0].text_offset);
      if (code != 0xffff) fe_cn_set_reading(phrase, 0, fe_surname_pinyin(code));
    }
    return;
  }
  if (res->poly == nullptr) return;
  const std::size_t bytes = fe_round8(sizeof(rule_state));
  auto* st = static_cast<rule_state*>(fe_alloc_low(bytes, context->heap));
  if (st == nullptr) {
    context->status = 0;
    return;
  }
  fe_memzero(bytes, st);
  st->res = res;
  st->phrase = phrase;
  for (int s = 0; s < a.count;) {
    // A syllable without a positive word length counts as a word of its own, so s always advances.
    // Lengths of 2, -1, 1 give words starting at 0 and 2.
    const int length = a.word[s] > 0 ? a.word[s] : 1;
    st->starts[st->words] = static_cast<std::uint8_t>(s);
    st->lengths[st->words] = static_cast<std::uint8_t>(length);
    ++st->words;
    s += length;
  }
  for (int w = 0; w < st->words && context->status != 0; ++w) {
    const int length = st->lengths[w];
    const int s = st->starts[w];
    // Words passed over here stay in the word list, so the windows of their neighbours still count
    // and test them.
    if (a.syll[s].kind != 1 || length > 2) continue;
    const std::uint8_t* text = phrase->t.text + a.syll[s].text_offset;
    st->current = w;
    // A two-character word that is not a key itself is left alone, even if its characters are
    // keys.
    if (!poly_find(text, context, length, st)) continue;
    fe_memzero(sizeof st->first, st->first);
    fe_memzero(sizeof st->second, st->second);
    fe_memzero(sizeof st->pos, st->pos);
    st->mode = 0;
    bool applied = poly_rules(context, st);
    if (length == 2) {
      // The lookups of the single characters overwrite the data range, but the candidate codes
      // chosen from must be those of the word's own key, so its range is put back. Candidate
      // numbers in the characters' rules therefore index the word's lists.
      const std::uint32_t start = st->data_start, end = st->data_end;
      for (int ch = 0; ch < 2 && context->status != 0; ++ch) {
        if (!poly_find(text + 2 * ch, context, 1, st)) continue;
        st->mode = ch + 1;
        // The call stands before the || so that the second character's rules run even when
        // something was applied already.
        applied = poly_rules(context, st) || applied;
      }
      st->data_start = start;
      st->data_end = end;
    }
    if (context->status == 0) break;
    // A single character with no applied rule keeps its reading and tag. A two-character word goes
    // on regardless: with no scores, its present reading wins by the 100 if it is a candidate,
    // else candidate 0 does.
    if (length == 1 && !applied) continue;
    poly_choose(context, st, length);
    if (context->status == 0) break;
    poly_tag(context, st);
  }
  // The loop above leaves by break, not return, so that the work structure is given back after a
  // failure too, with the same rounded size it was allocated with.
  fe_free_low(context->heap, bytes);
}

}  // namespace txtfe
