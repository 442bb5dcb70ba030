#pragma once
// Static text, path and markup helpers of the client. Narrow text is in the client's code page
// (UTF-8 here); wide text is UTF-16.
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/score_bands.h"
#include "platform/mfc/cstring.h"

struct cJSON;

// One coloured word of a sentence: its lower-case text, where it starts in the sentence and
// where it ends (start + length), and its colour.
struct WordColorSpan {
  CString word;
  int start = 0;
  int end = 0;
  CString color = "#ff000000";
};

class CStringUtil {
 public:
  // Conversions between the client's code page ("ANSI", UTF-8 here), UTF-8 and UTF-16. Every form
  // returns an owned text; a null pointer reads as the empty text.
  static std::u16string AnsiToWideString(const char* text);
  static CString WideToAnsiString(const char16_t* text);
  static CString AnsiToUtf8String(const CString& text);
  static CString Utf8ToAnsiString(const char* text);
  static CString WideToUtf8String(const std::u16string& text);
  static std::u16string Utf8ToWideString(const char* text);
  static CString AnsiToUtf8Path(const char* text);
  static CString JsonToString(const cJSON* value);

  // Text helpers.
  static std::vector<CString> Split(const CString& text, const CString& separator, bool keepEmptyTail);
  static std::vector<std::u16string> SplitWide(const std::u16string& text, const std::u16string& separator);
  static std::vector<CString> SplitByChar(const CString& text, char ch);
  static void SplitByCharKeepEmpty(const CString& text, char ch, std::vector<CString>& out);
  static void CollapseBlanks(CString& text);
  static CString TrimTrailingZeros(const CString& text);
  static CString FormatDecimal(double value);
  static CString TrimToWordCore(const CString& text);
  static CString RemoveLineBreaks(const CString& text);
  static std::u16string RemoveLineBreaksW(const std::u16string& text);
  static CString ReplaceLineBreaks(const CString& text);
  static CString NormalizePunctuation(const CString& text);
  static CString UrlEncode(const CString& text, bool blankAsPlus);
  static CString LetterToNumber(const CString& text);
  static CString NumberToLetter(const CString& text);
  static std::int64_t HexToInt64(const CString& text);
  static int CountLeadingBlanks(const CString& text);
  static bool StartsWithPattern(const CString& text, const CString& prefix);

  // Lower-case 32-digit MD5 of the text's bytes.
  static CString Md5Hex(const CString& text);
  static int Md5HexTo(const CString& text, CString& out);

  // Score colouring of words (client/core/item_text.cpp). A scored-word list holds
  // items "word 0x01 score" separated by 0x02, scores 0 to 5. Colours come from
  // ScoreBands::GetScoreColor in style 4 with the flag, else 2 (span lists: 5, else 3).
  // Every word of the sentence as "<c colour>word</c> " in the colour of 0 %.
  static CString ColorAllWords(const CString& sentence, bool flag);
  // The sentence with each listed word, found in order, opened with "<c colour>" (later words
  // "</c><c colour>"); the last span is left open.
  static CString ColorScoredWords(const CString& scoredWords, const CString& sentence, bool flag);
  // The spans of the listed words (of every word at 0 % for an empty list), found in order.
  static std::vector<WordColorSpan> GetWordColorSpans(const CString& scoredWords, const CString& sentence, bool flag);
};

class CPathUtil {
 public:
  static CString GetAppDirectory();
  static bool CreateDirectory(const CString& path);
  static bool CreateDirectories(const CString& path);
  static bool DeleteDirectory(const CString& path);
  // 0 nothing matches, 1 only folders match, 2 a file matches.
  static int FileExistsByFind(const CString& pathOrPattern);
  static std::vector<CString> ListFiles(const CString& folder, const CString& pattern, bool recursive);
  static std::vector<CString> ListFileNames(const CString& folder);
  static bool IsDirectoryEmpty(const CString& folder);
};

class CRichTextUtil {
 public:
  static CString ConvertRoleMarkup(const CString& text, bool oneLine, bool noBlank);
  static CString NormalizeRoleSpans(const CString& text);
  // Removes every tag ("<.*?>"); with a keep pattern, tags that it matches stay.
  static CString StripTags(const CString& text, const CString& keepPattern);
  // Plain text of an item text (the practice tree's node titles): one pass drops tags "<...>"
  // and bracketed parts "(...)" with their delimiters (no nesting), "&" becomes a blank and the
  // right single quotation mark "'"; then RemovePhoneticNotation. An unclosed "<" or "(" drops
  // the rest.
  static CString StripMarkup(const CString& text);
  // Drops every part between two "/" with the slashes; an odd "/" drops the rest.
  static CString RemovePhoneticNotation(const CString& text);
};
