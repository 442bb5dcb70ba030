#include "platform/dui/base.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace DuiLib {

bool EqualsNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

DWORD ParseColor(const char* value) {
  if (!value) return 0;
  while (*value == ' ') ++value;
  if (*value == '#') {
    ++value;
    size_t n = 0;
    while (std::isxdigit(static_cast<unsigned char>(value[n]))) ++n;
    if (n == 0 || n > 8) return 0;
    DWORD v = static_cast<DWORD>(std::strtoul(std::string(value, n).c_str(), nullptr, 16));
    if (n <= 6) v |= 0xFF000000;  // no alpha written: opaque
    return v;
  }
  if (value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    return static_cast<DWORD>(std::strtoul(value + 2, nullptr, 16));
  }
  return static_cast<DWORD>(std::strtoul(value, nullptr, 10));
}

static long NextNumber(const char*& p) {
  while (*p == ' ' || *p == ',') ++p;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) {
    // skip a malformed part up to the next separator
    while (*p && *p != ',') ++p;
    return 0;
  }
  p = end;
  // Geometry never needs more; clamping keeps later arithmetic in range.
  if (v > 100000) v = 100000;
  if (v < -100000) v = -100000;
  return v;
}

RECT ParseRect(const char* value) {
  RECT rc{};
  if (!value) return rc;
  const char* p = value;
  rc.left = static_cast<LONG>(NextNumber(p));
  rc.top = static_cast<LONG>(NextNumber(p));
  rc.right = static_cast<LONG>(NextNumber(p));
  rc.bottom = static_cast<LONG>(NextNumber(p));
  return rc;
}

SIZE ParseSize(const char* value) {
  SIZE sz{};
  if (!value) return sz;
  const char* p = value;
  sz.cx = static_cast<LONG>(NextNumber(p));
  sz.cy = static_cast<LONG>(NextNumber(p));
  return sz;
}

bool ParseBool(const char* value) { return value && EqualsNoCase(value, "true"); }

}  // namespace DuiLib
