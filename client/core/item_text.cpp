// ItemText: the word-score markup, package addresses in JSON, text tests and widths, the elapsed
// homework time; and the word colouring of CStringUtil.
#include "client/core/item_text.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "client/core/json_value.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"

namespace {

// The paragraph break of the word-score markup: the mark the result pages' word lists split at
// (and CStringUtil::TrimToWordCore drops).
const char kParagraphBreak[] = "<br><tab>";

// Takes its argument by value, so the caller's string keeps its case.
CString Lower(CString text) {
  text.MakeLower();
  return text;
}

// One item of a scored-word list: the word and its score (0 to 5).
struct ScoredWord {
  CString word;
  double score = 0;
};

// The items of a scored-word list that have a word and a score, with their position in the
// list.
std::vector<std::pair<std::size_t, ScoredWord>> ParseScoredWords(const CString& scoredWords) {
  // Unusable records are skipped but still counted: if record 0 has no score, the first entry
  // returned has position 1. ColorScoredWords chooses its tag by that position. Score text that is
  // not a number becomes 0 through atof.
  std::vector<std::pair<std::size_t, ScoredWord>> out;
  std::vector<CString> items = CStringUtil::SplitByChar(scoredWords, '\x02');
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::vector<CString> parts = CStringUtil::SplitByChar(items[i], '\x01');
    if (parts.size() < 2) continue;
    out.push_back({i, ScoredWord{parts[0], std::atof(parts[1].GetString())}});
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Item text and JSON values
// ---------------------------------------------------------------------------------------------

CString ItemText::ConvertRoleText(const CString& scoreList, const CString& itemText, int& paragraphs) {
  paragraphs = 0;
  CString text = CRichTextUtil::ConvertRoleMarkup(itemText, false, false);
  // Hyphens become spaces before the split, so "well-known" turns into two words, each looking up
  // a score of its own.
  text.Replace("-", " ");
  std::vector<CString> parts = CStringUtil::SplitByChar(text, ' ');

  // Records still to be taken, each framed by 0x02 on both sides.
  std::string scores = "\x02" + scoreList.str() + "\x02";
  CString markup;
  for (CString part : parts) {
    part.Trim();
    if (part.IsEmpty()) continue;
    // The joined "</p><p>" has to be replaced before the single tags are removed below, or the
    // paragraph break would be lost. However many breaks one part holds, it adds 1 to paragraphs.
    int breaks = part.Replace("</p><p>", kParagraphBreak);
    breaks += part.Replace("</br>", kParagraphBreak);
    if (breaks > 0) ++paragraphs;
    part.Replace("<p>", "");
    part.Replace("</p>", "");

    if (part.Find("[role]") >= 0 || part.Find("[/role]") >= 0) {
      // A speaker's name: no score of its own.
      part.Replace("[role]", "");
      part.Replace("[/role]", "");
      // These two replacements wait until after the split; done earlier, the space or hyphen would
      // have cut the name into separate parts.
      part.Replace('_', ' ');
      part.Replace('=', '-');
      CString trimmed = part;
      // The test trims a copy, so a label that is kept retains its own spaces.
      if (trimmed.Trim().IsEmpty()) continue;
      std::vector<CString> pieces = CStringUtil::Split(part, kParagraphBreak, true);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        markup += pieces[i];
        markup += "\x01-1\x02";
        // The break goes back only between pieces: a label of two pieces gives piece, -1 record,
        // break, piece, -1 record.
        if (i + 1 < pieces.size()) markup += kParagraphBreak;
      }
      continue;
    }
    // A break standing alone is passed on without a score record, since it is no word.
    if (part == kParagraphBreak) {
      markup += kParagraphBreak;
      continue;
    }
    std::string key = Lower(CStringUtil::TrimToWordCore(part)).str();
    // The 0x02 before and the 0x01 after the key force a whole-word match, so "he" is not found
    // inside the record of "the".
    std::size_t at = scores.find("\x02" + key + "\x01");
    if (at == std::string::npos) {
      markup += part;
      // The literal is split in two because "\x014" would be read as the single character 0x14.
      markup += "\x01"
                "4\x02";
      continue;
    }
    // The record runs from the word to its closing 0x02; the word is shown as written.
    std::size_t begin = at + 1;
    // For key "cat" and scores 0x02 cat 0x01 4 0x02, begin is 1 and close is 6; the record is the
    // six characters from "cat" to the closing 0x02, and what follows the key is appended as the
    // score.
    std::size_t close = scores.find('\x02', begin + key.size() + 1);
    std::string record = scores.substr(begin, close - begin + 1);
    markup += part;
    markup += record.substr(key.size());
    // Erasing the used record lets a repeated word find its next one. The 0x02 in front of it
    // stays and frames the record that follows.
    scores.erase(begin, close - begin + 1);
  }
  return markup;
}

// Malformed JSON gives a null root, which fails the array test and which cJSON_Delete accepts, so
// the result is simply empty.
CString ItemText::GetFirstZipUrl(const CString& json) {
  cJSON* root = cJSON_Parse(json.GetString());
  CString url;
  if (cJSON_IsArray(root) && cJSON_GetArraySize(root) > 0) {
    url = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(root, 0), "zip_url"));
  }
  cJSON_Delete(root);
  return url;
}

