// The read-write answers judged locally: joining, empty answers, normalising and the matchers.
#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/string_util.h"
#include "client/core/write_judge.h"
#include "platform/win/codepage.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The answer array, or null for text that is not a JSON array.
Json ParseAnswer(const CString& input) {
  // The deleter travels with the pointer, so the tree is freed on every path. cJSON_IsArray is
  // false for the null of a failed parse, so bad JSON and a non-array both end as null.
  Json root(cJSON_Parse(input.GetString()), &cJSON_Delete);
  if (!cJSON_IsArray(root.get())) root.reset();
  return root;
}

std::vector<CString> Split(const CString& text, const char* separator) {
  return CStringUtil::Split(text, separator, false);
}

CString Trimmed(CString text) {
  text.Trim(' ');
  return text;
}

// The length in bytes of the character at i in the "ANSI" code page: a GBK lead byte takes its
// trail byte, a UTF-8 lead byte its continuation bytes (an incomplete sequence counts as one).
std::size_t CharLength(const std::string& s, std::size_t i) {
  // Without the cast, a signed char from 0x80 up would be negative and pass the ASCII test below.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  if (GetACP() == CP_GBK) return c >= 0x81 && c <= 0xFE && i + 1 < s.size() ? 2 : 1;
  const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (i + want > s.size()) return 1;
  for (std::size_t k = 1; k < want; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return want;
}

// ASCII letters lowered, character by character (a GBK trail byte is never taken for a letter).
CString Lowered(const CString& text) {
  std::string s = text.str();
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharLength(s, i);
    if (n == 1 && s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
    i += n;
  }
  return CString(s);
}

CString Padded(const CString& text) { return " " + text + " "; }

// A keyword part as the search takes it.
CString KeywordForm(const CString& part) {
  CString k = WriteJudge::NormalisePunctuation(part);
  CStringUtil::CollapseBlanks(k);
  return Lowered(Padded(Trimmed(k)));
}

}  // namespace

CString WriteJudge::JoinAnswerValues(const CString& input, bool useSemicolon) {
  Json root = ParseAnswer(input);
  if (!root) return input;
  const char* separator = useSemicolon ? ";" : " ";
  CString joined;
  for (const cJSON* e = root->child; e != nullptr; e = e->next) {
    const cJSON* value = cJSON_IsObject(e) ? cJSON_GetObjectItemCaseSensitive(e, "value") : nullptr;
    if (value == nullptr) continue;
    // A value that is not a string adds no text but still gets its separator, so later answers
    // keep their places: "a", 5 and "c" joined by ";" give "a;;c".
    if (cJSON_IsString(value)) joined += value->valuestring;
    if (e->next != nullptr) joined += separator;
  }
  return joined;
}

CString WriteJudge::MakeEmptyAnswer(const CString& text, bool perWord) {
  Json root(cJSON_CreateArray(), &cJSON_Delete);
  const std::size_t count = perWord ? Split(text, " ").size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    cJSON* e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "value", "");
    cJSON_AddItemToArray(root.get(), e);
  }
  char* printed = cJSON_PrintUnformatted(root.get());
  // Copied before cJSON_free releases the printed buffer.
  CString out = printed != nullptr ? printed : "[]";
  cJSON_free(printed);
  return out;
}

CString WriteJudge::NormalisePunctuation(const CString& text) {
  static const char kAscii[] = "'\",.:;?";
  // Right and left single quotation marks, left and right double ones, the full-width comma, the
  // ideographic full stop, the full-width colon, semicolon and question mark: GBK A1AF, A1AE,
  // A1B0, A1B1, A3AC, A1A3, A3BA, A3BB, A3BF in a GBK code page.
  static const char16_t kWide[] = {0x2019, 0x2018, 0x201C, 0x201D, 0xFF0C, 0x3002, 0xFF1A, 0xFF1B, 0xFF1F};
  std::vector<std::string> wide;
  for (char16_t c : kWide) wide.push_back(win::Utf16ToAnsi(std::u16string(1, c)));
  const std::string s = text.str();
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharLength(s, i);
    const std::string ch = s.substr(i, n);
    bool punctuation = n == 1 && std::string(kAscii).find(ch[0]) != std::string::npos;
    // Whole characters are compared, because a byte search could hit the tail of one GBK character
    // together with the head of the next.
    for (const std::string& w : wide) punctuation = punctuation || (!w.empty() && ch == w);
    out += punctuation ? std::string(" ") : ch;
    i += n;
  }
  return CString(out);
}

CString WriteJudge::NormaliseAmPm(const CString& text) {
  // Each mark ends in a blank, so the appended one lets a mark at the very end match: "7 a.m."
  // becomes "7 a.m. " and then "7 am ".
  CString s = text + " ";
  s.Remove('\r');
  s.Remove('\n');
  for (const char* mark : {" a.m. ", " A.M. ", " AM "}) s.Replace(mark, " am ");
  for (const char* mark : {" p.m. ", " P.M. ", " PM "}) s.Replace(mark, " pm ");
  return s;
}

