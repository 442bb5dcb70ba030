/*
 * Gives both key kinds their printing, and string keys a hash, a comparison by content and a heap
 * copy that release must free.
 */
#include "engine/lm/map.h"

#include <cstring>
#include <ostream>

namespace ngramkit {

void KeyTraits<WordIndex>::print(std::ostream& out, WordIndex k) { out << k; }

std::uint32_t KeyTraits<const char*>::hash(const char* k) {
  std::uint32_t h = 0;
  // The signed cast makes bytes above 127 hash alike on every platform; "ab" gives 97 * 9 + 98 =
  // 971.
  for (const char* p = k; *p; ++p) h = h * 9u + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(*p)));
  return h;
}

bool KeyTraits<const char*>::equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* KeyTraits<const char*>::copy(const char* k) {
  const std::size_t n = std::strlen(k) + 1;
  char* c = new char[n];
  std::memcpy(c, k, n);
  return c;
}

void KeyTraits<const char*>::release(const char* k) { delete[] k; }

void KeyTraits<const char*>::print(std::ostream& out, const char* k) { out << k; }

}  // namespace ngramkit
