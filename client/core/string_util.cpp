/*
 * Converts, splits, trims and rewrites the client's narrow texts, works on folders and reduces
 * lesson markup to plainer text. The class methods are stateless: they take a text, build a new
 * one and return it, apart from the few that write through a reference. They rest on the small
 * helpers in the unnamed namespace, above all ReplaceAll, whose single pass sets how the longer
 * rewrites must be ordered. Paths go through the win:: helpers before the disk is touched. The
 * markup functions form a chain: ConvertRoleMarkup ends in NormalizeRoleSpans, which uses
 * StripTags, and StripMarkup ends in RemovePhoneticNotation.
 */
#include "client/core/string_util.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

#include "client/core/md5.h"
#include "platform/win/codepage.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace {

// Goes through the client's code page rather than a fixed UTF-8 call, as EncodeUtf8 does, so both
// names hold only while that code page is UTF-8.
std::u16string DecodeUtf8(const char* text) { return text == nullptr ? std::u16string() : win::AnsiToUtf16(text); }

std::string EncodeUtf8(const char16_t* text, std::size_t length) {
  return text == nullptr ? std::string() : win::Utf16ToAnsi(std::u16string_view(text, length));
}

// Counts UTF-16 units up to the first zero, so a character outside the basic plane counts as two.
// Null counts as 0.
std::size_t Length16(const char16_t* text) {
  std::size_t n = 0;
  if (text != nullptr) {
    while (text[n]) ++n;
  }
  return n;
}

