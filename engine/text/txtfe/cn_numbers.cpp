/*
 * Turns digit strings into GBK hanzi, either digit by digit or as a number with units, and divides
 * telephone numbers already in hanzi into digit groups. fe_cn_decimal gives the part before the
 * first point to fe_cn_cardinal and the part after it to fe_digit_hanzi. fe_phone_groups takes the
 * leading group from the prefix table and lets fe_split_groups divide the remainder. In
 * fe_digit_hanzi and fe_cn_decimal, *room enters as the buffer size in bytes and leaves as the
 * bytes written, 0 on failure.
 */
#include "engine/text/txtfe/cn_numbers.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/heap.h"

namespace txtfe {

namespace {

// GBK: 零一二三四五六七八九, 幺, 两, 十百千, 亿, 万, 点.
const std::uint8_t digit_gbk[10][2] = {{0xc1, 0xe3}, {0xd2, 0xbb}, {0xb6, 0xfe}, {0xc8, 0xfd}, {0xcb, 0xc4},
                                       {0xce, 0xe5}, {0xc1, 0xf9}, {0xc6, 0xdf}, {0xb0, 0xcb}, {0xbe, 0xc5}};
const std::uint8_t yao_gbk[2] = {0xe7, 0xdb};
const std::uint8_t liang_gbk[2] = {0xc1, 0xbd};
const std::uint8_t small_unit_gbk[4][2] = {{0, 0}, {0xca, 0xae}, {0xb0, 0xd9}, {0xc7, 0xa7}};
const std::uint8_t yi_gbk[2] = {0xd2, 0xda};
const std::uint8_t wan_gbk[2] = {0xcd, 0xf2};
const std::uint8_t dian_gbk[2] = {0xb5, 0xe3};

// The telephone prefix table: the first group's length and its prefixes.
const struct {
  // A 5 is output as two groups, 2 and 3. The first matching row wins, so "0" must stay below the
  // longer prefixes starting with 0; above them, 010 would get 4 instead of 3.
  std::uint8_t first;
  const char* prefixes;
} phone_rows[9] = {{3, "13;15"},
                   {4, "013"},
                   {3, "010;02"},
                   {4, "0755;0512;0571;0577;0574;0898"},
                   {5, "0828;0829;084;086;080;098"},
                   {4, "0"},
                   {3, "168"},
                   {3, "126;127;128;129"},
                   {3, "19"}};

void put(std::uint8_t** out, int* count, const std::uint8_t* gbk) {
  (*out)[0] = gbk[0];
  (*out)[1] = gbk[1];
  *out += 2;
  *count += 2;
}

// The digit a hanzi stands for (幺 1, 两 2), -1 for none.
int hanzi_digit(const std::uint8_t* h) {
  for (int d = 0; d < 10; ++d)
    if (h[0] == digit_gbk[d][0] && h[1] == digit_gbk[d][1]) return d;
  if (h[0] == yao_gbk[0] && h[1] == yao_gbk[1]) return 1;
  if (h[0] == liang_gbk[0] && h[1] == liang_gbk[1]) return 2;
  return -1;
}

}  // namespace

bool fe_digit_hanzi(std::uint8_t* destination, int length, int* room, const std::uint8_t* digits, bool one_as_yao) {
  if (length < 0 || *room / 2 < length) {
    *room = 0;
    return false;
  }
  std::uint8_t* out = destination;
  int count = 0;
  for (int i = 0; i < length; ++i) {
    const std::uint8_t c = digits[i];
    // The point must be tested first: its low nibble is 14, which the masking below would read as
    // 4.
    if (c == '.') put(&out, &count, dian_gbk);
    else if ((c & 0x0f) == 1 && one_as_yao) put(&out, &count, yao_gbk);
    else put(&out, &count, digit_gbk[(c & 0x0f) % 10]);
  }
  *room = count;
  return true;
}

// Has no bounds check: the caller provides 4 bytes per digit, enough for a hanzi and a unit each.
void fe_cn_cardinal(std::uint8_t** out, int* count, const std::uint8_t* digits, int length) {
  if (length <= 0) return;
  int at = 0;
  while (at < length && digits[at] == '0') ++at;
  if (at == length) {
    put(out, count, digit_gbk[0]);
    return;
  }
  int n = length - at;
  if (n > fe_cn_cardinal_max_digits) {
    // Past the 亿 scales: digit by digit rather than repeated units.
    log_warning("txtfe::fe_cn_cardinal a value of %d digits is read digit by digit.", n);
    for (; at < length; ++at) put(out, count, digit_gbk[(digits[at] & 0x0f) % 10]);
    return;
  }
  // The first group takes the odd digits so that later groups start on multiples of four: 12345
  // splits as 1 and 2345.
  int group = n % 4 == 0 ? 4 : n % 4;
  bool zeros_before = false;  // the previous group ended with pending zeros
  bool first_group = true;
  while (n > 0) {
    int left = group;  // digits of this group still to read
    bool pending = false;
    bool any = false;  // a non-zero digit in this group
    // A leading pair starting with 1 drops the 一: 12 gives 十二, while 112 gives 一百一十二.
    if (first_group && group == 2 && digits[at] == '1') {
      put(out, count, small_unit_gbk[1]);
      any = true;
      ++at;
      --left;
      --n;
      if (digits[at] == '2') {
        put(out, count, digit_gbk[2]);
        ++at;
        --left;
        --n;
      }
    }
    for (; left > 0; --left, ++at, --n) {
      const int d = (digits[at] & 0x0f) % 10;
      const int position = left - 1;
      if (d == 0) {
        pending = true;
        continue;
      }
      // A run of zeros yields one 零, and only once a non-zero digit follows: 1001 is 一千零一, 100 is
      // 一百.
      if (pending || zeros_before) put(out, count, digit_gbk[0]);
      pending = false;
      zeros_before = false;
      // 200 gives 两百 and 20000 两万, but 20 gives 二十 and a final 2 stays 二.
      const bool liang = !any && d == 2 && position != 1 && n > 1;
      put(out, count, liang ? liang_gbk : digit_gbk[d]);
      if (position > 0) put(out, count, small_unit_gbk[position]);
      any = true;
    }
    // Without this exit the 亿 test below would also hold for n = 0.
    if (n == 0) break;
    // An all-zero group gets no 万, but 亿 is still due: 13 digits, 1 and twelve zeros, give 一万亿.
    if (n % 8 == 4) {
      if (any) put(out, count, wan_gbk);
    } else if (n % 8 == 0) {
      put(out, count, yi_gbk);
    }
    zeros_before = zeros_before || pending;
    group = 4;
    first_group = false;
  }
}

bool fe_cn_decimal(int* room, const std::uint8_t* digits, int length, std::uint8_t* destination) {
  if (length < 0 || length > *room / 4) {
    *room = 0;
    return false;
  }
  int point = -1;
  for (int i = 0; i < length && point < 0; ++i)
    if (digits[i] == '.') point = i;
  std::uint8_t* out = destination;
  int count = 0;
  if (point < 0) {
    fe_cn_cardinal(&out, &count, digits, length);
  } else if (point == length - 1) {
    // A lone point is read as 点; otherwise a trailing point is dropped.
    if (length == 1) put(&out, &count, dian_gbk);
    else fe_cn_cardinal(&out, &count, digits, length - 1);
  } else {
    if (point == 0) put(&out, &count, digit_gbk[0]);
    else fe_cn_cardinal(&out, &count, digits, point);
    put(&out, &count, dian_gbk);
    // The check of 4 bytes per character above leaves enough room here, so this call cannot fail.
    int rest = *room - count;
    fe_digit_hanzi(out, length - point - 1, &rest, digits + point + 1, false);
    count += rest;
  }
  *room = count;
  return true;
}

bool fe_phone_prefix(const char* prefixes, const std::uint8_t* hanzi, int bytes) {
  const char* p = prefixes;
  while (*p != 0) {
    int i = 0;
    bool match = true;
    for (; p[i] != 0 && p[i] != ';'; ++i)
      if (match && (2 * i + 1 >= bytes || hanzi_digit(hanzi + 2 * i) != p[i] - '0')) match = false;
    // An empty prefix does not count as a match.
    if (match && i > 0) return true;
    p += i;
    if (*p == ';') ++p;
  }
  return false;
}

// On success *parts changes from the capacity to the number of groups.
bool fe_split_groups(int count, std::uint8_t* groups, int* parts) {
  const int room = *parts;
  if (count <= 4) {
    if (room < 1) return false;
    groups[0] = static_cast<std::uint8_t>(count);
    *parts = 1;
    return true;
  }
  // Refusing 5 makes the caller's loop back up from 4 to 3: 9 becomes 3, 4, 2.
  if (count == 5 || room < 2) return false;
  for (int part = 4; part >= 3; --part) {
    int rest = room - 1;
    if (fe_split_groups(count - part, groups + 1, &rest)) {
      groups[0] = static_cast<std::uint8_t>(part);
      *parts = rest + 1;
      return true;
    }
  }
  return false;
}

int fe_phone_groups(int bytes, std::uint8_t* groups, const std::uint8_t* hanzi) {
  const int digits = bytes / 2;
  int b = 0;
  if (digits >= 8)
    for (const auto& row : phone_rows)
      if (fe_phone_prefix(row.prefixes, hanzi, bytes)) {
        b = row.first;
        break;
      }
  int n = 0;
  if (b == 5) {
    groups[n++] = 2;
    groups[n++] = 3;
  } else if (b != 0) {
    groups[n++] = static_cast<std::uint8_t>(b);
  }
  const int d = digits - b;
  if (d <= 0) return n;
  if (d == 5) {
    groups[n++] = 2;
    groups[n++] = 3;
    return n;
  }
  std::uint8_t parts[32];
  int count = static_cast<int>(sizeof parts);
  if (!fe_split_groups(d, parts, &count)) return n;
  // Reversed, so 7 digits split as 4, 3 come out as 3, 4; an 11-digit number starting with 0755
  // gives 4, 3, 4.
  for (int k = count - 1; k >= 0; --k) groups[n++] = parts[k];
  return n;
}

}  // namespace txtfe
