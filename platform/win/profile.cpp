// Profile (INI) files. A file is read whole on each call (they are small) and rewritten through
// a temporary file, keeping comments, line order, the byte-order mark and the line-end style.
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/codepage.h"
#include "platform/win/file.h"
#include "platform/win/file_internal.h"

namespace {

// The three UTF-8 byte-order mark bytes. Parse skips them so that they do not become part of the
// first line, where they would hide a leading "[" from ParseLine; Serialize puts them back.
const char kBom[] = "\xEF\xBB\xBF";

// One line of the file. raw is what Serialize writes out, while name and value are only for
// lookups, so a change has to go through ParseLine to keep the three in step. Blank lines,
// comments and lines without "=" are kOther and survive a rewrite through raw alone.
struct Line {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string raw;
  std::string name;   // section or key name, trimmed
  std::string value;  // value, trimmed and unquoted
};

// A parsed file plus what is needed to write it back in the same form. The defaults describe an
// empty or new file: no mark, "\n" line ends, and a line end after the last line.
struct Profile {
  bool bom = false;
  bool crlf = false;
  bool finalNewline = true;
  std::vector<Line> lines;
};

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Classifies one line, given without its line end. Only ";" opens a comment, so "#a=1" is a key
// named "#a", and a ";" after a value stays part of that value.
Line ParseLine(const std::string& raw) {
  Line l;
  l.raw = raw;
  std::string t = Trim(raw);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    size_t close = t.find(']');
    l.kind = Line::kSection;
    // For "[abc]" close is 4, so 3 characters from index 1 give "abc". A header without "]" takes
    // the rest of the line as its name.
    l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string::npos) return l;
  l.kind = Line::kKey;
  l.name = Trim(t.substr(0, eq));
  l.value = Trim(t.substr(eq + 1));
  // Removes one matching pair of quotes, after trimming, so blanks inside the quotes are kept: k =
  // "  a " reads as two blanks, a, one blank. The size check keeps a value that is a single quote
  // character from being taken as both ends of a pair.
  if (l.value.size() >= 2 && (l.value[0] == '"' || l.value[0] == '\'') && l.value.back() == l.value[0]) {
    l.value = l.value.substr(1, l.value.size() - 2);
  }
  return l;
}

// Splits the text at "\n". A text ending in "\n" gives no extra empty line, since the loop stops
// at the end of the text; an empty text gives no lines and keeps finalNewline true.
Profile Parse(const std::string& text) {
  Profile p;
  size_t pos = 0;
  if (text.compare(0, 3, kBom) == 0) {
    p.bom = true;
    pos = 3;
  }
  bool first = true;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!raw.empty() && raw.back() == '\r') {
      raw.pop_back();
      // The first line alone decides the style. The "\r" is dropped from every line, so a file
      // with mixed line ends is rewritten entirely in the style of its first line.
      if (first && nl != std::string::npos) p.crlf = true;
    }
    first = false;
    p.lines.push_back(ParseLine(raw));
    if (nl == std::string::npos) {
      p.finalNewline = false;
      break;
    }
    pos = nl + 1;
  }
  return p;
}

// The inverse of Parse. The last line gets a line end only when finalNewline is set: "a=1\r\nb=2"
// parses with crlf true and finalNewline false, and comes back unchanged.
std::string Serialize(const Profile& p) {
  std::string out;
  if (p.bom) out += kBom;
  const char* eol = p.crlf ? "\r\n" : "\n";
  for (size_t i = 0; i < p.lines.size(); ++i) {
    out += p.lines[i].raw;
    if (i + 1 < p.lines.size() || p.finalNewline) out += eol;
  }
  return out;
}