// Makes one pass from left to right and never looks again at text it has put in. This lets `to`
// contain `from`, but a match that only arises through a replacement stays, so callers that need
// it gone must repeat the call.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // An empty search text would match at every position and the loop would not end.
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// A fixed ASCII set, so the bytes of multi-byte characters, which are negative where char is
// signed, can be passed without a cast.
bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimWhite(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Stops at one character so that the root "/" survives; "a/b//" becomes "a/b".
std::string StripTrailingSeparator(std::string s) {
  while (s.size() > 1 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

}  // namespace

// ---- conversions ----------------------------------------------------------------------------------

std::u16string CStringUtil::AnsiToWideString(const char* text) { return DecodeUtf8(text); }

CString CStringUtil::WideToAnsiString(const char16_t* text) { return CString(EncodeUtf8(text, Length16(text))); }

CString CStringUtil::AnsiToUtf8String(const CString& text) { return CString(win::AnsiToUtf8(text.str())); }

CString CStringUtil::Utf8ToAnsiString(const char* text) { return CString(win::Utf8ToAnsi(text != nullptr ? text : "")); }

CString CStringUtil::WideToUtf8String(const std::u16string& text) { return CString(win::Utf16ToUtf8(text)); }

std::u16string CStringUtil::Utf8ToWideString(const char* text) {
  return text == nullptr ? std::u16string() : win::Utf8ToUtf16(text);
}

CString CStringUtil::AnsiToUtf8Path(const char* text) { return AnsiToUtf8String(CString(text)); }

// A null value and a failed print both give the empty text. The printed buffer belongs to cJSON's
// allocator, so it is copied into the result first and then released with cJSON_free.
CString CStringUtil::JsonToString(const cJSON* value) {
  if (value == nullptr) return CString();
  char* printed = cJSON_PrintUnformatted(value);
  if (printed == nullptr) return CString();
  CString out(printed);
  cJSON_free(printed);
  return out;
}

// ---- text helpers ---------------------------------------------------------------------------------

std::vector<CString> CStringUtil::Split(const CString& text, const CString& separator, bool keepEmptyTail) {
  std::vector<CString> out;
  const std::string& s = text.str();
  const std::string& sep = separator.str();
  // With nothing to split at, the whole text is the single part, even when it is empty.
  if (sep.empty()) {
    out.emplace_back(s);
    return out;
  }
  std::size_t start = 0, pos;
  while ((pos = s.find(sep, start)) != std::string::npos) {
    out.emplace_back(s.substr(start, pos - start));
    start = pos + sep.size();
  }
  std::string tail = s.substr(start);
  // Only the last part depends on the flag; empty parts in between are kept either way. "a,,b,"
  // gives "a", "", "b", and with keepEmptyTail one more "".
  if (!tail.empty() || keepEmptyTail) out.emplace_back(tail);
  return out;
}

// Like Split without the empty tail, except that an empty text gives an empty list even when the
// separator is empty too.
std::vector<std::u16string> CStringUtil::SplitWide(const std::u16string& text, const std::u16string& separator) {
  std::vector<std::u16string> out;
  if (separator.empty()) {
    if (!text.empty()) out.push_back(text);
    return out;
  }
  std::size_t start = 0, pos;
  while ((pos = text.find(separator, start)) != std::u16string::npos) {
    out.push_back(text.substr(start, pos - start));
    start = pos + separator.size();
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

std::vector<CString> CStringUtil::SplitByChar(const CString& text, char ch) {
  std::vector<CString> out;
  const std::string& s = text.str();
  std::size_t start = 0, pos;
  while ((pos = s.find(ch, start)) != std::string::npos) {
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  if (start < s.size()) out.emplace_back(s.substr(start));
  return out;
}

// Appends to `out` without clearing it, so a caller can gather several texts in one list. The tail
// is added even when empty: n separators add n + 1 parts, and an empty text adds one empty part.
void CStringUtil::SplitByCharKeepEmpty(const CString& text, char ch, std::vector<CString>& out) {
  const std::string& s = text.str();
  std::size_t start = 0, pos;
  while ((pos = s.find(ch, start)) != std::string::npos) {
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  out.emplace_back(s.substr(start));
}

void CStringUtil::CollapseBlanks(CString& text) {
  std::string s = text.str();
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Compares with the last character written, not the last one read, so a run of any length
    // shrinks to one blank. Tabs and line breaks are left alone.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  text = out;
}

// A text without a point is returned as it is, since the zeros of "100" carry value. "2.50"
// becomes "2.5", and "3.00" loses its zeros and then the bare point, giving "3".
CString CStringUtil::TrimTrailingZeros(const CString& text) {
  std::string s = text.str();
  if (s.find('.') == std::string::npos) return text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return CString(s);
}

CString CStringUtil::FormatDecimal(double value) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.2lf", value);
  return TrimTrailingZeros(CString(buf));
}

// Cuts a word out of its surrounding punctuation. The core may begin with an apostrophe but must
// end in a letter, so "'tis," gives "'tis" and "dogs'" gives "dogs".
CString CStringUtil::TrimToWordCore(const CString& text) {
  std::string s = text.str();
  ReplaceAll(s, "<br><tab>", "");
  std::size_t first = std::string::npos, last = std::string::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsAsciiLetter(s[i]) || s[i] == '\'') {
      first = i;
      break;
    }
  }
  // The index is tested before it is decreased, so the unsigned counter reaches 0 without wrapping
  // inside the body.
  for (std::size_t i = s.size(); i-- > 0;) {
    if (IsAsciiLetter(s[i])) {
      last = i;
      break;
    }
  }
  if (first == std::string::npos || last == std::string::npos || last < first) return CString();
  std::string span = s.substr(first, last - first + 1);
  // One foreign character inside the core rejects the whole text: "well-known" gives the empty
  // text, not "well".
  for (char c : span) {
    if (!IsAsciiLetter(c) && c != '\'') return CString();
  }
  return CString(span);
}

// Breaks vanish without a blank in their place, so "a\r\nb" becomes "ab"; ReplaceLineBreaks is the
// one that keeps words apart. The ends are trimmed here, but not in the wide variant below.
CString CStringUtil::RemoveLineBreaks(const CString& text) {
  std::string s = text.str();
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return CString(TrimWhite(s));
}

std::u16string CStringUtil::RemoveLineBreaksW(const std::u16string& text) {
  std::u16string s = text;
  s.erase(std::remove_if(s.begin(), s.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }), s.end());
  return s;
}

CString CStringUtil::ReplaceLineBreaks(const CString& text) {
  std::string s = text.str();
  // Two-character breaks go first, so that "a\r\nb" gets one blank; replacing the single
  // characters first would give two.
  ReplaceAll(s, "\r\n", " ");
  ReplaceAll(s, "\n\r", " ");
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return CString(TrimWhite(s));
}

CString CStringUtil::NormalizePunctuation(const CString& text) {
  std::string s = text.str();
  ReplaceAll(s, "\xE2\x80\x98", "'");   // left single quotation mark
  ReplaceAll(s, "\xE2\x80\x99", "'");   // right single quotation mark
  ReplaceAll(s, "\xEF\xBC\x9A", ":");   // full-width colon
  ReplaceAll(s, "\xEF\xBC\x8C", ",");   // full-width comma
  ReplaceAll(s, "\xE3\x80\x82", ".");   // ideographic full stop
  // The double dash must come before the single one, otherwise it would end up as "--" instead of
  // "-".
  ReplaceAll(s, "\xE2\x80\x94\xE2\x80\x94", "-");
  ReplaceAll(s, "\xE2\x80\x94", "-");
  ReplaceAll(s, "_", "-");
  return CString(s);
}

CString CStringUtil::UrlEncode(const CString& text, bool blankAsPlus) {
  std::string out;
  // The bytes are read as unsigned because isalnum is undefined for negative values and %02X must
  // print two digits. A multi-byte character is therefore escaped byte by byte.
  for (unsigned char c : text.str()) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && blankAsPlus) {
      out.push_back('+');
    } else {
      char buf[4];
      // Exactly fills the buffer: a percent sign, two hex digits and the closing zero, as in "%2C"
      // for a comma.
      std::snprintf(buf, sizeof(buf), "%%%02X", c);
      out += buf;
    }
  }
  return CString(out);
}