bool WriteJudge::MatchAnswer(const CString& correct, const CString& user) {
  const CString answer = Trimmed(user);
  // Tested before any splitting, since here the slash is the answer itself and not a separator.
  if (correct == "/") return answer == "/";
  if (correct.Find('/') < 0) return Trimmed(correct) == answer;
  std::vector<CString> alternatives;
  if (correct.Find("//") < 0) {
    alternatives = Split(correct, "/");
  } else {
    CString rest = correct;
    // The doubled slash goes before the split so that it makes no pieces of its own: "and/or//"
    // becomes "and/or", giving "and", "or" and the "/" added below.
    rest.Replace("//", "");
    alternatives = Split(rest, "/");
    alternatives.emplace_back("/");
  }
  for (const CString& alternative : alternatives) {
    if (Trimmed(alternative) == answer) return true;
  }
  return false;
}

bool WriteJudge::MatchPartially(const CString& correct, const CString& user) {
  const char* separator = correct.Find(';') < 0 ? " " : ";";
  CString rest = correct;
  rest.Replace("//", "");
  const std::vector<CString> words = Split(user, separator);
  for (const CString& alternative : Split(rest, "/")) {
    const std::vector<CString> parts = Split(alternative, separator);
    // Compares by position up to the shorter list. For "big cat/small dog" the user's "big dog"
    // matches at the first word of the first alternative, while "cat big" matches nowhere.
    for (std::size_t i = 0; i < parts.size() && i < words.size(); ++i) {
      if (Trimmed(parts[i]) == Trimmed(words[i])) return true;
    }
  }
  return false;
}

bool WriteJudge::MatchKeywords(const CString& user, const CString& keyword) {
  // The blanks around both the answer and the keyword make the substring search a whole-word one:
  // " cat " is not found in " concatenate ". Runs of blanks are not collapsed here, so the caller
  // must have done it, or a keyword of several words can miss.
  const CString answer = Padded(Trimmed(NormalisePunctuation(Lowered(user))));
  bool result = true;
  for (const CString& alternative : Split(keyword, "/")) {
    if (alternative.Find(';') < 0) {
      result = answer.Find(KeywordForm(alternative).GetString()) >= 0;
    } else {
      // An earlier alternative may have left false here; this one starts afresh and fails at its
      // first absent part.
      result = true;
      for (const CString& part : Split(alternative, ";")) {
        if (answer.Find(KeywordForm(part).GetString()) < 0) {
          result = false;
          break;
        }
      }
    }
    // Stops at the first match, as the next alternative would overwrite the result.
    if (result) break;
  }
  return result;
}

int WriteJudge::MatchKeywordGroups(const CString& keyword, const CString& input, bool useSemicolon) {
  const CString joined = JoinAnswerValues(input, useSemicolon);
  int result = 0;
  for (const CString& group : Split(keyword, "/")) {
    const std::vector<CString> parts = Split(group, ";");
    std::size_t found = 0;
    for (const CString& part : parts) {
      // One synonym is enough, and the break counts a part once however many of its synonyms
      // occur. With "cat|kitten;dog/bird", the answer "kitten" finds one part of two and scores 1,
      // while "kitten;dog" finds both and scores 2.
      for (const CString& synonym : Split(part, "|")) {
        if (joined.Find(synonym.GetString()) >= 0) {
          ++found;
          break;
        }
      }
    }
    // A group without parts would otherwise pass as complete, 0 being equal to 0. A partly found
    // group does not end the search, because a later one may still be complete.
    if (!parts.empty() && found == parts.size()) return 2;
    if (found > 0) result = 1;
  }
  return result;
}

int WriteJudge::JudgeAnswer(int questionType, int itemType, const CString& correct, const CString& input,
                           const CString& keyword) {
  if (questionType == 3 || (questionType == 10 && itemType == 7)) {
    Json root = ParseAnswer(input);
    // Only this branch rejects input that is not an array; the others judge such text as it
    // stands, since JoinAnswerValues returns it unchanged.
    if (!root) return 0;
    // The joined text must use the separator MatchPartially will split it by. With a single
    // element the blank is never inserted, so its text stays as typed.
    const bool parts = cJSON_GetArraySize(root.get()) > 1 && correct.Find(';') >= 0;
    const CString joined = JoinAnswerValues(input, parts);
    if (MatchAnswer(correct, joined)) return 2;
    return MatchPartially(correct, joined) ? 1 : 0;
  }
  if (questionType == 10 && itemType == 6) return MatchKeywordGroups(keyword, input, true);
  CString joined = JoinAnswerValues(input, false);
  CString answer = correct;
  if (keyword.IsEmpty()) {
    // Without a keyword there is no half mark. For this type "Yes, it is." and "Yes it is" compare
    // equal once punctuation is blanked and blanks are collapsed; other types must match exactly
    // apart from outer blanks.
    if (questionType == 5) {
      joined = NormalisePunctuation(joined);
      answer = NormalisePunctuation(answer);
      CStringUtil::CollapseBlanks(joined);
      CStringUtil::CollapseBlanks(answer);
    }
    return MatchAnswer(answer, joined) ? 2 : 0;
  }
  // The time marks go first: blanking the dots would turn "a.m." into "a m", which NormaliseAmPm
  // no longer recognises. The "/" is not among the blanked characters, so the alternatives in the
  // correct answer survive.
  joined = NormalisePunctuation(NormaliseAmPm(joined));
  answer = NormalisePunctuation(NormaliseAmPm(answer));
  CStringUtil::CollapseBlanks(joined);
  CStringUtil::CollapseBlanks(answer);
  if (MatchAnswer(answer, joined)) return 2;
  // The keyword is passed raw because MatchKeywords needs its ";" separators, which
  // NormalisePunctuation would blank; it normalises each part after splitting.
  return MatchKeywords(joined, keyword) ? 1 : 0;
}
