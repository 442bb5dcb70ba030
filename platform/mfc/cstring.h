#pragma once
// CString: the client's narrow text type. Text is in the client's "ANSI" code page, which is
// UTF-8 on Linux; the type itself stores bytes and never converts.
//
// Behaviour at the edges follows the MFC class:
//  - positions and counts are int; Find/ReverseFind/FindOneOf answer -1 when nothing matches
//    (also for a start beyond the end or a negative start);
//  - Mid/Left/Right clamp out-of-range positions and counts (Left(-1) is empty, Mid(99) of a
//    short text is empty, Mid(-3, 2) starts at 0);
//  - Insert/Delete clamp the position and answer the new length; Replace/Remove answer the
//    number of replacements/removals;
//  - GetAt/SetAt/operator[] outside the text throw std::out_of_range (MFC throws as well);
//    GetAt(GetLength()) answers '\0'.
// Case mapping (MakeLower/MakeUpper/CompareNoCase) touches ASCII letters only, so UTF-8
// sequences pass through unchanged; MakeReverse reverses characters, keeping each UTF-8
// sequence whole.
//
// Format and AppendFormat have printf semantics (any length). In MFC a CString passed to
// Format travels as its character pointer; C varargs cannot carry a class here, so Format is a
// template that passes CString and std::string arguments as their `const char*`. Writing
// `(const char*)s` or `s.GetString()` is equally fine. FormatV takes a va_list: there, callers
// must pass `const char*` themselves.
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/export.h"

using LPCTSTR = const char*;
using LPTSTR = char*;
using TCHAR = char;

class CString;

namespace mfc_detail {
// Arguments of Format: text objects travel as their character pointer; everything else must be
// something C varargs can carry.
inline const char* FormatArg(const CString& s);
inline const char* FormatArg(const std::string& s) { return s.c_str(); }
// A string_view need not end in '\0': pass std::string(view).c_str() or a CString instead.
const char* FormatArg(std::string_view) = delete;
template <typename T>
T FormatArg(T v) {
  static_assert(std::is_trivially_copyable_v<T>, "Format argument cannot be passed through '...'");
  return v;
}
}  // namespace mfc_detail

class VEK_EXPORT CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}                      // NOLINT(implicit)
  CString(const char* s, int length);                              // first `length` bytes
  CString(const std::string& s) : s_(s) {}                         // NOLINT(implicit)
  CString(std::string&& s) : s_(std::move(s)) {}                   // NOLINT(implicit)
  explicit CString(std::string_view s) : s_(s) {}
  explicit CString(char ch, int repeat = 1) : s_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CString& operator=(const std::string& s) {
    s_ = s;
    return *this;
  }
  CString& operator=(char ch) {
    s_.assign(1, ch);
    return *this;
  }

  // ---- access ----
  operator const char*() const { return s_.c_str(); }  // NOLINT(implicit)
  const char* GetString() const { return s_.c_str(); }
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }
  // The bytes as a standard string.
  const std::string& str() const { return s_; }

  // ---- concatenation ----
  CString& operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
  }
  CString& operator+=(const char* s) {
    if (s) s_ += s;
    return *this;
  }
  CString& operator+=(const std::string& s) {
    s_ += s;
    return *this;
  }
  CString& operator+=(char ch) {
    s_ += ch;
    return *this;
  }

  // ---- comparison (byte order; NoCase ignores ASCII case; Collate uses the locale) ----
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;
  int Collate(const char* s) const;

  // ---- formatting ----
  template <typename... Args>
  void Format(const char* format, const Args&... args) {
    FormatRaw(format, mfc_detail::FormatArg(args)...);
  }
  template <typename... Args>
  void AppendFormat(const char* format, const Args&... args) {
    AppendFormatRaw(format, mfc_detail::FormatArg(args)...);
  }
  void FormatV(const char* format, va_list args);
  void AppendFormatV(const char* format, va_list args);

  // ---- searching ----
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* charSet) const;

  // ---- extraction ----
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char* charSet) const;
  CString SpanExcluding(const char* charSet) const;
  // Next token after skipping leading delimiters, starting at `start`; moves `start` past the
  // token's delimiter. At the end answers an empty text and sets `start` to -1.
  CString Tokenize(const char* delimiters, int& start) const;

  // ---- editing ----
  int Replace(char oldCh, char newCh);
  int Replace(const char* oldText, const char* newText);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* charSet);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* charSet);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* charSet);
  CString& MakeLower();
  CString& MakeUpper();
  CString& MakeReverse();

  // ---- raw buffer ----
  // GetBuffer answers a writable buffer holding the text with room for at least `minLength`
  // characters plus the terminator. After writing, call ReleaseBuffer: with -1 the length is
  // taken up to the first '\0', otherwise it is `newLength` (clamped to the buffer).
  char* GetBuffer();
  char* GetBuffer(int minLength);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

 private:
  void FormatRaw(const char* format, ...);
  void AppendFormatRaw(const char* format, ...);

  std::string s_;
};

namespace mfc_detail {
inline const char* FormatArg(const CString& s) { return s.GetString(); }
}  // namespace mfc_detail

// ---- concatenation ----
VEK_EXPORT CString operator+(const CString& a, const CString& b);
VEK_EXPORT CString operator+(const CString& a, const char* b);
VEK_EXPORT CString operator+(const char* a, const CString& b);
VEK_EXPORT CString operator+(const CString& a, char b);
VEK_EXPORT CString operator+(char a, const CString& b);

// ---- comparison ----
inline int CStringCompare_(const char* a, const char* b) {
  return std::string_view(a ? a : "").compare(std::string_view(b ? b : ""));
}
#define VEK_CSTRING_CMP_(op)                                                                           \
  inline bool operator op(const CString& a, const CString& b) { return a.str().compare(b.str()) op 0; } \
  inline bool operator op(const CString& a, const char* b) { return CStringCompare_(a, b) op 0; }      \
  inline bool operator op(const char* a, const CString& b) { return CStringCompare_(a, b) op 0; }
VEK_CSTRING_CMP_(==)
VEK_CSTRING_CMP_(!=)
VEK_CSTRING_CMP_(<)
VEK_CSTRING_CMP_(>)
VEK_CSTRING_CMP_(<=)
VEK_CSTRING_CMP_(>=)
#undef VEK_CSTRING_CMP_

VEK_EXPORT std::ostream& operator<<(std::ostream& out, const CString& s);

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
