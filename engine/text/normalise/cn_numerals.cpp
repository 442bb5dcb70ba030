/*
 * Writes ASCII numbers as two-byte Chinese characters, either digit by digit or as a full number
 * with units, and splits phone numbers into short digit groups. Number reading cuts at the first
 * point: the integer part goes through cn_read_integer, the fraction through cn_read_digits. The
 * phone side works on digits already in Chinese characters: prefix tables take a country and an
 * area group off the front, and a recursive split divides the rest. The int results of the readers
 * and tests use -1 for yes and 0 for no.
 */
#include "engine/text/normalise/cn_numerals.h"

#include <cstring>

namespace {

const char* const digit_chars[10] = {"\xc1\xe3", "\xd2\xbb", "\xb6\xfe", "\xc8\xfd", "\xcb\xc4",
                                     "\xce\xe5", "\xc1\xf9", "\xc6\xdf", "\xb0\xcb", "\xbe\xc5"};
const char yao_char[] = "\xe7\xdb";
const char liang_char[] = "\xc1\xbd";
const char ten_char[] = "\xca\xae";
const char hundred_char[] = "\xb0\xd9";
const char thousand_char[] = "\xc7\xa7";
const char wan_char[] = "\xcd\xf2";
const char yi_char[] = "\xd2\xda";
const char point_char[] = "\xb5\xe3";

void put(char** pos, int* count, const char* ch) {
  (*pos)[0] = ch[0];
  (*pos)[1] = ch[1];
  *pos += 2;
  *count += 2;
}

// Takes the low four bits, so a non-digit can give 10 to 15; callers that index digit_chars reduce
// the result modulo 10.
int digit_of(char c) { return static_cast<unsigned char>(c) & 0x0f; }

bool same(const char* a, const char* b) { return a[0] == b[0] && a[1] == b[1]; }

// The ASCII digit of a Chinese digit character, or -1.
int chinese_digit(const char* ch) {
  for (int d = 0; d < 10; ++d)
    if (same(ch, digit_chars[d])) return d;
  if (same(ch, yao_char)) return 1;
  if (same(ch, liang_char)) return 2;
  return -1;
}

// Rows are tried in order and the first match wins, so the catch-all "0" must stay below the
// longer prefixes that begin with 0. The group is the number of digits taken, which can exceed the
// prefix: "13" takes 3 and "084" takes 5.
const struct {
  const char* prefixes;
  int group;
} country_rows[] = {{"86", 2},
                    {"852;853;886", 3},
                    {"106;193", 3},
                    {"0086", 4},
                    {"00852;00853;00886", 5},
                    {"17951;17911;17912;17950;17909;12593", 5}},
  area_rows[] = {{"13;15", 3},
                 {"013", 4},
                 {"010;02", 3},
                 {"400;800", 3},
                 {"0755;0512;0571;0577;0574;0898", 4},
                 {"0828;0829;084;086;080;098", 5},
                 {"0", 4},
                 {"168", 3},
                 {"126;127;128;129", 3},
                 {"19", 3}};

// Writes a prefix group: 5 as 2, 3; 6 as 3, 3; any other length as one group.
int put_prefix_group(int length, std::uint8_t* groups, int at) {
  if (length == 5) {
    groups[at++] = 2;
    groups[at++] = 3;
  } else if (length == 6) {
    groups[at++] = 3;
    groups[at++] = 3;
  } else if (length > 0) {
    groups[at++] = static_cast<std::uint8_t>(length);
  }
  return at;
}

}  // namespace

int cn_read_digits(const char* text, int n, char* out, int* cap, bool yao) {
  // The capacity is in bytes at two per character. On success it becomes the bytes written; on
  // failure it is left alone. No terminator is added.
  if (n < 0 || *cap / 2 < n) return 0;
  *cap = 2 * n;
  char* pos = out;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // Must be tested before the digits: the low bits of '.' are 14, which would come out as digit
    // 4.
    if (text[i] == '.') put(&pos, &count, point_char);
    else if (digit_of(text[i]) == 1 && yao && n > 1) put(&pos, &count, yao_char);
    else put(&pos, &count, digit_chars[digit_of(text[i]) % 10]);
  }
  return -1;
}