// Looks only at the first character, in either case: "c" becomes 'C', 67, and 67 - 64 gives "3". A
// character that is not a letter is not rejected.
CString CStringUtil::LetterToNumber(const CString& text) {
  if (text.IsEmpty()) return CString();
  CString upper = text;
  upper.MakeUpper();
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(static_cast<unsigned char>(upper.GetAt(0))) - 64);
  return CString(buf);
}

// Reverses LetterToNumber: "3" gives 64 + 3 = 67, the letter "C". "0" stands for no letter and
// gives the empty text.
CString CStringUtil::NumberToLetter(const CString& text) {
  if (text == "0") return CString();
  int value = std::atoi(text.GetString());
  return CString(static_cast<char>(64 + value), 1);
}

std::int64_t CStringUtil::HexToInt64(const CString& text) {
  std::int64_t value = 0;
  const std::string& s = text.str();
  // Fifteen hex digits are 60 bits, so the signed result can't overflow; later digits are ignored.
  // "1F" gives 1 * 16 + 15 = 31. A character that is no hex digit adds 0 but still shifts the
  // value by one place.
  for (std::size_t i = 0; i < s.size() && i < 15; ++i) {
    char c = s[i];
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    value = value * 16 + digit;
  }
  return value;
}

int CStringUtil::CountLeadingBlanks(const CString& text) {
  int n = 0;
  int len = text.GetLength();
  while (n < len - 1 && text.GetAt(n) == ' ') ++n;
  return n;
}

// The prefix is regular expression source, not literal text: "a.c" also accepts "abcde". An empty
// prefix or one that doesn't compile gives false, so the caller never sees the exception.
bool CStringUtil::StartsWithPattern(const CString& text, const CString& prefix) {
  if (prefix.IsEmpty()) return false;
  try {
    std::regex re("^" + prefix.str() + ".*");
    return std::regex_match(text.str(), re);
  } catch (const std::regex_error&) {
    return false;
  }
}

CString CStringUtil::Md5Hex(const CString& text) {
  Md5Digest md5(text.str());
  return CString(md5.toString());
}

int CStringUtil::Md5HexTo(const CString& text, CString& out) {
  out = Md5Hex(text);
  return 0;
}

// ---- paths ----------------------------------------------------------------------------------------

CString CPathUtil::GetAppDirectory() { return CString(win::ProgramFolder()); }

// True only when the folder was newly made. False covers both a path that already exists and a
// failed call, so callers can't read it as an error by itself.
bool CPathUtil::CreateDirectory(const CString& path) {
  std::string real = win::NormalizePath(path.str());
  if (win::PathExists(win::ResolvePath(real))) return false;
  return ::CreateDirectory(real.c_str(), nullptr) != FALSE;
}

bool CPathUtil::CreateDirectories(const CString& path) {
  std::string p = path.str();
  if (p.empty()) return false;
  // The added separator makes the loop reach the last component as well.
  if (p.back() != '\\' && p.back() != '/') p.push_back('\\');
  bool result = false;
  // Each separator ends a prefix to create, parents first: "C:\a\b" skips "C:" and makes "C:\a",
  // then "C:\a\b". Starting at 1 keeps a leading separator from giving an empty prefix.
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (p[i] == '\\' || p[i] == '/') {
      std::string prefix = p.substr(0, i);
      if (prefix.empty() || prefix.back() == ':') continue;
      // Overwritten at each level, so the result tells only whether the deepest folder was newly
      // made; parents that already exist don't stop the loop.
      result = CreateDirectory(CString(prefix));
    }
  }
  return result;
}