bool ItemText::ContainsNonDigit(const CString& text) {
  if (text.IsEmpty()) return true;
  for (char c : text.str()) {
    // The character tests need a non-negative value; a plain char above 127 may be negative, which
    // is undefined behaviour for them.
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isdigit(u) && !std::isspace(u)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Word colouring
// ---------------------------------------------------------------------------------------------

CString CStringUtil::ColorAllWords(const CString& sentence, bool flag) {
  CString colour = ScoreBands::GetScoreColor(0, flag ? 4 : 2);
  CString out;
  for (const CString& word : SplitByChar(sentence, ' ')) {
    // Each word is followed by a space, the last one too.
    out += "<c " + colour + ">" + word + "</c> ";
  }
  return out;
}

CString CStringUtil::ColorScoredWords(const CString& scoredWords, const CString& sentence, bool flag) {
  CString text = sentence;
  int searchFrom = 0;
  for (const auto& [index, item] : ParseScoredWords(scoredWords)) {
    if (item.word.IsEmpty()) continue;
    // The text grows with each inserted tag, so its lower-case copy is made again on each pass to
    // keep the positions in step.
    int p = Lower(text).Find(Lower(item.word).GetString(), searchFrom);
    if (p < 0) continue;
    CString shown = text.Mid(p, item.word.GetLength());
    // Scores of 0 to 5 are scaled to 0 to 100 for the colour bands: 3.5 becomes 70.
    CString colour = ScoreBands::GetScoreColor(item.score * 20, flag ? 4 : 2);
    CString replacement;
    replacement.Format(index == 0 ? "<c %s>%s" : "</c><c %s>%s", colour, shown);
    text = text.Left(p) + replacement + text.Mid(p + shown.GetLength());
    // Searching resumes behind the inserted tag and word, so a later word cannot match inside the
    // markup, and a repeated word colours its next occurrence.
    searchFrom = p + replacement.GetLength();
  }
  return text;
}

// Leaves the sentence untouched and returns positions in it instead of tags. Words are matched in
// list order; one that is not found is skipped without moving the search position.
std::vector<WordColorSpan> CStringUtil::GetWordColorSpans(const CString& scoredWords, const CString& sentence,
                                                          bool flag) {
  int style = flag ? 5 : 3;
  std::vector<ScoredWord> words;
  if (scoredWords.IsEmpty()) {
    // Without a score list, each word of the sentence is treated as scored 0.
    for (const CString& word : SplitByChar(sentence, ' ')) words.push_back({word, 0});
  } else {
    for (const auto& [index, item] : ParseScoredWords(scoredWords)) words.push_back(item);
  }
  CString lower = Lower(sentence);
  std::vector<WordColorSpan> spans;
  int searchFrom = 0;
  for (const ScoredWord& item : words) {
    CString word = Lower(item.word);
    if (word.IsEmpty()) continue;
    int p = lower.Find(word.GetString(), searchFrom);
    if (p < 0) continue;
    WordColorSpan span;
    span.word = word;
    span.start = p;
    span.end = p + word.GetLength();
    span.color = ScoreBands::GetScoreColor(item.score * 20, style);
    spans.push_back(span);
    searchFrom = span.end;
  }
  return spans;
}

// ---------------------------------------------------------------------------------------------
// Elapsed homework time
// ---------------------------------------------------------------------------------------------

CString ItemText::FormatMinSec(std::int64_t start) {
  if (start <= 0) return CString();
  auto now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  // Both moments count as seconds here, despite the name of the clock call: 3725 elapsed gives 62
  // and 5, shown as "62:05".
  auto elapsed = static_cast<std::uint32_t>(now - start);
  CString text;
  text.Format("%02d:%02d", static_cast<int>(elapsed / 60), static_cast<int>(elapsed % 60));
  return text;
}

// ---------------------------------------------------------------------------------------------
// Text widths and parts
// ---------------------------------------------------------------------------------------------

int ItemText::EstimateTextWidth(const CString& text) {
  std::u16string wide = CStringUtil::Utf8ToWideString(CStringUtil::AnsiToUtf8String(text).GetString());
  // Counts UTF-16 units, not bytes: "abc" gives 80, an empty text 20, and a character stored as a
  // surrogate pair counts twice.
  return static_cast<int>(wide.size()) * 20 + 20;
}

// Answers only for a text that splits into exactly two parts: "a-b" gives "b", while "ab" and
// "a-b-c" give an empty text.
CString ItemText::GetTextAfterDash(const CString& text) {
  std::vector<CString> parts = CStringUtil::SplitByChar(text, '-');
  if (parts.size() != 2) return "";
  return parts[1];
}
