// Symbol readings of the stage pipeline: table A (read as words unless the user mode is 2), table
// B (punctuation names, read only when reading punctuation is on), the English ordinals of the
// numbered symbols and the Greek letter names. Readings are GBK; words are split at spaces.
#include <cstdint>

#include "engine/text/normalise/pipeline.h"

namespace {

// A row pairs a two-byte GBK code, high byte first, with its readings. Both strings are set in the
// rows of the two tables, so a null from find can only mean that the symbol is absent.
struct symbol_reading {
  std::uint16_t symbol;
  // Holds GBK bytes written as hex escapes, or plain Latin text where the Chinese voice gets the
  // same word, as with "sigma", "pi" and "at". A hex escape takes in any hex digits that follow
  // it, so a letter from a to f or a digit placed directly after one needs a separate literal.
  const char* chinese;
  const char* english;
};

// Rows must stay in ascending order of symbol, because find halves the table by comparing codes. A
// row out of order can be missed and can also hide its neighbours. New rows need no count changed,
// as the size is deduced from the array.
const symbol_reading table_a[] = {
    {0xa1ab, "\xd6\xc1", "to"},  // 至
    {0xa1ac, "\xcb\xab\xca\xfa\xcf\xdf", "double vertical line"},  // 双竖线
    {0xa1c0, "\xd5\xfd\xb8\xba", "plus or minus"},  // 正负
    {0xa1c1, "\xb3\xcb", "multiply by"},  // 乘
    {0xa1c2, "\xb3\xfd\xd2\xd4", "is divided by"},  // 除以
    {0xa1c4, "\xd3\xeb", "and"},  // 与
    {0xa1c5, "\xbb\xf2", "or"},  // 或
    {0xa1c6, "sigma", "sigma"},  // sigma
    {0xa1c7, "pi", "pi"},  // pi
    {0xa1c8, "\xb2\xa2", "union of"},  // 并
    {0xa1c9, "\xbd\xbb", "intersection of"},  // 交
    {0xa1ca, "\xca\xf4\xd3\xda", "element of"},  // 属于
    {0xa1cc, "\xd5\xfd\xc8\xb7", "right"},  // 正确
    {0xa1cd, "\xb4\xb9\xd6\xb1\xd3\xda", "perpendicular to"},  // 垂直于
    {0xa1ce, "\xc6\xbd\xd0\xd0\xd3\xda", "is parallel with"},  // 平行于
    {0xa1cf, "\xbd\xc7", "angle"},  // 角
    {0xa1d0, "\xbb\xa1", "arc"},  // 弧
    {0xa1d2, "\xbb\xfd\xb7\xd6", "integral"},  // 积分
    {0xa1d3, "\xce\xa7\xb5\xc0\xbb\xfd\xb7\xd6", "contour integral"},  // 围道积分
    {0xa1d4, "\xba\xe3\xb5\xc8\xd3\xda", "identically equal to"},  // 恒等于
    {0xa1d5, "\xc8\xab\xb5\xc8\xd3\xda", "approximately equal to"},  // 全等于
    {0xa1d6, "\xd4\xbc\xb5\xc8\xd3\xda", "is approximately equal to"},  // 约等于
    {0xa1d7, "\xcf\xe0\xcb\xc6\xd3\xda", "on the order of"},  // 相似于
    {0xa1d8, "\xd5\xfd\xb1\xc8\xd3\xda", "varies as"},  // 正比于
    {0xa1d9, "\xb2\xbb\xb5\xc8\xd3\xda", "is not equal to"},  // 不等于
    {0xa1da, "\xb2\xbb\xd0\xa1\xd3\xda", "is not less than"},  // 不小于
    {0xa1db, "\xb2\xbb\xb4\xf3\xd3\xda", "is not more than"},  // 不大于
    {0xa1dc, "\xd0\xa1\xd3\xda\xb5\xc8\xd3\xda", "is less than or equal to"},  // 小于等于
    {0xa1dd, "\xb4\xf3\xd3\xda\xb5\xc8\xd3\xda", "is more than or equal to"},  // 大于等于
    {0xa1de, "\xce\xde\xc7\xee\xb4\xf3", "infinity"},  // 无穷大
    {0xa1df, "\xd2\xf2\xce\xaa", "since"},  // 因为
    {0xa1e0, "\xcb\xf9\xd2\xd4", "hence"},  // 所以
    {0xa1e1, "\xd0\xdb\xd0\xd4", "male"},  // 雄性
    {0xa1e2, "\xb4\xc6\xd0\xd4", "female"},  // 雌性
    {0xa1e3, "\xb6\xc8", "degree"},  // 度
    {0xa1e4, "\xb7\xd6", "minute"},  // 分
    {0xa1e5, "\xc3\xeb", "second"},  // 秒
    {0xa1e6, "\xc9\xe3\xca\xcf\xb6\xc8", "degree centigrade"},  // 摄氏度
    {0xa1e7, "\xc3\xc0\xd4\xaa", "dollar"},  // 美元
    {0xa1e9, "\xb7\xd6", "cent"},  // 分
    {0xa1ea, "\xd3\xa2\xb0\xf7", "pound"},  // 英镑
    {0xa1eb, "\xc7\xa7\xb7\xd6\xba\xc5", "per mill"},  // 千分号
    {0xa1ec, "\xbd\xda", "section"},  // 节
    {0xa1ed, "\xb5\xda", "number"},  // 第
    {0xa1f0, "\xc1\xe3", "zero"},  // 零
    {0xa1f7, "\xc8\xfd\xbd\xc7\xd0\xce", "triangle"},  // 三角形
    {0xa2e3, "\xc5\xb7\xd4\xaa", "euro"},  // 欧元
    {0xa3a3, "\xbe\xae\xba\xc5", "sharp"},  // 井号
    {0xa3a4, "\xbd\xf0\xb6\xee", "yuan"},  // 金额
    {0xa3a5, "\xb0\xd9\xb7\xd6\xba\xc5", "per cent"},  // 百分号
    {0xa3a6, "\xba\xcd", "and"},  // 和
    {0xa3aa, "\xd0\xc7\xba\xc5", "asterisk"},  // 星号
    {0xa3ab, "\xbc\xd3", "plus"},  // 加
    {0xa3bc, "\xd0\xa1\xd3\xda", "is less than"},  // 小于
    {0xa3bd, "\xb5\xc8\xd3\xda", "is equal to"},  // 等于
    {0xa3be, "\xb4\xf3\xd3\xda", "is more than"},  // 大于
    {0xa3c0, "at", "at"},  // at
    {0xa3dc, "\xb7\xb4\xd0\xb1\xb8\xdc", "backslash"},  // 反斜杠
    {0xa3df, "\xcf\xc2\xbb\xae\xcf\xdf", "underline"},  // 下划线
    {0xa3fc, "\xca\xfa\xcf\xdf", "vertical line"},  // 竖线
    {0xa848, "\xbb\xaa\xca\xcf\xc9\xe3\xca\xcf\xb6\xc8", "degree fahrenheit"},  // 华氏摄氏度
};

// The same ascending order is required here. No code appears in both tables, so a symbol has a
// reading in one of them at most, and the order in which a caller asks them cannot change the
// reading found. Keep it so when adding a row, or the result will depend on which table is asked
// first.
const symbol_reading table_b[] = {
    {0xa1a2, "\xb6\xd9\xba\xc5", "comma"},  // 顿号
    {0xa1a3, "\xbe\xe4\xba\xc5", "full stop"},  // 句号
    {0xa1a4, "\xbc\xe4\xb8\xf4\xba\xc5", "break mark"},  // 间隔号
    {0xa1aa, "\xc6\xc6\xd5\xdb\xba\xc5", "dash"},  // 破折号
    {0xa1ad, "\xca\xa1\xc2\xd4\xba\xc5", "ellipsis"},  // 省略号
    {0xa1ae, "\xd7\xf3\xb5\xa5\xd2\xfd\xba\xc5", "left single quotation mark"},  // 左单引号
    {0xa1af, "\xd3\xd2\xb5\xa5\xd2\xfd\xba\xc5", "right single quotation mark"},  // 右单引号
    {0xa1b0, "\xd7\xf3\xcb\xab\xd2\xfd\xba\xc5", "left double quotation mark"},  // 左双引号
    {0xa1b1, "\xd3\xd2\xcb\xab\xd2\xfd\xba\xc5", "right double quotation mark"},  // 右双引号
    {0xa1b2, "\xd7\xf3\xc0\xa8\xba\xc5", "left bracket"},  // 左括号
    {0xa1b3, "\xd3\xd2\xc0\xa8\xba\xc5", "right bracket"},  // 右括号
    {0xa1b4, "\xd7\xf3\xbc\xe2\xc0\xa8\xba\xc5", "left angular bracket"},  // 左尖括号
    {0xa1b5, "\xd3\xd2\xbc\xe2\xc0\xa8\xba\xc5", "right angular bracket"},  // 右尖括号
    {0xa1b6, "\xd7\xf3\xca\xe9\xc3\xfb\xba\xc5", "left French quote"},  // 左书名号
    {0xa1b7, "\xd3\xd2\xca\xe9\xc3\xfb\xba\xc5", "right French quote"},  // 右书名号
    {0xa1b8, "\xc7\xb0\xb5\xa5\xd2\xfd\xba\xc5", "left single quotation mark"},  // 前单引号
    {0xa1b9, "\xba\xf3\xb5\xa5\xd2\xfd\xba\xc5", "right single quotation mark"},  // 后单引号
    {0xa1ba, "\xc7\xb0\xcb\xab\xd2\xfd\xba\xc5", "left double quotation mark"},  // 前双引号
    {0xa1bb, "\xba\xf3\xcb\xab\xd2\xfd\xba\xc5", "right double quotation mark"},  // 后双引号
    {0xa1bc, "\xd7\xf3\xbf\xd5\xd0\xc4\xc0\xa8\xba\xc5", "left hollow bracket"},  // 左空心括号
    {0xa1bd, "\xd3\xd2\xbf\xd5\xd0\xc4\xc0\xa8\xba\xc5", "right hollow bracket"},  // 右空心括号
    {0xa1be, "\xd7\xf3\xca\xb5\xd0\xc4\xc0\xa8\xba\xc5", "left solid bracket"},  // 左实心括号
    {0xa1bf, "\xd3\xd2\xca\xb5\xd0\xc4\xc0\xa8\xba\xc5", "right solid bracket"},  // 右实心括号
    {0xa3a1, "\xb8\xd0\xcc\xbe\xba\xc5", "exclamation mark"},  // 感叹号
    {0xa3a2, "\xcb\xab\xd2\xfd\xba\xc5", "double quotation mark"},  // 双引号
    {0xa3a7, "\xb5\xa5\xd2\xfd\xba\xc5", "single quotation mark"},  // 单引号
    {0xa3a8, "\xd7\xf3\xc0\xa8\xba\xc5", "left bracket"},  // 左括号
    {0xa3a9, "\xd3\xd2\xc0\xa8\xba\xc5", "right bracket"},  // 右括号
    {0xa3ac, "\xb6\xba\xba\xc5", "comma"},  // 逗号
    {0xa3ad, "\xb8\xdc", "minus"},  // 杠
    {0xa3ae, "\xb5\xe3", "dot"},  // 点
    {0xa3af, "\xd0\xb1\xb8\xdc", "slash"},  // 斜杠
    {0xa3ba, "\xc3\xb0\xba\xc5", "colon"},  // 冒号
    {0xa3bb, "\xb7\xd6\xba\xc5", "semicolon"},  // 分号
    {0xa3bf, "\xce\xca\xba\xc5", "question mark"},  // 问号
    {0xa3db, "\xd7\xf3\xd6\xd0\xc0\xa8\xba\xc5", "left square bracket"},  // 左中括号
    {0xa3dd, "\xd3\xd2\xd6\xd0\xc0\xa8\xba\xc5", "right square bracket"},  // 右中括号
    {0xa3fb, "\xd7\xf3\xbb\xa8\xc0\xa8\xba\xc5", "left brace"},  // 左花括号
    {0xa3fd, "\xd3\xd2\xbb\xa8\xc0\xa8\xba\xc5", "right brace"},  // 右花括号
};

// Taking the array by reference lets the compiler supply N, so one search serves both tables with
// their different lengths. The language is chosen only once the row is found.
template <std::size_t N>
const char* find(const symbol_reading (&table)[N], std::uint16_t symbol, bool english) {
  // The candidates are the rows from lo up to but not including hi. For 0xa3ab in the 61 rows of
  // table A, the probes are rows 30 (0xa1df), 46 (0xa2e3), 54 (0xa3bd), 50 (0xa3a6) and 52, which
  // matches and gives "plus" in English.
  std::size_t lo = 0;
  std::size_t hi = N;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (table[mid].symbol == symbol) return english ? table[mid].english : table[mid].chinese;
    // mid itself has been ruled out, so lo moves past it. Setting lo to mid would loop forever
    // once a single row is left.
    if (table[mid].symbol < symbol)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// Entry n - 1 holds the word for n. The array length and the upper bound in ordinal_word are both
// 20 and have to change together.
const char* const ordinals[20] = {"first",      "second",     "third",       "fourth",     "fifth",
                                  "sixth",      "seventh",    "eighth",      "ninth",      "tenth",
                                  "eleventh",   "twelfth",    "thirteenth",  "fourteenth", "fifteenth",
                                  "sixteenth",  "seventeenth", "eighteenth", "nineteenth", "twentieth"};

// The order is that of the Greek alphabet, which is also the order of the GBK codes, since
// greek_name uses the distance from the first letter as the index.
const char* const greek[24] = {"Alpha", "Beta", "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta", "Theta",
                               "Iota",  "Kappa", "Lamda",  "Mu",    "Nu",      "Xi",      "Omicron", "Pi",
                               "Rho",   "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi", "Omega"};

}  // namespace

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed or written to. Null means that table A has no reading for the symbol.
const char* symbol_reading_a(std::uint16_t symbol, bool english) { return find(table_a, symbol, english); }
const char* symbol_reading_b(std::uint16_t symbol, bool english) { return find(table_b, symbol, english); }

// Numbers outside 1 to 20 give null, so zero and negative values never reach the array: 1 gives
// "first", 20 gives "twentieth" and 21 gives null.
const char* ordinal_word(int n) { return n >= 1 && n <= 20 ? ordinals[n - 1] : nullptr; }

// Capitals and small letters lie in two blocks of 24 codes with the same order, and both lead to
// the same capitalised name.
const char* greek_name(std::uint16_t symbol) {
  if ((symbol >> 8) != 0xa6) return nullptr;
  const int l = symbol & 0xff;
  // 0xa6a3 is two past the start of the capitals and gives "Gamma".
  if (l >= 0xa1 && l <= 0xb8) return greek[l - 0xa1];
  // The small letters start 0x20 higher, so 0xa6c3 gives "Gamma" as well. The codes between the
  // blocks, 0xb9 to 0xc0, fit neither test and end in null.
  if (l >= 0xc1 && l <= 0xd8) return greek[l - 0xc1];
  return nullptr;
}