// Empties the folder depth first, because RemoveDirectory accepts only an empty one. The first
// entry that can't be removed ends the work with false, and what was deleted before it stays
// deleted.
bool CPathUtil::DeleteDirectory(const CString& path) {
  std::string folder = win::ResolvePath(StripTrailingSeparator(path.str()));
  if (!win::IsDirectory(folder)) return false;
  std::vector<std::string> entries = win::ListFolder(folder, "*");
  for (const std::string& name : entries) {
    if (name == "." || name == "..") continue;
    std::string child = folder + "/" + name;
    std::error_code ec;
    // A link is removed itself; its target, wherever it points, is never entered.
    bool isLink = std::filesystem::is_symlink(child, ec);
    if (!isLink && win::IsDirectory(child)) {
      if (!DeleteDirectory(CString(child))) return false;
    } else if (!std::filesystem::remove(child, ec) || ec) {
      return false;
    }
  }
  return ::RemoveDirectory(folder.c_str()) != FALSE;
}

// Splits at the last '/' into a folder and a name pattern: "a/b*.txt" lists "a" with "b*.txt".
// Without a slash the current folder is searched, and "/x" searches the root.
int CPathUtil::FileExistsByFind(const CString& pathOrPattern) {
  std::string p = win::NormalizePath(pathOrPattern.str());
  std::size_t slash = p.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : p.substr(0, slash);
  std::string pattern = slash == std::string::npos ? p : p.substr(slash + 1);
  if (folder.empty()) folder = "/";
  folder = win::ResolvePath(folder);
  int found = 0;
  for (const std::string& name : win::ListFolder(folder, pattern)) {
    if (win::IsDirectory(folder + "/" + name)) {
      found = std::max(found, 1);
    } else {
      // A file outranks folders, so the search can end here; a folder only raises the result to 1
      // and later names may still raise it to 2.
      return 2;
    }
  }
  return found;
}

// Results are `folder` as given plus the name, with no separator put in between, so `folder` must
// end in one. The stripped and resolved form serves only for disk access.
std::vector<CString> CPathUtil::ListFiles(const CString& folder, const CString& pattern, bool recursive) {
  std::vector<CString> out;
  std::string base = folder.str();
  std::string real = win::ResolvePath(StripTrailingSeparator(base));
  for (const std::string& name : win::ListFolder(real, pattern.str())) {
    if (win::IsRegularFile(real + "/" + name)) out.emplace_back(base + name);
  }
  if (recursive) {
    // Subfolders are listed with "*" because the pattern is meant for file names; with "*.txt" a
    // folder "s" would otherwise not be entered.
    for (const std::string& name : win::ListFolder(real, "*")) {
      if (name == "." || name == "..") continue;
      if (win::IsDirectory(real + "/" + name)) {
        std::vector<CString> sub = ListFiles(CString(base + name + "\\"), pattern, true);
        out.insert(out.end(), sub.begin(), sub.end());
      }
    }
  }
  return out;
}