// Index of the first header of the section, or -1.
long FindSection(const Profile& p, const std::string& section) {
  for (size_t i = 0; i < p.lines.size(); ++i) {
    // The first match wins, so a later section of the same name is never searched for keys.
    if (p.lines[i].kind == Line::kSection && win::EqualsIgnoreCase(p.lines[i].name, section)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// One past the last line of the section that starts at header index h.
size_t SectionEnd(const Profile& p, size_t h) {
  size_t i = h + 1;
  while (i < p.lines.size() && p.lines[i].kind != Line::kSection) ++i;
  return i;
}

// Searches only up to the next header, so an equal key in another section is not found. Of
// duplicate keys the first one counts; -1 means none.
long FindKey(const Profile& p, size_t h, const std::string& key) {
  size_t end = SectionEnd(p, h);
  for (size_t i = h + 1; i < end; ++i) {
    if (p.lines[i].kind == Line::kKey && win::EqualsIgnoreCase(p.lines[i].name, key)) return static_cast<long>(i);
  }
  return -1;
}

bool Load(const char* fileName, Profile* p) {
  std::string text;
  // On failure *p is left as it was, so a caller that passes a fresh Profile may go on with it as
  // an empty file.
  if (!win::ReadFileBytes(fileName, &text)) return false;
  *p = Parse(text);
  return true;
}

// Copies a value (or a NUL-separated list ending in a second NUL) into a caller buffer,
// truncating as the system call does.
DWORD CopyValue(const std::string& s, char* buffer, DWORD size) {
  // Needs size of at least 1, which the caller checks; with 0 the size - 1 below would wrap
  // around. "hello" fits in 6 bytes and returns 5; with size 4 the buffer gets "hel" and the
  // result is 3.
  if (s.size() + 1 <= size) {
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
  }
  std::memcpy(buffer, s.data(), size - 1);
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// Joins the items, each with its own NUL, and adds one more NUL to end the list. {"a", "bc"} takes
// 5 bytes plus the closing NUL: size 6 returns 5, while size 5 keeps "a", NUL, "b", then two NULs,
// and returns 3. Needs size of at least 1.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
  std::string all;
  for (const auto& it : items) {
    all += it;
    all.push_back('\0');
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = 0;
    // An empty list has no item NUL of its own, so the second one is added for a caller that looks
    // for the double NUL.
    if (all.empty() && size >= 2) buffer[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// Null counts as having no break, which lets the null key and null value of the removal forms pass
// the check in WritePrivateProfileString.
bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// A section or key name that reads back as itself: not empty, no surrounding blanks (the
// reader trims them), and not starting like a section header or a comment.
bool IsStorableName(const char* s) {
  if (!s || !*s || *s == '[' || *s == ';') return false;
  const std::size_t n = std::strlen(s);
  return Trim(s).size() == n;
}

vek::Mutex g_writeMutex;  // one write of a profile file at a time in the process

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName) {
  if (!buffer || size == 0) return 0;
  // Cleared first, so the caller has an empty string even when the call fails.
  buffer[0] = 0;
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Profile p;
  bool loaded = Load(fileName, &p);
  // Tested before the key, so a null section lists the sections whatever the key is. A file that
  // could not be read gives an empty list.
  if (!section) {  // the names of all sections
    std::vector<std::string> names;
    for (const auto& l : p.lines) {
      if (l.kind == Line::kSection) names.push_back(l.name);
    }
    return CopyList(names, buffer, size);
  }
  long h = loaded ? FindSection(p, section) : -1;
  if (!key) {  // the names of the keys of the section
    std::vector<std::string> names;
    if (h >= 0) {
      size_t end = SectionEnd(p, static_cast<size_t>(h));
      for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
        if (p.lines[i].kind == Line::kKey) names.push_back(p.lines[i].name);
      }
    }
    return CopyList(names, buffer, size);
  }
  long k = h >= 0 ? FindKey(p, static_cast<size_t>(h), key) : -1;
  // The default stands in for an unreadable file, a missing section or a missing key. A key that
  // is present with nothing after "=" gives the empty string instead.
  std::string value = k >= 0 ? p.lines[static_cast<size_t>(k)].value : std::string(defaultValue ? defaultValue : "");
  return CopyValue(value, buffer, size);
}

// Same lookup as GetPrivateProfileString, but without a buffer there is no truncation, and a null
// section or key gives the default rather than a listing.
std::string GetPrivateProfileStdString(const char* section, const char* key, const char* defaultValue,
                                       const char* fileName) {
  std::string def = defaultValue ? defaultValue : "";
  if (!section || !key || !fileName) return def;
  Profile p;
  if (!Load(fileName, &p)) return def;
  long h = FindSection(p, section);
  long k = h >= 0 ? FindKey(p, static_cast<size_t>(h), key) : -1;
  return k >= 0 ? p.lines[static_cast<size_t>(k)].value : def;
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
  Profile p;
  if (!Load(fileName, &p)) return static_cast<UINT>(defaultValue);
  long h = FindSection(p, section);
  long k = h >= 0 ? FindKey(p, static_cast<size_t>(h), key) : -1;
  if (k < 0) return static_cast<UINT>(defaultValue);
  // Leading decimal digits with an optional sign; a value that is not a number reads as 0.
  const std::string& v = p.lines[static_cast<size_t>(k)].value;
  size_t i = 0;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // Holding n at UINT_MAX keeps a long run of digits from overflowing the next multiplication.
    if (n > static_cast<long long>(UINT_MAX)) n = UINT_MAX;
  }
  // A negative number wraps into the unsigned result: "-5" returns 4294967291, which is -5 again
  // when cast to int. "12px" returns 12.
  return static_cast<UINT>(neg ? -n : n);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
    EXCLUDES(g_writeMutex) {
  // A section, key or value that would break the line structure is refused rather than written.
  if (!fileName || !IsStorableName(section) || std::strchr(section, ']') || HasLineBreak(section) ||
      HasLineBreak(key) || HasLineBreak(value) || (key && (!IsStorableName(key) || std::strchr(key, '=')))) {
    // For example, the value "a", line break, "[x]" would add a section, a "]" in a section name
    // would end the name early on reading, and an "=" in a key would move the split.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held from the read to the write. Two threads that each read the old text and then wrote would
  // otherwise lose one of the changes.
  vek::MutexLock lock(g_writeMutex);
  Profile p;
  std::string text;
  std::string target = win::ResolveForCreate(fileName);
  if (win::ReadFileBytes(target, &text)) {
    p = Parse(text);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Only a missing file counts as empty. Going on after another read error would replace the
    // existing contents with just the new entry.
    return FALSE;
  }
  long h = FindSection(p, section);
  if (!key) {  // remove the section
    // Removing what is not there succeeds without writing, so it does not create a file either.
    if (h < 0) return TRUE;
    size_t end = SectionEnd(p, static_cast<size_t>(h));
    // Takes the header and everything up to the next header, comments and blank lines included.
    p.lines.erase(p.lines.begin() + h, p.lines.begin() + static_cast<long>(end));
  } else if (!value) {  // remove the key
    if (h < 0) return TRUE;
    long k = FindKey(p, static_cast<size_t>(h), key);
    if (k < 0) return TRUE;
    p.lines.erase(p.lines.begin() + k);
  } else {
    // An empty value is not null, so it lands here and writes "key=" rather than removing the key.
    Line kv = ParseLine(std::string(key) + "=" + value);
    if (h < 0) {
      if (!p.lines.empty() && !p.finalNewline) p.finalNewline = true;
      p.lines.push_back(ParseLine(std::string("[") + section + "]"));
      p.lines.push_back(kv);
      p.finalNewline = true;
    } else {
      long k = FindKey(p, static_cast<size_t>(h), key);
      if (k >= 0) {
        // Replaces the whole line, so the key takes the caller's spelling and blanks around the
        // old "=" are gone.
        p.lines[static_cast<size_t>(k)] = kv;
      } else {
        // After the last non-blank line of the section.
        size_t at = SectionEnd(p, static_cast<size_t>(h));
        while (at > static_cast<size_t>(h) + 1 && Trim(p.lines[at - 1].raw).empty()) --at;
        if (at == p.lines.size()) p.finalNewline = true;
        // Blank lines that separate sections stay below the new key: with the header at 0, a key
        // at 1, blanks at 2 and 3 and the next header at 4, at goes from 4 down to 2. It stops at
        // h + 1, so the key never lands above its header.
        p.lines.insert(p.lines.begin() + static_cast<long>(at), kv);
      }
    }
  }
  if (!win::WriteFileBytes(target, Serialize(p))) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Profile p;
  std::vector<std::string> lines;
  long h = Load(fileName, &p) ? FindSection(p, section) : -1;
  if (h >= 0) {
    size_t end = SectionEnd(p, static_cast<size_t>(h));
    for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
      const Line& l = p.lines[i];
      std::string t = Trim(l.raw);
      if (l.kind == Line::kKey) {
        // Rebuilt from the parsed parts, so a = "b" is listed as a=b. Comments and blank lines are
        // left out, and other lines without "=" are passed on trimmed.
        lines.push_back(l.name + "=" + l.value);
      } else if (!t.empty() && t[0] != ';') {
        lines.push_back(t);
      }
    }
  }
  return CopyList(lines, buffer, size);
}

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, DWORD size, const char16_t* fileName) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!section || !key || !fileName) {  // the listing forms are not offered wide
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string file = win::Utf16ToUtf8(fileName);
  // The converted strings are temporaries that live until the end of this whole statement, so
  // their c_str() pointers stay valid during the call.
  std::string value = GetPrivateProfileStdString(win::Utf16ToUtf8(section).c_str(), win::Utf16ToUtf8(key).c_str(),
                                                 defaultValue ? win::Utf16ToUtf8(defaultValue).c_str() : "",
                                                 file.c_str());
  std::u16string wide = win::Utf8ToUtf16(value);
  if (wide.empty() && !value.empty()) return 0;  // not UTF-8: the last error tells
  // size and the result count char16_t units, not bytes, which is why the memcpy lengths are
  // multiplied by sizeof(char16_t).
  if (wide.size() + 1 <= size) {
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return static_cast<DWORD>(wide.size());
  }
  std::memcpy(buffer, wide.data(), (size - 1) * sizeof(char16_t));
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}