// Appends at the caller's position and count without any bounds check, so the caller must have
// reserved the room.
void cn_read_integer(char** out_pos, int* out_count, const char* text, int n) {
  if (n <= 0) return;
  int at = 0;
  while (at < n && text[at] == '0') ++at;
  if (at == n) {
    put(out_pos, out_count, digit_chars[0]);
    return;
  }
  static const char* const units[4] = {thousand_char, hundred_char, ten_char, nullptr};
  int left = n - at;
  // The first group takes the odd digits so that later ones are full fours: 5 digits split as 1
  // and 4.
  int group = left % 4 == 0 ? 4 : left % 4;
  bool start = true;
  bool previous_ended_in_zeros = false;
  while (left > 0) {
    int zeros = 0;
    bool any = false;
    bool first_in_group = true;
    int k = 0;
    if (start && group == 2 && text[at] == '1') {
      // 1x at the very start reads 十x: no 一; 12 is 十二 at once.
      put(out_pos, out_count, ten_char);
      any = true;
      first_in_group = false;
      ++at;
      --left;
      k = 1;
      if (text[at] == '2') {
        put(out_pos, out_count, digit_chars[2]);
        ++at;
        --left;
        k = 2;
      }
    }
    start = false;
    for (; k < group; ++k, ++at, --left) {
      const int d = digit_of(text[at]) % 10;
      const int place = 4 - group + k;  // 0 thousands .. 3 units
      if (d == 0) {
        ++zeros;
        continue;
      }
      // A run of zeros gives one zero character, and only once a nonzero digit follows: 10005
      // reads 1, wan, 0, 5, while 1000 gets none.
      if (zeros > 0 || previous_ended_in_zeros) {
        put(out_pos, out_count, digit_chars[0]);
        zeros = 0;
        previous_ended_in_zeros = false;
      }
      // Here left still counts the current digit, so a 2 that ends the number keeps the plain
      // form: 200 starts with liang, but 2, 20 and the end of 10002 do not use it.
      if (d == 2 && first_in_group && place != 2 && left > 1) put(out_pos, out_count, liang_char);
      else put(out_pos, out_count, digit_chars[d]);
      if (units[place] != nullptr) put(out_pos, out_count, units[place]);
      any = true;
      first_in_group = false;
    }
    if (zeros > 0 || !any) previous_ended_in_zeros = true;
    if (left > 0) {
      // Written even after an empty group, unlike wan: in 1 followed by twelve zeros the first
      // group gives 1 and wan, and the empty second group must still add yi.
      if (left % 8 == 0) put(out_pos, out_count, yi_char);
      else if (any) put(out_pos, out_count, wan_char);
    }
    group = 4;
  }
}

int cn_read_number(const char* text, int n, char* out, int* cap) {
  // The only bound on cn_read_integer's output. Four bytes per input character cover a digit and
  // its unit; a skipped zero pays for a written zero character.
  if (n < 0 || *cap / 4 < n) return 0;
  char* pos = out;
  int count = 0;
  const void* found = n > 0 ? std::memchr(text, '.', static_cast<std::size_t>(n)) : nullptr;
  const int point = found != nullptr ? static_cast<int>(static_cast<const char*>(found) - text) : -1;
  if (point < 0) {
    cn_read_integer(&pos, &count, text, n);
  } else if (point == n - 1) {
    // A trailing point is dropped, so "5." reads as 5; a lone "." reads as the point itself.
    if (n == 1) put(&pos, &count, point_char);
    else cn_read_integer(&pos, &count, text, n - 1);
  } else {
    if (point == 0) put(&pos, &count, digit_chars[0]);
    else cn_read_integer(&pos, &count, text, point);
    put(&pos, &count, point_char);
    int room = 2 * (n - point - 1);
    cn_read_digits(text + point + 1, n - point - 1, pos, &room, false);
    count += room;
  }
  *cap = count;
  return -1;
}