// Gathers bare names from the whole tree, so files of the same name in different folders appear
// repeatedly.
std::vector<CString> CPathUtil::ListFileNames(const CString& folder) {
  std::vector<CString> out;
  std::string real = win::ResolvePath(StripTrailingSeparator(folder.str()));
  for (const std::string& name : win::ListFolder(real, "*")) {
    std::string child = real + "/" + name;
    if (win::IsRegularFile(child)) {
      // Skipping folders with a leading dot also leaves out "." and "..", which would make the
      // recursion endless.
      out.emplace_back(name);
    } else if (win::IsDirectory(child) && !name.empty() && name[0] != '.') {
      std::vector<CString> sub = ListFileNames(CString(child));
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  return out;
}

// Counts files, not entries: a folder that holds nothing but empty subfolders is empty here.
bool CPathUtil::IsDirectoryEmpty(const CString& folder) { return ListFileNames(folder).empty(); }

// ---- markup ---------------------------------------------------------------------------------------

CString CRichTextUtil::StripTags(const CString& text, const CString& keepPattern) {
  // The lookahead is tested at the "<" itself, so a keep pattern must match from the start of the
  // tag. Its group also encloses alternatives such as "</p>|<p>". A pattern that doesn't compile
  // returns the text unchanged.
  std::string pattern = keepPattern.IsEmpty() ? std::string("<.*?>") : "(?!" + keepPattern.str() + ")<.*?>";
  try {
    std::regex re(pattern);
    return CString(std::regex_replace(text.str(), re, ""));
  } catch (const std::regex_error&) {
    return text;
  }
}

CString CRichTextUtil::StripMarkup(const CString& text) {
  const std::u16string wide = DecodeUtf8(text.GetString());
  std::u16string out;
  out.reserve(wide.size());
  bool inTag = false;
  bool inBracket = false;
  for (char16_t c : wide) {
    // Inside one kind of part the other kind's delimiters are ordinary dropped text, so "a<b(c>d"
    // gives "ad". A ">" or ")" with no opener falls through to the last branch and is kept.
    const bool outside = !inTag && !inBracket;
    if (c == u'&' && outside) {
      out.push_back(u' ');
    } else if (c == u'<' && outside) {
      inTag = true;
    } else if (c == u'(' && outside) {
      inBracket = true;
    } else if (c == u'>' && inTag) {
      inTag = false;
    } else if (c == u')' && inBracket) {
      inBracket = false;
    } else if (c == u'\u2019' && outside) {
      out.push_back(u'\'');
    } else if (outside) {
      out.push_back(c);
    }
  }
  // Slashes are handled only after the tags are gone; otherwise the one in "</p>" would start a
  // notation and swallow the text behind it.
  return RemovePhoneticNotation(CString(EncodeUtf8(out.data(), out.size())));
}

CString CRichTextUtil::RemovePhoneticNotation(const CString& text) {
  const std::u16string wide = DecodeUtf8(text.GetString());
  std::u16string out;
  out.reserve(wide.size());
  bool inside = false;
  for (char16_t c : wide) {
    if (c == u'/') {
      inside = !inside;
    } else if (!inside) {
      out.push_back(c);
    }
  }
  return CString(EncodeUtf8(out.data(), out.size()));
}

CString CRichTextUtil::NormalizeRoleSpans(const CString& text) {
  std::string s = text.str();
  // The blank stays outside the span that is matched below, so it still parts the role from the
  // word before it.
  ReplaceAll(s, "<role_talk>", " [role]");
  ReplaceAll(s, "</role_talk>", "[/role]");
  static const std::regex span("\\[role\\].*?\\[/role\\]");
  // Spans are collected before the text is changed, since the iterator points into `s`. The set
  // keeps one copy of equal spans, which is enough because ReplaceAll rewrites every occurrence.
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), span); it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  for (const std::string& original : found) {
    std::string changed = original;
    // Leaves the span free of blanks, so it holds together when the text is split at blanks:
    // "[role]Tom-Lee B[/role]" becomes "[role]Tom=Lee_B[/role]".
    std::replace(changed.begin(), changed.end(), ' ', '_');
    std::replace(changed.begin(), changed.end(), '-', '=');
    changed = StripTags(CString(changed), CString("</br>|</p>|<p>")).str();
    ReplaceAll(s, original, changed);
  }
  return CString(s);
}

