#include "engine/framework/bytes.h"

#include <cstring>
#include <memory>
#include <new>

int dec_from_int(std::uint32_t value, char* out) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

int dec_to_int(const char* bytes, int length) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  int i = 0;
  while (i < length && p[i] <= 0x20) ++i;
  bool negative = false;
  if (i < length && p[i] == '-') {
    negative = true;
    ++i;
    while (i < length && p[i] <= 0x20) ++i;
  }
  // The sum wraps at 32 bits like the original arithmetic, without undefined behaviour.
  std::uint32_t value = 0;
  for (; i < length && p[i] >= '0' && p[i] <= '9'; ++i) value = value * 10u + (p[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

const char* bytes_find(const char* bytes, int length, unsigned char value) {
  for (int i = 0; i < length; ++i)
    if (static_cast<unsigned char>(bytes[i]) == value) return bytes + i;
  return nullptr;
}

namespace {

// The failure table and scan of the search; fail holds pattern_length + 1 entries.
const char* kmp_search(const char* text, int text_length, const char* pattern, int pattern_length, int* fail) {
  // 1-based: fail[j] is the length of the longest proper border of pattern[0..j).
  fail[1] = 0;
  for (int j = 1, k = 0; j < pattern_length; ++j) {
    while (k > 0 && pattern[j] != pattern[k]) k = fail[k];
    if (pattern[j] == pattern[k]) ++k;
    fail[j + 1] = k;
  }
  for (int i = 0, k = 0; i < text_length; ++i) {
    while (k > 0 && text[i] != pattern[k]) k = fail[k];
    if (text[i] == pattern[k]) ++k;
    if (k == pattern_length) return text + i - pattern_length + 1;
  }
  return nullptr;
}

// The same without a table, for a longer pattern whose table cannot be had.
const char* plain_search(const char* text, int text_length, const char* pattern, int pattern_length) {
  for (int i = 0; i + pattern_length <= text_length; ++i)
    if (std::memcmp(text + i, pattern, static_cast<std::size_t>(pattern_length)) == 0) return text + i;
  return nullptr;
}

}  // namespace

const char* bytes_search(const char* text, int text_length, const char* pattern, int pattern_length) {
  if (text_length < pattern_length || pattern_length < 0) return nullptr;
  if (pattern_length == 0) return text;
  // Patterns of up to 257 bytes use the fixed table; a longer one gets a table of its own size.
  int fixed[258];
  if (pattern_length <= 257) return kmp_search(text, text_length, pattern, pattern_length, fixed);
  std::unique_ptr<int[]> sized(new (std::nothrow) int[static_cast<std::size_t>(pattern_length) + 1]);
  if (!sized) return plain_search(text, text_length, pattern, pattern_length);
  return kmp_search(text, text_length, pattern, pattern_length, sized.get());
}

int bytes_compare_n(const char* a, const char* b, int count) {
  for (int i = 0; i < count; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

int bytes_compare(const char* a, int a_length, const char* b, int b_length) {
  int common = a_length < b_length ? a_length : b_length;
  int c = bytes_compare_n(a, b, common);
  if (c != 0) return c;
  if (a_length == b_length) return 0;
  return a_length > b_length ? 1 : -1;
}

namespace {
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

int bytes_compare_nocase(const char* a, const char* b, int count) {
  for (int i = 0; i < count; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (is_letter(x) && is_letter(y)) {
      x &= ~0x20u;
      y &= ~0x20u;
    }
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

int ring_init(ring* r, void* storage, int capacity) {
  if (r == nullptr) return 0;
  r->read = 0;
  r->write = 0;
  r->storage = static_cast<unsigned char*>(storage);
  r->capacity = capacity;
  return -1;
}

int ring_write(ring* r, const void* data, int count) {
  if (r == nullptr || data == nullptr || count <= 0) return 0;
  int free_space = r->read - r->write;
  if (free_space <= 0) free_space += r->capacity;
  free_space -= 1;
  if (count > free_space) return 0;
  const auto* src = static_cast<const unsigned char*>(data);
  int to_end = r->capacity - r->write;
  if (to_end <= count) {
    std::memcpy(r->storage + r->write, src, static_cast<std::size_t>(to_end));
    std::memcpy(r->storage, src + to_end, static_cast<std::size_t>(count - to_end));
  } else {
    std::memcpy(r->storage + r->write, src, static_cast<std::size_t>(count));
  }
  r->write = (r->write + count) % r->capacity;
  return -1;
}

int ring_read(ring* r, void* out, int* count) {
  if (count == nullptr) return 0;
  if (r == nullptr) {
    *count = 0;
    return 0;
  }
  int available = r->write - r->read;
  if (available < 0) available += r->capacity;
  if (out == nullptr) {
    *count = available;
    return 0;
  }
  int want = *count;
  if (available == 0 || want <= 0) {
    *count = 0;
    return 0;
  }
  if (want > available) {
    want = available;
    *count = want;
  }
  auto* dst = static_cast<unsigned char*>(out);
  int to_end = r->capacity - r->read;
  if (to_end <= want) {
    std::memcpy(dst, r->storage + r->read, static_cast<std::size_t>(to_end));
    std::memcpy(dst + to_end, r->storage, static_cast<std::size_t>(want - to_end));
  } else {
    std::memcpy(dst, r->storage + r->read, static_cast<std::size_t>(want));
  }
  r->read = (r->read + want) % r->capacity;
  return -1;
}
