/*
 * Trims, splits, parses and compares engine text and converts it to and from UTF-16. The wide
 * conversions take a copy of the shared code page name under its lock, copy ASCII text unit by
 * unit where the page allows it, and hand other text to iconv through convert. The std::string
 * trims run the char* versions on the string's own buffer and then shorten it; split_str passes
 * its pieces through trim_blank.
 */
#include "engine/framework/text.h"

#include <errno.h>
#include <iconv.h>
#include <strings.h>

#include "platform/base/mutex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace scom {
namespace {

inline unsigned char ub(char c) { return static_cast<unsigned char>(c); }

// A function-local static is built on first use, so a conversion run from another file's static
// initialiser still finds the lock ready.
vek::Mutex& codepage_lock() {
  static vek::Mutex m;
  return m;
}
std::string& codepage_name() REQUIRES(codepage_lock()) {
  static std::string name = "GBK";
  return name;
}

// Converts len bytes of in from one charset to another; false on any conversion error.
bool convert(const char* to, const char* from, const char* in, std::size_t len, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buf(len * 4 + 16, '\0');
  char* src = const_cast<char*>(in);
  std::size_t srcLeft = len;
  char* dst = buf.data();
  std::size_t dstLeft = buf.size();
  bool ok = true;
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        // iconv has already moved src and srcLeft past what it converted, so the loop resumes
        // there. dst is rebuilt from the used count because resize may move the storage.
        std::size_t used = buf.size() - dstLeft;
        buf.resize(buf.size() * 2);
        dst = buf.data() + used;
        dstLeft = buf.size() - used;
        continue;
      }
      // An invalid or cut-off character ends the work, and the output so far is dropped: a text
      // converts whole or not at all.
      ok = false;
      break;
    }
  }
  // A call with null input writes the closing shift sequence that a stateful charset may need.
  if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) ok = false;
  iconv_close(cd);
  if (!ok) return false;
  buf.resize(buf.size() - dstLeft);
  *out = std::move(buf);
  return true;
}

// Code pages whose bytes below 0x80 are ASCII, one byte a character: text of such bytes alone
// converts without a converter (node and attribute names, which are nearly all the engine's
// conversions, are ASCII).
bool ascii_compatible(const std::string& codepage) {
  // A page missing here costs only speed, since its text goes through iconv. A page whose low
  // bytes are not ASCII must stay out, or its text would be copied unconverted.
  static const char* const names[] = {"GBK", "CP936", "GB2312", "GB18030", "BIG5", "BIG5-HKSCS", "CP950",
                                      "UTF-8", "UTF8", "ASCII", "US-ASCII", "ISO-8859-1", "LATIN1"};
  for (const char* n : names)
    if (strcasecmp(n, codepage.c_str()) == 0) return true;
  return false;
}

template <class Char>
bool all_ascii(const Char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[i])) >= 0x80) return false;
  return true;
}

}  // namespace

std::size_t trim_blank(char* text) {
  if (!text) return 0;
  std::size_t len = std::strlen(text);
  std::size_t b = 0;
  while (b < len && ub(text[b]) <= 0x20) ++b;
  std::size_t e = len;
  while (e > b && ub(text[e - 1]) <= 0x20) --e;
  if (b > 0) std::memmove(text, text + b, e - b);
  text[e - b] = '\0';
  return e - b;
}

std::size_t trim_blank(std::string& text) {
  std::size_t n = trim_blank(text.data());
  text.resize(n);
  return n;
}

bool is_gbk_pair(const char* p) { return p && p[0] != 0 && (ub(p[0]) & 0x80) && p[1] != 0; }

bool is_quote(char c) { return c == '\'' || c == '"'; }