// Accepts liang as a digit but not yao, although chinese_digit maps both.
int cn_is_digit_char(const char* ch) { return chinese_digit(ch) >= 0 && !same(ch, yao_char) ? -1 : 0; }

int cn_is_unit_char(const char* ch) {
  return same(ch, ten_char) || same(ch, hundred_char) || same(ch, thousand_char) || same(ch, yi_char) ||
                 same(ch, wan_char) || same(ch, point_char)
             ? -1
             : 0;
}

int cn_is_big_unit_char(const char* ch) { return same(ch, yi_char) || same(ch, wan_char) ? -1 : 0; }

int cn_match_prefix_list(const char* list, const char* digits, int bytes) {
  const char* p = list;
  while (*p != '\0') {
    const char* end = std::strchr(p, ';');
    const int length = end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
    bool match = length > 0 && 2 * length <= bytes;
    // Compares by value, so a 1 written as yao matches a '1' in the list just as the ordinary
    // character does.
    for (int i = 0; match && i < length; ++i) match = chinese_digit(digits + 2 * i) == p[i] - '0';
    if (match) return -1;
    if (end == nullptr) break;
    p = end + 1;
  }
  return 0;
}

int phone_country_group(const char* digits, int n) {
  if (n < 8) return 0;
  for (const auto& row : country_rows)
    if (cn_match_prefix_list(row.prefixes, digits, 2 * n) != 0) return row.group;
  return 0;
}

int phone_area_group(const char* digits, int n) {
  if (n < 8) return 0;
  for (const auto& row : area_rows)
    if (cn_match_prefix_list(row.prefixes, digits, 2 * n) != 0) return row.group;
  return 0;
}

// Fills a zero-terminated list of groups of 4 or 3, with the remainder last, preferring 4. Five is
// refused because it would leave a 1 or a 2 after the first group, so 9 backs off from 4 + 5 to 3,
// 4, 2.
int phone_split_groups(int n, std::uint8_t* groups) {
  if (n <= 0) {
    groups[0] = 0;
    return -1;
  }
  if (n <= 4) {
    groups[0] = static_cast<std::uint8_t>(n);
    groups[1] = 0;
    return -1;
  }
  if (n == 5) {
    groups[0] = 0;
    return 0;
  }
  for (int first = 4; first >= 3; --first) {
    if (phone_split_groups(n - first, groups + 1) != 0) {
      groups[0] = static_cast<std::uint8_t>(first);
      return -1;
    }
  }
  groups[0] = 0;
  return 0;
}

// With 11 digits starting 138 there is no country match, the area row "13" takes 3, and the
// remaining 8 give 3, 4, 4. The output needs room for 16 bytes: up to 15 groups and the
// terminating zero.
int phone_group_digits(const char* digits, int byte_len, std::uint8_t* groups) {
  const int n = byte_len / 2;
  int at = 0;
  int used = 0;
  const int country = phone_country_group(digits, n);
  if (country > 0 && country <= n) {
    at = put_prefix_group(country, groups, at);
    used += country;
  }
  // Fewer than 8 digits left after the country group means no area group.
  const int area = phone_area_group(digits + 2 * used, n - used);
  if (area > 0 && area <= n - used) {
    at = put_prefix_group(area, groups, at);
    used += area;
  }
  const int d = n - used;
  // Handled here because phone_split_groups refuses 5.
  if (d == 5) {
    groups[at++] = 2;
    groups[at++] = 3;
  } else if (d > 0) {
    // The split puts its short group last, so it is copied backwards to put it first: 7 digits
    // split as 4, 3 and are stored as 3, 4.
    std::uint8_t rest[64] = {};
    if (d <= 4 * 15 && phone_split_groups(d, rest) != 0) {
      int k = 0;
      while (rest[k] != 0) ++k;
      while (k > 0 && at < 15) groups[at++] = rest[--k];
    }
  }
  groups[at] = 0;
  return at;
}