CString CRichTextUtil::ConvertRoleMarkup(const CString& text, bool oneLine, bool noBlank) {
  std::string s = text.str();
  // 1. Full-width punctuation to plain forms.
  ReplaceAll(s, "\xE2\x80\xA6", "...");
  ReplaceAll(s, "\xE2\x80\x9C", "\"");
  ReplaceAll(s, "\xE2\x80\x9D", "\"");
  ReplaceAll(s, "\xE2\x80\x98", "'");
  ReplaceAll(s, "\xE2\x80\x99", "'");
  // The style marks below are written with ASCII brackets and commas, so these forms must be
  // converted first for a mark typed in full-width characters to be found.
  ReplaceAll(s, "\xEF\xBC\x88", "(");
  ReplaceAll(s, "\xEF\xBC\x89", ")");
  ReplaceAll(s, "\xE3\x80\x82", ".");
  ReplaceAll(s, "\xEF\xBC\x8C", ",");
  // 2-3. Style marks become the fill.
  const std::string fill = noBlank ? "" : " ";
  // Matched as whole literal texts, so a combined mark needs its own entry for each order of its
  // parts: "(g:1,t:1)" and "(t:1,g:1)" are both listed.
  static const char* const kMarks[] = {
      "(s:1)", "(b:1)", "(g:1)", "(t:1)", "(s:1,g:1)", "(s:1,t:1)", "(b:1,g:1)", "(b:1,t:1)", "(g:1,t:1)",
      "(t:1,g:1)", "&", "(s:1,g:1,t:1)", "(b:1,g:1,t:1)", "#", "<italic>", "</italic>", "(stop)", "<colorred>",
      "</colorred>", "<colorgreen>", "</colorgreen>", "<colorblue>", "</colorblue>", "<coloryellow>",
      "</coloryellow>", "<colorgold>", "</colorgold>", "<colorblack>", "</colorblack>", "<leftstyle>",
      "</leftstyle>", "<rightstyle>", "</rightstyle>", "<centerstyle>", "</centerstyle>", "\xE2\x80\x94\xE2\x80\x94",
      "</span>", "</div>", "<u>", "</u>", "<br>"};
  for (const char* mark : kMarks) ReplaceAll(s, mark, fill);
  static const char* const kSpanClasses[] = {"italic",   "leftclass", "rightclass", "colorblack",  "colorblue",
                                             "centerclass", "colorred", "redline",   "coloryellow", "colorgold"};
  for (const char* cls : kSpanClasses) ReplaceAll(s, std::string("<span class=\"") + cls + "\">", fill);
  ReplaceAll(s, "<div style=\"text-align:center\">", fill);
  ReplaceAll(s, "<div style=\"text-align:left\">", fill);
  for (const char* side : {"center", "right", "left"}) {
    ReplaceAll(s, std::string("<span style=\"text-align:") + side +
                      ";display:inline-block;width:100%;text-indent:0\">",
               fill);
  }
  // Removed without the fill, so a word that is only partly italic stays whole: "un<i>do</i>"
  // becomes "undo".
  ReplaceAll(s, "<i>", "");
  ReplaceAll(s, "</i>", "");
  if (oneLine) ReplaceAll(s, "</br>", fill);
  // 4. Reading marks: "{shown}<reading>" becomes the reading with '-' as blanks.
  for (;;) {
    std::size_t mark = s.find("}<");
    if (mark == std::string::npos) break;
    std::size_t open = s.rfind('{', mark);
    if (open == std::string::npos) break;
    std::size_t close = s.find('>', open);
    // A missing delimiter has to end the stage, because the same "}<" would be found again on the
    // next turn. Marks after it then stay as they are.
    if (close == std::string::npos) break;
    std::string span = s.substr(open, close - open + 1);
    std::size_t lt = span.find('<');
    std::size_t gt = span.find('>');
    if (lt == std::string::npos || gt == std::string::npos || gt < lt) break;
    std::string reading = span.substr(lt + 1, gt - lt - 1);
    std::replace(reading.begin(), reading.end(), '-', ' ');
    // "{10}<ten-past>" becomes "ten past". The text loses at least "{", "<" and ">" on each turn,
    // so the loop comes to an end.
    s.replace(open, span.size(), reading);
  }
  // 5. Paragraphs.
  if (oneLine) {
    while (s.find("</p><p>") != std::string::npos) ReplaceAll(s, "</p><p>", " ");
  } else {
    ReplaceAll(s, "</br>", "</p><p>");
    // One ReplaceAll pass doesn't join its own results: three breaks in a row become two, then one
    // on the next pass. The loop stops when a pass changes nothing.
    for (;;) {
      std::string before = s;
      ReplaceAll(s, "</p><p></p><p>", "</p><p>");
      if (s == before) break;
    }
    // Must follow the merging above, since with the blank in place neighbouring breaks would no
    // longer match.
    ReplaceAll(s, "</p><p>", "</p><p> ");
  }
  // 6. Leading and trailing paragraph tags.
  for (;;) {
    bool changed = false;
    if (s.rfind("<p>", 0) == 0) {
      s.erase(0, 3);
      changed = true;
    }
    // The length test comes first because the subtraction would wrap on a shorter text and compare
    // would throw.
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, "</p>") == 0) {
      s.erase(s.size() - 4);
      changed = true;
    }
    if (!changed) break;
  }
  // Comes last so that blanks put into a role span by the steps above are turned into '_' as well.
  return NormalizeRoleSpans(CString(s));
}
