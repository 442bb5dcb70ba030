/*
 * Converts UTF-8 to GBK through one iconv descriptor per call and writes to the caller's string
 * only after the whole input has converted.
 */
#include "engine/text/paper/utf8togbk.h"

#include <iconv.h>

#include <cstdio>
#include <vector>

int utf8togbk(const char* input, std::size_t length, std::string* out) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fputs("utf8togbk iconv_open UTF8->GBK failed!\n", stdout);
    return -1;
  }
  // GBK never takes more bytes than the UTF-8 it comes from.
  std::vector<char> buffer(length + 1, 0);
  char* in = const_cast<char*>(input);
  std::size_t in_left = input ? length : 0;
  char* dst = buffer.data();
  // One byte of buffer stays outside this count, so the closing zero fits even when pure ASCII
  // input fills the rest.
  std::size_t out_left = length;
  const std::size_t rc = input ? iconv(cd, &in, &in_left, &dst, &out_left) : iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (rc == static_cast<std::size_t>(-1)) {
    std::fputs("utf8togbk iconv UTF8->GBK failed!\n", stdout);
    iconv_close(cd);
    return -1;
  }
  iconv_close(cd);
  *dst = '\0';
  if (out) out->assign(buffer.data());
  return 0;
}
