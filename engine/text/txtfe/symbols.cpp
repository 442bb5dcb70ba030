/*
 * Turns symbol items into something that can be spoken before they reach the dispatcher.
 * fe_emit_item is the entry: it takes the first two bytes of a symbol as a GBK code and tries
 * enumerated numbers, kana, Greek letters and then the sign table, in that order. A sign with no
 * usable reading is dispatched unchanged. Readings leave as separate word, hanzi, number or symbol
 * items through fe_dispatch_item, and a context status of 0 means failure and stops further
 * output.
 */
#include "engine/text/txtfe/symbols.h"

#include "engine/text/txtfe/en_numbers.h"

namespace txtfe {

// Rows must stay in ascending order of code, because symbols_find searches by halves; a row out of
// order could make itself or others unreachable. The row count must match fe_symbol_rows, since
// zero-filled rows at the end would break the order too.
const fe_symbol_row fe_symbol_table[fe_symbol_rows] = {
    {0xa1ab, "\xd6\xc1", "to"},  // ～ 至
    {0xa1ac, "\xcb\xab\xca\xfa\xcf\xdf", "double vertical line"},  // ‖ 双竖线
    {0xa1c0, "\xd5\xfd\xb8\xba", "plus or minus"},  // ± 正负
    {0xa1c1, "\xb3\xcb", "multiply by"},  // × 乘
    {0xa1c2, "\xb3\xfd\xd2\xd4", "is divided by"},  // ÷ 除以
    {0xa1c4, "\xd3\xeb", "and"},  // ∧ 与
    {0xa1c5, "\xbb\xf2", "or"},  // ∨ 或
    {0xa1c6, "sigma", "sigma"},  // ∑ sigma
    {0xa1c7, "pi", "pi"},  // ∏ pi
    {0xa1c8, "\xb2\xa2", "union of"},  // ∪ 并
    {0xa1c9, "\xbd\xbb", "intersection of"},  // ∩ 交
    {0xa1ca, "\xca\xf4\xd3\xda", "element of"},  // ∈ 属于
    {0xa1cc, "\xd5\xfd\xc8\xb7", "right"},  // √ 正确
    {0xa1cd, "\xb4\xb9\xd6\xb1\xd3\xda", "perpendicular to"},  // ⊥ 垂直于
    {0xa1ce, "\xc6\xbd\xd0\xd0\xd3\xda", "is parallel with"},  // ∥ 平行于
    {0xa1cf, "\xbd\xc7", "angle"},  // ∠ 角
    {0xa1d0, "\xbb\xa1", "arc"},  // ⌒ 弧
    {0xa1d2, "\xbb\xfd\xb7\xd6", "integral"},  // ∫ 积分
    {0xa1d3, "\xce\xa7\xb5\xc0\xbb\xfd\xb7\xd6", "contor integral"},  // ∮ 围道积分
    {0xa1d4, "\xba\xe3\xb5\xc8\xd3\xda", "identically equal to"},  // ≡ 恒等于
    {0xa1d5, "\xc8\xab\xb5\xc8\xd3\xda", "approximately equal to"},  // ≌ 全等于
    {0xa1d6, "\xd4\xbc\xb5\xc8\xd3\xda", "is approximately equal to"},  // ≈ 约等于
    {0xa1d7, "\xcf\xe0\xcb\xc6\xd3\xda", "on the order of"},  // ∽ 相似于
    {0xa1d8, "\xd5\xfd\xb1\xc8\xd3\xda", "varies as"},  // ∝ 正比于
    {0xa1d9, "\xb2\xbb\xb5\xc8\xd3\xda", "is not equal to"},  // ≠ 不等于
    {0xa1da, "\xb2\xbb\xd0\xa1\xd3\xda", "is not less than"},  // ≮ 不小于
    {0xa1db, "\xb2\xbb\xb4\xf3\xd3\xda", "is not more than"},  // ≯ 不大于
    {0xa1dc, "\xd0\xa1\xd3\xda\xb5\xc8\xd3\xda", "is less than or equal to"},  // ≤ 小于等于
    {0xa1dd, "\xb4\xf3\xd3\xda\xb5\xc8\xd3\xda", "is more than or equal to"},  // ≥ 大于等于
    {0xa1de, "\xce\xde\xc7\xee\xb4\xf3", "infinity"},  // ∞ 无穷大
    {0xa1df, "\xd2\xf2\xce\xaa", "since"},  // ∵ 因为
    {0xa1e0, "\xcb\xf9\xd2\xd4", "hence"},  // ∴ 所以
    {0xa1e1, "\xd0\xdb\xd0\xd4", "male"},  // ♂ 雄性
    {0xa1e2, "\xb4\xc6\xd0\xd4", "female"},  // ♀ 雌性
    {0xa1e3, "\xb6\xc8", "degree"},  // ° 度
    {0xa1e4, "\xb7\xd6", "minute"},  // ′ 分
    {0xa1e5, "\xc3\xeb", "second"},  // ″ 秒
    {0xa1e6, "\xc9\xe3\xca\xcf\xb6\xc8", "degree centigrade"},  // ℃ 摄氏度
    {0xa1e7, "\xc3\xc0\xd4\xaa", "dollor"},  // ＄ 美元
    {0xa1e9, "\xb7\xd6", "cent"},  // ￠ 分
    {0xa1ea, "\xd3\xa2\xb0\xf7", "pound"},  // ￡ 英镑
    {0xa1eb, "\xc7\xa7\xb7\xd6\xba\xc5", "per mill"},  // ‰ 千分号
    {0xa1ec, "\xbd\xda", "section"},  // § 节
    {0xa1ed, "\xb5\xda", "number"},  // № 第
    {0xa1f7, "\xc8\xfd\xbd\xc7\xd0\xce", "triangle"},  // △ 三角形
    {0xa2e3, "\xc5\xb7\xd4\xaa", "Eurodollar"},  // € 欧元
    {0xa3a3, "\xbe\xae\xba\xc5", "sharp"},  // ＃ 井号
    {0xa3a4, "\xbd\xf0\xb6\xee", "yuan"},  // ￥ 金额
    {0xa3a5, "\xb0\xd9\xb7\xd6\xba\xc5", "per cent"},  // ％ 百分号
    {0xa3a6, "\xba\xcd", "and"},  // ＆ 和
    {0xa3aa, "\xd0\xc7\xba\xc5", "asterisk"},  // ＊ 星号
    {0xa3ab, "\xbc\xd3", "plus"},  // ＋ 加
    {0xa3bc, "\xd0\xa1\xd3\xda", "is less than"},  // ＜ 小于
    {0xa3bd, "\xb5\xc8\xd3\xda", "is equal to"},  // ＝ 等于
    {0xa3be, "\xb4\xf3\xd3\xda", "is more than"},  // ＞ 大于
    {0xa3c0, "at", "at"},  // ＠ at
    {0xa3dc, "\xb7\xb4\xd0\xb1\xb8\xdc", "backslash"},  // ＼ 反斜杠
    {0xa3df, "\xcf\xc2\xbb\xae\xcf\xdf", "underline"},  // ＿ 下划线
    {0xa3fc, "\xca\xfa\xcf\xdf", "vertical line"},  // ｜ 竖线
};

// Indexed by a letter's offset from the first code of its case, so the order is fixed.
const char* const fe_greek_names[24] = {"Alpha", "Beta",    "Gamma", "Delta", "Epsilon", "Zeta",    "Eta",   "Theta",
                                        "Iota",  "Kappa",   "Lamda", "Mu",    "Nu",      "Xi",      "Omicron", "Pi",
                                        "Rho",   "Sigma",   "Tau",   "Upsilon", "Phi",   "Chi",     "Psi",   "Omega"};

namespace {

// The number an enumerated sign stands for (0: none), whether it has a full stop and whether it
// is always read in Chinese.
struct symbols_enumerated {
  int number = 0;
  bool stop = false;
  bool chinese = false;
};

// Maps the second byte of a 0xA2 code to its number by subtracting the byte just before its range:
// 0xC4 gives 20 with a stop, 0xC5 gives 1 without. Bytes between the ranges keep number 0, which
// is how the euro sign 0xA2E3 gets through to the sign table.
symbols_enumerated symbols_enumerated_of(std::uint8_t e) {
  symbols_enumerated r;
  if (e >= 0xB1 && e <= 0xC4) {
    r.number = e - 0xB0;
    r.stop = true;
  } else if (e >= 0xA1 && e <= 0xAA) {
    r.number = e - 0xA0;
  } else if (e >= 0xC5 && e <= 0xD8) {
    r.number = e - 0xC4;
  } else if (e >= 0xD9 && e <= 0xE2) {
    r.number = e - 0xD8;
  } else if (e >= 0xE5 && e <= 0xEE) {
    r.number = e - 0xE4;
    r.chinese = true;
  } else if (e >= 0xF1 && e <= 0xFC) {
    r.number = e - 0xF0;
  }
  return r;
}

// Passes -1 in place of a length, so the text must be zero-terminated.
int symbols_dispatch_text(fe_context* context, fe_dispatcher* d, std::uint8_t kind, const char* text) {
  return fe_dispatch_item(context, d, kind, reinterpret_cast<const std::uint8_t*>(text), -1);
}

const fe_symbol_row* symbols_find(std::uint16_t code) {
  int low = 0;
  // The range is half open: high is never probed, and the search ends with null once low meets it.
  int high = fe_symbol_rows;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (fe_symbol_table[middle].code == code) return &fe_symbol_table[middle];
    if (fe_symbol_table[middle].code > code)
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

}  // namespace

void fe_emit_words(const char* reading, fe_context* context, fe_dispatcher* dispatcher) {
  const char* p = reading;
  // The status is tested before each word, so a failure part way drops the remaining words.
  while (*p != 0 && context->status != 0) {
    const char* end = p;
    while (*end != 0 && *end != ' ') ++end;
    // An empty stretch, as between two spaces in a row, emits nothing.
    if (end != p) {
      // The first byte decides for the whole word, so a word must not mix Chinese and ASCII. This
      // is also why a Chinese reading such as "sigma" goes out as a word item.
      const std::uint8_t kind = (static_cast<unsigned char>(*p) & 0x80) != 0 ? fe_item_hanzi : fe_item_word;
      fe_dispatch_item(context, dispatcher, kind, reinterpret_cast<const std::uint8_t*>(p), static_cast<int>(end - p));
    }
    p = *end == ' ' ? end + 1 : end;
  }
}

int fe_symbol_reading(std::uint16_t code, fe_dispatcher* dispatcher, bool chinese, fe_context* context) {
  const fe_symbol_row* row = symbols_find(code);
  if (row == nullptr) return 0;
  // A refused sign returns 0 with nothing emitted, so fe_emit_item dispatches the sign itself. The
  // refusals concern the Chinese reading only; in English the same signs are read in every user
  // mode.
  if (chinese && dispatcher->user_mode == 1 && (code == 0xA3AF || code == 0xA3DC || code == 0xA3FC)) return 0;
  if (chinese && dispatcher->user_mode == 2 && code == 0xA1AB) return 0;
  fe_emit_words(chinese ? row->chinese : row->english, context, dispatcher);
  // Answers 1 even when the context failed while the words were emitted, so a caller that cares
  // must look at the status.
  return 1;
}

int fe_emit_item(fe_context* context, fe_dispatcher* dispatcher, std::uint8_t kind, const std::uint8_t* text,
                 int length) {
  // Has to come before the length is measured, as text may be null.
  if (length == 0 || text == nullptr) return 0;
  if (length == -1) length = static_cast<int>(fe_strlen(reinterpret_cast<const char*>(text)));
  // Only symbols of at least two bytes are converted; everything else passes straight through with
  // its kind unchanged.
  if (kind != fe_item_symbol || length < 2) return fe_dispatch_item(context, dispatcher, kind, text, length);
  const std::uint8_t f = text[0];
  const std::uint8_t e = text[1];
  const bool chinese = fe_dispatch_language(dispatcher) != 1;
  if (f == 0xA2) {
    const symbols_enumerated n = symbols_enumerated_of(e);
    if (n.number != 0) {
      // A number with a full stop is framed by two symbols: 0xA2B1 sends 。, then the number 1,
      // then ．.
      if (n.stop) symbols_dispatch_text(context, dispatcher, fe_item_symbol, "\xa1\xa3");  // 。
      if (context->status == 0) return 0;
      if (chinese || n.chinese) {
        // Two digits and the closing zero are enough, because the enumerated numbers end at 20.
        char digits[3] = {0, 0, 0};
        if (n.number >= 10) {
          digits[0] = static_cast<char>('0' + n.number / 10);
          digits[1] = static_cast<char>('0' + n.number % 10);
        } else {
          digits[0] = static_cast<char>('0' + n.number);
        }
        symbols_dispatch_text(context, dispatcher, fe_item_number, digits);
      } else {
        symbols_dispatch_text(context, dispatcher, fe_item_word, fe_en_ordinal_word(n.number));
      }
      if (n.stop && context->status != 0) symbols_dispatch_text(context, dispatcher, fe_item_symbol, "\xa3\xae");  // ．
      return 1;
    }
  }
  // Kana keep their bytes and only change kind, in either language.
  if ((f == 0xA4 && e >= 0xA1 && e <= 0xF3) || (f == 0xA5 && e >= 0xA1 && e <= 0xF6))
    return fe_dispatch_item(context, dispatcher, fe_item_kana, text, length);
  if (f == 0xA6 && ((e >= 0xA1 && e <= 0xB8) || (e >= 0xC1 && e <= 0xD8))) {
    // Capitals and small letters share the names: 0xA6A3 and 0xA6C3 both give index 2, "Gamma".
    const int letter = e >= 0xC1 ? e - 0xC1 : e - 0xA1;
    return symbols_dispatch_text(context, dispatcher, fe_item_word, fe_greek_names[letter]);
  }
  const std::uint16_t code = static_cast<std::uint16_t>(f << 8 | e);
  // With prosody on, ＃ and ＊ are not read out but reach the dispatcher as symbols.
  const bool kept = dispatcher->prosody != 0 && (code == 0xA3A3 || code == 0xA3AA);
  // A failed context also ends here with 1, so that the raw sign is not dispatched after a
  // failure.
  if (!kept && (fe_symbol_reading(code, dispatcher, chinese, context) != 0 || context->status == 0)) return 1;
  return fe_dispatch_item(context, dispatcher, kind, text, length);
}

}  // namespace txtfe
