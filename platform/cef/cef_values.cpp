/*
 * Converts text between UTF-8 and UTF-16 and implements the typed argument list and the named
 * message that carries one. CefString stores UTF-16 and runs the converters at its narrow
 * constructors and in ToString. In the list, the typed getters read through At and the setters
 * write through Put; both take the list's own mutex, so each call is atomic by itself but a
 * sequence of calls is not. Copying a message copies its list too, whereas GetArgumentList shares
 * it.
 */
#include "platform/cef/cef_values.h"

// ---- text conversion ------------------------------------------------------------------------------

namespace cef {

// Malformed input never stops the conversion: each bad piece becomes one U+FFFD and at least one
// byte is consumed, so the loop ends. The reserve suffices because no sequence yields more UTF-16
// units than it has bytes.
std::u16string Utf8ToUtf16(const std::string& in) {
  std::u16string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 || (c & 0xF0) == 0xE0 || (c & 0xF8) == 0xF0) {
      // The lead byte gives the length and its low bits start the value; each continuation byte
      // adds six bits. E2 82 AC starts at 0x02, then gives 0x82, then 0x20AC.
      size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      char32_t v = (need == 2) ? (c & 0x1F) : (need == 3) ? (c & 0x0F) : (c & 0x07);
      size_t k = 1;
      for (; k < need && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) v = (v << 6) | (s[i + k] & 0x3F);
      if (k == need) {
        // Smallest value allowed for each length, indexed by need. It rejects overlong forms: C0
        // 80 decodes to 0, below 0x80, and becomes a single U+FFFD for both bytes. Surrogate
        // values and those above 0x10FFFF are rejected the same way.
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        bool ok = v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
        cp = ok ? v : 0xFFFD;
        len = need;
      } else {
        // The byte that broke the sequence is not consumed, so E2 82 41 gives U+FFFD and then 'A'.
        len = k;  // truncated sequence: replace what was read
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top bits
      // 0x3D give D83D and low ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // A high surrogate joins with the next unit only if that is a low one; D83D DE00 gives 0x10000
    // + 0xF400 + 0x200 = 0x1F600. The extra ++i skips the low half, which would otherwise be
    // replaced as a lone surrogate.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace cef

// A null pointer gives empty text. Pointer input ends at the first NUL, while the std::string
// constructor converts the full length, embedded NULs included.
CefString::CefString(const char* utf8) : s_(utf8 ? cef::Utf8ToUtf16(utf8) : std::u16string()) {}
CefString::CefString(const std::string& utf8) : s_(cef::Utf8ToUtf16(utf8)) {}
CefString::CefString(const char16_t* utf16) : s_(utf16 ? utf16 : u"") {}
std::string CefString::ToString() const { return cef::Utf16ToUtf8(s_); }

// ---- list values ---------------------------------------------------------------------------------

CefRefPtr<CefListValue> CefListValue::Create() { return new CefListValue(); }

size_t CefListValue::GetSize() const {
  vek::MutexLock lock(mu_);
  return items_.size();
}

bool CefListValue::SetSize(size_t size) {
  vek::MutexLock lock(mu_);
  // New entries are null because Null is the first alternative of Entry, the one a variant
  // default-constructs. Shrinking destroys the entries past the new size.
  items_.resize(size);
  return true;
}

bool CefListValue::Clear() { return SetSize(0); }

bool CefListValue::Remove(size_t index) {
  vek::MutexLock lock(mu_);
  if (index >= items_.size()) return false;
  // Later entries move down by one, so indexes above the removed one change.
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

// Returns a copy, so callers inspect the entry after the lock is gone and no reference into items_
// escapes.
CefListValue::Entry CefListValue::At(size_t index) const {
  vek::MutexLock lock(mu_);
  if (index >= items_.size()) return Null{};
  return items_[index];
}

bool CefListValue::Put(size_t index, Entry e) {
  vek::MutexLock lock(mu_);
  // Growing fills the gap with nulls: index 3 on an empty list leaves size 4 with entries 0 to 2
  // null.
  if (index >= items_.size()) items_.resize(index + 1);
  items_[index] = std::move(e);
  return true;
}

CefValueType CefListValue::GetType(size_t index) const {
  {
    vek::MutexLock lock(mu_);
    // At gives Null both for a null entry and past the end, so this test is what separates
    // VTYPE_INVALID from VTYPE_NULL. The block releases mu_ before At takes it again.
    if (index >= items_.size()) return VTYPE_INVALID;
  }
  Entry e = At(index);
  // The case numbers are positions in the Entry variant; reordering its alternatives requires
  // changing them here.
  switch (e.index()) {
    case 1: return VTYPE_BOOL;
    case 2: return VTYPE_INT;
    case 3: return VTYPE_DOUBLE;
    case 4: return VTYPE_STRING;
    default: return VTYPE_NULL;
  }
}

bool CefListValue::GetBool(size_t index) const {
  Entry e = At(index);
  // Only a stored bool counts; an entry set with SetInt(i, 1) reads as false.
  const bool* v = std::get_if<bool>(&e);
  return v ? *v : false;
}

int CefListValue::GetInt(size_t index) const {
  Entry e = At(index);
  // No conversion from double: an entry set with SetDouble(i, 3.0) reads as 0 here, though
  // GetDouble accepts integers.
  const int* v = std::get_if<int>(&e);
  return v ? *v : 0;
}

double CefListValue::GetDouble(size_t index) const {
  Entry e = At(index);
  if (const double* v = std::get_if<double>(&e)) return *v;
  if (const int* v = std::get_if<int>(&e)) return *v;  // an integer reads as its double value
  return 0.0;
}

CefString CefListValue::GetString(size_t index) const {
  Entry e = At(index);
  const CefString* v = std::get_if<CefString>(&e);
  return v ? *v : CefString();
}

// The static type of the value passed to Put selects the variant alternative, and with it what
// GetType reports.
bool CefListValue::SetNull(size_t index) { return Put(index, Null{}); }
bool CefListValue::SetBool(size_t index, bool value) { return Put(index, value); }
bool CefListValue::SetInt(size_t index, int value) { return Put(index, value); }
bool CefListValue::SetDouble(size_t index, double value) { return Put(index, value); }
bool CefListValue::SetString(size_t index, const CefString& value) { return Put(index, value); }

CefRefPtr<CefListValue> CefListValue::Copy() const {
  CefRefPtr<CefListValue> copy = Create();
  vek::MutexLock lock(mu_);
  // Each mu_ guards only its own object's items_, so both lists are locked. Entries are held by
  // value, so later changes to one list don't show in the other.
  vek::MutexLock fresh(copy->mu_);  // no one else has the copy yet: never waits
  copy->items_ = items_;
  return copy;
}

// ---- process messages ----------------------------------------------------------------------------

CefProcessMessage::CefProcessMessage(const CefString& name) : name_(name), args_(CefListValue::Create()) {}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  // The count starts at 0 and the returned CefRefPtr takes the first reference.
  return new CefProcessMessage(name);
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const {
  CefRefPtr<CefProcessMessage> copy = new CefProcessMessage(name_);
  // The constructor has already made an empty list; it is replaced here and freed with its last
  // reference. Sharing args_ instead would let edits to the copy change this message.
  copy->args_ = args_->Copy();
  return copy;
}
