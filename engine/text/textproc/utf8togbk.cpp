/*
 * Runs each conversion through one shared routine, convert, driven by a constant record that holds
 * the encoding names, the messages and the rule for sizing the output buffer. The three public
 * functions only choose the record. The converter is opened and closed within each call, so
 * nothing is kept between calls.
 */
#include "engine/text/textproc/utf8togbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

struct conversion {
  const char* to;
  const char* from;
  const char* open_failed;
  // Bytes to allocate for an input of length bytes, terminator included; it must cover the longest
  // possible output, as convert makes one iconv call and does not grow the buffer.
  std::size_t (*buffer_size)(std::size_t length);
  bool print_errno;         // the error's name first
  const char* run_failed;   // then this (may be null)
};

void print_errno_name(int error) {
  const char* name = error == E2BIG ? "E2BiG" : error == EINVAL ? "EINVAL" : error == EILSEQ ? "EILSEQ" : nullptr;
  if (name) std::fputs(name, stdout);
}

int convert(const conversion& c, const char* input, std::size_t length, std::string* out) {
  iconv_t cd = iconv_open(c.to, c.from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fputs(c.open_failed, stdout);
    return -1;
  }
  const std::size_t size = c.buffer_size(input ? length : 0);
  std::vector<char> buffer(size, 0);
  char* in = const_cast<char*>(input);
  std::size_t in_left = input ? length : 0;
  char* dst = buffer.data();
  // One byte stays for the terminator.
  std::size_t out_left = size - 1;
  errno = 0;
  const std::size_t rc = input ? iconv(cd, &in, &in_left, &dst, &out_left) : iconv(cd, nullptr, nullptr, &dst, &out_left);
  if (rc == static_cast<std::size_t>(-1)) {
    // Saved first, because the printing and iconv_close may change errno.
    const int error = errno;
    if (c.print_errno) print_errno_name(error);
    if (c.run_failed) std::fputs(c.run_failed, stdout);
    iconv_close(cd);
    return -1;
  }
  iconv_close(cd);
  *dst = '\0';
  if (out) out->assign(buffer.data());
  return 0;
}

std::size_t one_more(std::size_t length) { return length + 1; }
// A two-byte GBK character can take three bytes in UTF-8, so 4 input bytes may need 6; 2 * 4 + 2 =
// 10 leaves room.
std::size_t twice_and_two(std::size_t length) { return 2 * length + 2; }

const conversion k_utf8_to_gbk{"GBK", "UTF-8", "utf8togbk iconv_open UTF8->GBK failed!\n", one_more, false,
                               "utf8togbk iconv UTF8->GBK failed!\n"};
const conversion k_gbk_to_utf8{"UTF-8", "GBK", "gbk2utf8 iconv_open GBK->UTF8 failed!", twice_and_two, true, nullptr};
const conversion k_wide_to_gbk{"GBK", "UTF-16LE", "wchar2gbk iconv_open WCHAR_T->GBK failed!", one_more, true,
                               "wchar2gbk iconv WCHAR_T->GBK failed!\n"};

}  // namespace

int utf8togbk(const char* input, std::size_t length, std::string* out) { return convert(k_utf8_to_gbk, input, length, out); }
int gbk2utf8(const char* input, std::size_t length, std::string* out) { return convert(k_gbk_to_utf8, input, length, out); }
int wchar2gbk(const char* input, std::size_t length, std::string* out) { return convert(k_wide_to_gbk, input, length, out); }