// Runs forward because a byte met from the end could be a character or the second half of a pair:
// with extra 'a', the bytes B0 61 stay whole when gbk is set and lose the 61 when it is not. With
// gbk set, A1 A1 68 69 A1 A1 gives begin 2, end 4 and length 2.
std::size_t trim_gbk(char* text, char extra, bool gbk) {
  if (!text) return 0;
  std::size_t len = std::strlen(text);
  // A plain space (0x20) stays unless it is passed as extra, unlike in trim_blank.
  auto blank_byte = [&](char c) { return ub(c) < 0x20 || (extra != 0 && c == extra); };
  // Walk characters from the start: the first non-blank character starts the kept part, the
  // end of the last non-blank character ends it.
  std::size_t i = 0, begin = len, end = 0;
  while (i < len) {
    std::size_t w = 1;
    bool blank;
    if (gbk && is_gbk_pair(text + i)) {
      // is_gbk_pair requires a non-zero second byte, so this step cannot jump over the terminator.
      w = 2;
      blank = ub(text[i]) == 0xA1 && ub(text[i + 1]) == 0xA1;
    } else {
      blank = blank_byte(text[i]);
    }
    if (!blank) {
      if (begin == len) begin = i;
      end = i + w;
    }
    i += w;
  }
  if (begin == len) {
    text[0] = '\0';
    return 0;
  }
  std::size_t n = end - begin;
  if (begin > 0) std::memmove(text, text + begin, n);
  text[n] = '\0';
  return n;
}

std::size_t trim_gbk(std::string& text, char extra, bool gbk) {
  std::size_t n = trim_gbk(text.data(), extra, gbk);
  text.resize(n);
  return n;
}

void split_str(const char* delims, const char* text, std::vector<std::string>* out, bool trim,
               bool drop_empty) {
  if (!out || !text || !*text) return;
  const char* d = delims ? delims : "";
  const char* start = text;
  for (const char* p = text;; ++p) {
    // Tested before strchr, which would also find the terminator of the delimiter list.
    bool at_end = *p == '\0';
    if (at_end || std::strchr(d, *p)) {
      // The length cap applies before trimming. "a,,b" cut at "," gives "a", "" and "b", or "a"
      // and "b" with drop_empty.
      std::string piece(start, std::min<std::size_t>(p - start, k_split_piece_max));
      if (trim || drop_empty) trim_blank(piece);
      if (!(drop_empty && piece.empty())) out->push_back(std::move(piece));
      if (at_end) break;
      start = p + 1;
    }
  }
}

void set_engine_codepage(const std::string& name) {
  vek::MutexLock g(codepage_lock());
  codepage_name() = name.empty() ? "GBK" : name;
}

std::string engine_codepage() {
  vek::MutexLock g(codepage_lock());
  return codepage_name();
}

std::u16string a2w_str(const std::string& text) {
  // One copy of the name serves both the ASCII test and the converter, so a concurrent
  // set_engine_codepage cannot mix two pages in one conversion.
  const std::string codepage = engine_codepage();
  if (all_ascii(text.data(), text.size()) && ascii_compatible(codepage)) return std::u16string(text.begin(), text.end());
  std::string out;
  if (text.empty() || !convert("UTF-16LE", codepage.c_str(), text.data(), text.size(), &out)) return {};
  // Naming the byte order in "UTF-16LE" keeps iconv from writing a byte order mark, so the output
  // holds text units alone.
  std::u16string w(out.size() / 2, u'\0');
  std::memcpy(w.data(), out.data(), w.size() * 2);
  return w;
}

std::string w2a_str(const std::u16string& text) {
  const std::string codepage = engine_codepage();
  if (all_ascii(text.data(), text.size()) && ascii_compatible(codepage)) {
    std::string narrow(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) narrow[i] = static_cast<char>(text[i]);
    return narrow;
  }
  std::string out;
  if (text.empty() ||
      !convert(codepage.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2, &out))
    return {};
  return out;
}

std::u16string a2w(const char* text) { return text ? a2w_str(text) : std::u16string(); }
std::string w2a(const char16_t* text) { return text ? w2a_str(text) : std::string(); }

std::int32_t str_to_int(const char* text) {
  if (!text) return 0;
  // The unsigned step keeps the low 32 bits: "4294967297" gives 1.
  long long v = std::strtoll(text, nullptr, 0);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

double str_to_double(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }
float str_to_float(const char* text) { return static_cast<float>(str_to_double(text)); }

bool str_to_bool(const char* text) {
  if (!text) return false;
  if (strcasecmp(text, "true") == 0) return true;
  if (strcasecmp(text, "false") == 0) return false;
  // "yes" has no digits, reads as 0 and so is false; "2" is true.
  return str_to_int(text) != 0;
}

int str_compare(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int c = std::strcmp(a, b);  // strcmp compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace scom
