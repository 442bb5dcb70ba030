/*
 * Implements the text type over one std::string, s_, whose bytes may include '\0'. Methods built
 * on C string functions see the text only up to its first '\0', while those that work on s_
 * directly see all of it. Public positions are int, so each method checks or clamps them before
 * they become size_t. Formatting funnels into one helper, and trimming and the span methods are
 * composed from simpler ones.
 */
#include "platform/mfc/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

// A fixed list, so the answer does not depend on the locale and bytes of a UTF-8 sequence never
// count as space.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The '\0' test is needed because strchr also finds the set's terminator, which would make every
// '\0' byte a member. A null set has no members.
bool InSet(char c, const char* set) { return set && c != '\0' && std::strchr(set, c) != nullptr; }

// Appends printf output of any length.
void AppendV(std::string& out, const char* format, va_list args) {
  if (!format) return;
  char small[256];
  // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for a
  // second pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;  // encoding error: nothing appended
  // n excludes the terminator: 255 characters still fit in the array, 256 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  size_t old = out.size();
  // One byte more than the text, for the terminator vsnprintf writes; the last resize drops it
  // again.
  out.resize(old + static_cast<size_t>(n) + 1);
  std::vsnprintf(&out[old], static_cast<size_t>(n) + 1, format, args);
  out.resize(old + static_cast<size_t>(n));
}

}  // namespace

CString::CString(const char* s, int length) {
  if (s && length > 0) s_.assign(s, static_cast<size_t>(length));
}

char CString::GetAt(int index) const {
  // The length itself is a valid index here and reads the terminator; SetAt refuses it.
  if (index < 0 || index > GetLength()) throw std::out_of_range("CString::GetAt: index out of range");
  return s_.c_str()[index];
}

void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString::SetAt: index out of range");
  s_[static_cast<size_t>(index)] = ch;
}

int CString::Compare(const char* s) const { return CStringCompare_(s_.c_str(), s); }

