// Code-page conversions over iconv. Each thread keeps its own conversion descriptors.
#include "platform/win/codepage.h"

#include <iconv.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

static_assert(std::endian::native == std::endian::little, "wide text is stored as UTF-16LE");

std::atomic<UINT> g_acp{CP_UTF8};

const char* IconvName(UINT cp) {
  if (cp == CP_ACP) cp = g_acp.load();
  switch (cp) {
    case CP_UTF8: return "UTF-8";
    case CP_GBK: return "GBK";
    default: return nullptr;
  }
}
const char kWide[] = "UTF-16LE";

class Converters {
 public:
  ~Converters() {
    for (auto& [k, cd] : map_) iconv_close(cd);
  }
  iconv_t Get(const char* to, const char* from) {
    auto key = std::make_pair(std::string(to), std::string(from));
    auto it = map_.find(key);
    if (it != map_.end()) {
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return it->second;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    map_.emplace(key, cd);
    return cd;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> map_;
};

thread_local Converters t_converters;

enum class Result { kOk, kInvalid, kUnsupported };

// Converts a whole buffer. On EILSEQ, *failAt is the offset of the offending input.
Result Iconv(const char* to, const char* from, const char* in, size_t inBytes, std::string* out,
             size_t* failAt = nullptr) {
  iconv_t cd = t_converters.Get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return Result::kUnsupported;
  out->clear();
  char* src = const_cast<char*>(in);
  size_t left = inBytes;
  char buf[4096];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      if (failAt) *failAt = static_cast<size_t>(src - in);
      return Result::kInvalid;  // EILSEQ, or EINVAL for a sequence cut at the end
    }
  }
  char* dst = buf;
  size_t room = sizeof buf;
  if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return Result::kInvalid;
  out->append(buf, static_cast<size_t>(dst - buf));
  return Result::kOk;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string BytesToWide(const std::string& bytes) {
  std::u16string w(bytes.size() / 2, u'\0');
  std::memcpy(w.data(), bytes.data(), w.size() * 2);
  return w;
}

// Narrow -> narrow/wide through a named pair; empty + error on failure.
std::string Convert(const char* to, const char* from, const char* in, size_t bytes, bool* ok) {
  std::string out;
  *ok = Iconv(to, from, in, bytes, &out) == Result::kOk;
  SetLastError(*ok ? ERROR_SUCCESS : ERROR_NO_UNICODE_TRANSLATION);
  if (!*ok) out.clear();
  return out;
}

std::string ConvertNarrow(const char* to, const char* from, std::string_view in) {
  bool ok;
  return Convert(to, from, in.data(), in.size(), &ok);
}

std::u16string NarrowToWide(const char* from, std::string_view in) {
  bool ok;
  return BytesToWide(Convert(kWide, from, in.data(), in.size(), &ok));
}

std::string WideToNarrow(const char* to, std::u16string_view in) {
  bool ok;
  return Convert(to, kWide, reinterpret_cast<const char*>(in.data()), in.size() * 2, &ok);
}

}  // namespace

UINT GetACP() { return g_acp.load(); }

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* src, int srcLen, char16_t* dst, int dstLen) {
  const char* from = IconvName(codePage);
  if (!from || !src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  std::string bytes;
  if (Iconv(kWide, from, src, n, &bytes) != Result::kOk) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  size_t units = bytes.size() / 2;
  if (dstLen == 0) return static_cast<int>(units);
  if (units > static_cast<size_t>(dstLen)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, bytes.data(), units * 2);
  return static_cast<int>(units);
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  const char* to = IconvName(codePage);
  if (!to || !src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
      (std::strcmp(to, "UTF-8") == 0 && (defaultChar || usedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = static_cast<size_t>(srcLen);
  if (srcLen == -1) {
    n = 0;
    while (src[n]) ++n;
    ++n;
  }
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  std::string out;
  size_t pos = 0;
  while (pos < n) {
    std::string part;
    size_t failAt = 0;
    Result r = Iconv(to, kWide, reinterpret_cast<const char*>(src + pos), (n - pos) * 2, &part, &failAt);
    out += part;
    if (r == Result::kOk) break;
    // A valid character the target cannot represent takes the default character; anything
    // else (an unpaired surrogate) is an error.
    size_t at = pos + failAt / 2;
    size_t width = 0;
    if (r == Result::kInvalid && std::strcmp(to, "UTF-8") != 0 && at < n) {
      if (IsHigh(src[at]) && at + 1 < n && IsLow(src[at + 1])) {
        width = 2;
      } else if (!IsHigh(src[at]) && !IsLow(src[at])) {
        width = 1;
      }
    }
    if (width == 0) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    out += defaultChar ? std::string(defaultChar, 1) : std::string("?");
    if (usedDefaultChar) *usedDefaultChar = TRUE;
    pos = at + width;
  }
  if (dstLen == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(dstLen)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

namespace win {

bool SetAnsiCodePage(UINT codePage) {
  if (codePage != CP_UTF8 && codePage != CP_GBK) return false;
  g_acp.store(codePage);
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return NarrowToWide("UTF-8", utf8); }
std::string Utf16ToUtf8(std::u16string_view utf16) { return WideToNarrow("UTF-8", utf16); }
std::string Utf8ToGbk(std::string_view utf8) { return ConvertNarrow("GBK", "UTF-8", utf8); }
std::string GbkToUtf8(std::string_view gbk) { return ConvertNarrow("UTF-8", "GBK", gbk); }
std::u16string GbkToUtf16(std::string_view gbk) { return NarrowToWide("GBK", gbk); }
std::string Utf16ToGbk(std::u16string_view utf16) { return WideToNarrow("GBK", utf16); }
std::string AnsiToUtf8(std::string_view ansi) { return ConvertNarrow("UTF-8", IconvName(CP_ACP), ansi); }
std::string Utf8ToAnsi(std::string_view utf8) { return ConvertNarrow(IconvName(CP_ACP), "UTF-8", utf8); }
std::u16string AnsiToUtf16(std::string_view ansi) { return NarrowToWide(IconvName(CP_ACP), ansi); }
std::string Utf16ToAnsi(std::u16string_view utf16) { return WideToNarrow(IconvName(CP_ACP), utf16); }

bool ConvertCodePage(UINT from, UINT to, std::string_view in, std::string* out) {
  const char* f = IconvName(from);
  const char* t = IconvName(to);
  if (!f || !t || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  bool ok;
  *out = Convert(t, f, in.data(), in.size(), &ok);
  return ok;
}

}  // namespace win