// Bytes are compared unsigned, so UTF-8 bytes sort after ASCII. Letters are folded to lower case,
// which puts '_' (0x5F) before 'a' (0x61). The terminator takes part in the comparison, so a
// shorter text sorts first and neither pointer runs past its end.
int CString::CompareNoCase(const char* s) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(s_.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(s ? s : "");
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
    unsigned char cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int CString::Collate(const char* s) const {
  int r = std::strcoll(s_.c_str(), s ? s : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The output is built aside, so an argument may point into this object's own text. A null format
// or an encoding error leaves the text empty.
void CString::FormatV(const char* format, va_list args) {
  std::string out;
  AppendV(out, format, args);
  s_ = std::move(out);
}

void CString::AppendFormatV(const char* format, va_list args) { AppendV(s_, format, args); }

void CString::FormatRaw(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormatRaw(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength() || ch == '\0') return -1;
  size_t p = s_.find(ch, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  // Unlike the search for a character, a start equal to the length is allowed: an empty sub is
  // found there.
  if (!sub || start < 0 || start > GetLength()) return -1;
  // Searches up to the first '\0', as the C string functions do.
  const char* base = s_.c_str();
  const char* hit = std::strstr(base + start, sub);
  return hit ? static_cast<int>(hit - base) : -1;
}

int CString::ReverseFind(char ch) const {
  if (ch == '\0') return -1;
  size_t p = s_.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* charSet) const {
  if (!charSet || !*charSet) return -1;
  const char* base = s_.c_str();
  const char* hit = std::strpbrk(base, charSet);
  return hit ? static_cast<int>(hit - base) : -1;
}

// The max keeps the subtraction from overflowing for a very negative first.
CString CString::Mid(int first) const { return Mid(first, GetLength() - std::max(first, 0)); }

CString CString::Mid(int first, int count) const {
  const int len = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first >= len) return CString();
  // Compared with len - first, not as first + count, which could overflow: Mid(2, INT_MAX) of
  // "hello" gives count 3.
  if (count > len - first) count = len - first;
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  if (count >= GetLength()) return *this;
  return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  if (count >= GetLength()) return *this;
  return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

// A null set gives an empty text here, but the whole text in SpanExcluding.
CString CString::SpanIncluding(const char* charSet) const {
  if (!charSet) return CString();
  return Left(static_cast<int>(std::strspn(s_.c_str(), charSet)));
}

CString CString::SpanExcluding(const char* charSet) const {
  if (!charSet) return *this;
  return Left(static_cast<int>(std::strcspn(s_.c_str(), charSet)));
}

CString CString::Tokenize(const char* delimiters, int& start) const {
  const int len = GetLength();
  if (start < 0 || start >= len) {
    start = -1;
    return CString();
  }
  const char* base = s_.c_str();
  const char* set = delimiters ? delimiters : "";
  // Runs of delimiters are skipped together, so no empty tokens come out: ",,a" gives just "a".
  int from = start + static_cast<int>(std::strspn(base + start, set));
  if (from >= len) {
    start = -1;
    return CString();
  }
  int until = static_cast<int>(std::strcspn(base + from, set));
  if (from + until > len) until = len - from;
  // For "a,b" and start 0 the token is "a" and start becomes 2; the next call gives "b" and start
  // 4, past the end, so the third call sets -1.
  start = from + until + 1;
  return CString(s_.substr(static_cast<size_t>(from), static_cast<size_t>(until)));
}

int CString::Replace(char oldCh, char newCh) {
  if (oldCh == newCh) return 0;
  int n = 0;
  for (char& c : s_) {
    if (c == oldCh) {
      c = newCh;
      ++n;
    }
  }
  return n;
}

// Searches only the old text, never what was inserted: "aa" to "a" in "aaa" gives "aa" with one
// replacement. An empty oldText would match everywhere without advancing, so it is refused. A null
// newText deletes the matches.
int CString::Replace(const char* oldText, const char* newText) {
  if (!oldText || !*oldText) return 0;
  const std::string_view from(oldText);
  const std::string_view to(newText ? newText : "");
  std::string out;
  int n = 0;
  size_t pos = 0;
  for (;;) {
    size_t hit = s_.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s_, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
    ++n;
  }
  if (n == 0) return 0;
  out.append(s_, pos, std::string::npos);
  s_ = std::move(out);
  return n;
}

int CString::Remove(char ch) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char ch) {
  index = std::clamp(index, 0, GetLength());
  s_.insert(s_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const char* text) {
  index = std::clamp(index, 0, GetLength());
  if (text) s_.insert(static_cast<size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    // Cut to what is left after index, so a huge count deletes to the end.
    count = std::min(count, GetLength() - index);
    s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  return GetLength();
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsAsciiSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(char ch) {
  size_t i = 0;
  while (i < s_.size() && s_[i] == ch) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(const char* charSet) {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], charSet)) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = s_.size();
  while (n > 0 && IsAsciiSpace(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

CString& CString::TrimRight(char ch) {
  size_t n = s_.size();
  while (n > 0 && s_[n - 1] == ch) --n;
  s_.resize(n);
  return *this;
}

CString& CString::TrimRight(const char* charSet) {
  size_t n = s_.size();
  while (n > 0 && InSet(s_[n - 1], charSet)) --n;
  s_.resize(n);
  return *this;
}

// The right end goes first, so that the left erase has fewer bytes to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* charSet) { return TrimRight(charSet).TrimLeft(charSet); }

CString& CString::MakeLower() {
  for (char& c : s_) c = AsciiLower(c);
  return *this;
}

CString& CString::MakeUpper() {
  for (char& c : s_) c = AsciiUpper(c);
  return *this;
}

CString& CString::MakeReverse() {
  // Reverse the whole byte string, then restore the byte order inside each UTF-8 sequence
  // (a lead byte followed by its continuation bytes), so multi-byte characters stay whole.
  std::reverse(s_.begin(), s_.end());
  size_t i = 0;
  while (i < s_.size()) {
    size_t j = i;
    while (j < s_.size() && (static_cast<unsigned char>(s_[j]) & 0xC0) == 0x80) ++j;
    // s_[i..j) are continuation bytes that belong to the lead byte at s_[j].
    if (j > i && j < s_.size() && (static_cast<unsigned char>(s_[j]) & 0xC0) == 0xC0) {
      std::reverse(s_.begin() + static_cast<std::ptrdiff_t>(i), s_.begin() + static_cast<std::ptrdiff_t>(j) + 1);
      i = j + 1;
    } else {
      // Continuation bytes without a lead byte stay reversed; i still advances, so the loop ends
      // on malformed text too.
      i = (j > i) ? j : i + 1;
    }
  }
  return *this;
}

char* CString::GetBuffer() { return s_.data(); }

char* CString::GetBuffer(int minLength) {
  // Growing pads with '\0', and GetLength answers minLength until ReleaseBuffer sets the real
  // length. The pointer holds only until the text is next changed.
  if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength), '\0');
  return s_.data();
}

char* CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // The search stops at the buffer's size, so a caller that filled it without a '\0' keeps all
    // of it.
    s_.resize(::strnlen(s_.data(), s_.size()));
  } else if (static_cast<size_t>(newLength) < s_.size()) {
    s_.resize(static_cast<size_t>(newLength));
  }
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}
// The one-character text comes from the explicit char constructor, with its repeat of 1.
CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

// Goes through the std::string, so bytes after a '\0' are written as well.
std::ostream& operator<<(std::ostream& out, const CString& s) { return out << s.str(); }
