// Item text, word colouring and the display helpers that need neither the window kit nor the
// database: word-score markup, JSON value conversions, text tests, score colours and bands,
// elapsed homework time, the installed memory, the recording check and bitmap files.
#include <cjson/cJSON.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/homework_time.h"
#include "client/core/json_value.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "platform/win/file.h"
#include "platform/win/sysinfo.h"

namespace {

// The paragraph break of the word-score markup: the mark the result pages' word lists split at
// (and CStringUtil::TrimToWordCore drops).
const char kParagraphBreak[] = "<br><tab>";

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

CString CCommonUtil::ConvertRoleText(const CString& scoreList, const CString& itemText, int& paragraphs) {
  paragraphs = 0;
  CString text = CRichTextUtil::ConvertRoleMarkup(itemText, false, false);
  text.Replace("-", " ");
  std::vector<CString> parts = CStringUtil::SplitByChar(text, ' ');

  // Records still to be taken, each framed by 0x02 on both sides.
  std::string scores = "\x02" + scoreList.str() + "\x02";
  CString markup;
  for (CString part : parts) {
    part.Trim();
    if (part.IsEmpty()) continue;
    int breaks = part.Replace("</p><p>", kParagraphBreak);
    breaks += part.Replace("</br>", kParagraphBreak);
    if (breaks > 0) ++paragraphs;
    part.Replace("<p>", "");
    part.Replace("</p>", "");

    if (part.Find("[role]") >= 0 || part.Find("[/role]") >= 0) {
      // A speaker's name: no score of its own.
      part.Replace("[role]", "");
      part.Replace("[/role]", "");
      part.Replace('_', ' ');
      part.Replace('=', '-');
      CString trimmed = part;
      if (trimmed.Trim().IsEmpty()) continue;
      std::vector<CString> pieces = CStringUtil::Split(part, kParagraphBreak, true);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        markup += pieces[i];
        markup += "\x01-1\x02";
        if (i + 1 < pieces.size()) markup += kParagraphBreak;
      }
      continue;
    }
    if (part == kParagraphBreak) {
      markup += kParagraphBreak;
      continue;
    }
    std::string key = Lower(CStringUtil::TrimToWordCore(part)).str();
    std::size_t at = scores.find("\x02" + key + "\x01");
    if (at == std::string::npos) {
      markup += part;
      markup += "\x01"
                "4\x02";
      continue;
    }
    // The record runs from the word to its closing 0x02; the word is shown as written.
    std::size_t begin = at + 1;
    std::size_t close = scores.find('\x02', begin + key.size() + 1);
    std::string record = scores.substr(begin, close - begin + 1);
    markup += part;
    markup += record.substr(key.size());
    scores.erase(begin, close - begin + 1);
  }
  return markup;
}

CString CCommonUtil::GetFirstZipUrl(const CString& json) {
  cJSON* root = cJSON_Parse(json.GetString());
  CString url;
  if (cJSON_IsArray(root) && cJSON_GetArraySize(root) > 0) {
    url = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(root, 0), "zip_url"));
  }
  cJSON_Delete(root);
  return url;
}

bool CCommonUtil::IsDubType(const CString& type) { return type == "109" || type == "110"; }

bool CCommonUtil::ContainsNonDigit(const CString& text) {
  if (text.IsEmpty()) return true;
  for (char c : text.str()) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isdigit(u) && !std::isspace(u)) return true;
  }
  return false;
}

CString CCommonUtil::JsonItemToString(const cJSON* item) { return jsonvalue::ToString(item); }
int CCommonUtil::JsonItemToInt(const cJSON* item) { return jsonvalue::ToInt(item); }
double CCommonUtil::JsonItemToDouble(const cJSON* item) { return jsonvalue::ToDouble(item); }
std::int64_t CCommonUtil::JsonItemToInt64(const cJSON* item) { return jsonvalue::ToInt64(item); }

// ---------------------------------------------------------------------------------------------
// Score colours and bands
// ---------------------------------------------------------------------------------------------

CString CCommonUtil::GetScoreColor(double percentage, int style) {
  struct Colours {
    const char* good;
    const char* middle;
    const char* poor;
    const char* fallback;
  };
  static const Colours kStyle2{"#00CF6B", "#FFA70E", "#FA4F4F", "#000000"};
  static const Colours kStyle3{"#6BCF00", "#0EA7FF", "#4F4FFA", "#000000"};
  static const Colours kStyle4{"#caf1d9", "#ffe8cd", "#fcd3d3", "#000000"};
  static const Colours kStyle5{"#d9f1ca", "#cde8ff", "#d3d3fc", "#000000"};
  static const Colours kOther{"#FF00CF6B", "#FFFFA70E", "#FFFA4F4F", "#FF000000"};
  const Colours& c = style == 2 ? kStyle2 : style == 3 ? kStyle3 : style == 4 ? kStyle4 : style == 5 ? kStyle5 : kOther;
  double p = percentage / 100;
  if (p < 0.59999) return c.poor;
  if (p < 0.79999) return c.middle;
  if (p >= 0.79999) return c.good;
  return c.fallback;  // not a number
}

CString CCommonUtil::GetScoreColorByRatio(double fullScore, double score, int style) {
  double percentage = fullScore > 0.00001 ? score / fullScore * 100 : 0;
  return GetScoreColor(percentage, style);
}

int CCommonUtil::GetScoreLevel(float score) {
  if (!(score >= 0 && score <= 100)) return 0;
  if (score >= 95) return 10;
  return static_cast<int>(score / 10);
}

int CCommonUtil::GetStarLevel(float score) {
  if (!(score >= 0 && score <= 100)) return 0;
  if (score < 30) return 1;
  if (score < 50) return 2;
  if (score < 70) return 3;
  if (score < 90) return 4;
  return 5;
}

CString CCommonUtil::GetStarImageName(float score) {
  static const char* const kSuffix[] = {"0.png",   "0.5.png", "1.png",   "1.5.png", "2.png",  "2.5.png",
                                        "3.png",   "3.5.png", "4.png",   "4.5.png", "5.png"};
  CString name = "star_";
  if (score >= 0 && score <= 100) name += kSuffix[GetScoreLevel(score)];
  return name;
}

// ---------------------------------------------------------------------------------------------
// Word colouring
// ---------------------------------------------------------------------------------------------

CString CStringUtil::ColorAllWords(const CString& sentence, bool flag) {
  CString colour = CCommonUtil::GetScoreColor(0, flag ? 4 : 2);
  CString out;
  for (const CString& word : SplitByChar(sentence, ' ')) {
    out += "<c " + colour + ">" + word + "</c> ";
  }
  return out;
}

CString CStringUtil::ColorScoredWords(const CString& scoredWords, const CString& sentence, bool flag) {
  CString text = sentence;
  int searchFrom = 0;
  for (const auto& [index, item] : ParseScoredWords(scoredWords)) {
    if (item.word.IsEmpty()) continue;
    int p = Lower(text).Find(Lower(item.word).GetString(), searchFrom);
    if (p < 0) continue;
    CString shown = text.Mid(p, item.word.GetLength());
    CString colour = CCommonUtil::GetScoreColor(item.score * 20, flag ? 4 : 2);
    CString replacement;
    replacement.Format(index == 0 ? "<c %s>%s" : "</c><c %s>%s", colour, shown);
    text = text.Left(p) + replacement + text.Mid(p + shown.GetLength());
    searchFrom = p + replacement.GetLength();
  }
  return text;
}

std::vector<WordColorSpan> CStringUtil::GetWordColorSpans(const CString& scoredWords, const CString& sentence,
                                                          bool flag) {
  int style = flag ? 5 : 3;
  std::vector<ScoredWord> words;
  if (scoredWords.IsEmpty()) {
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
    span.color = CCommonUtil::GetScoreColor(item.score * 20, style);
    spans.push_back(span);
    searchFrom = span.end;
  }
  return spans;
}

// ---------------------------------------------------------------------------------------------
// Elapsed homework time and memory
// ---------------------------------------------------------------------------------------------

CString CCommonUtil::FormatMinSec(std::int64_t start) {
  if (start <= 0) start = CHomeworkTime::Instance()->GetStartTime();
  if (start <= 0) return CString();
  auto now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  auto elapsed = static_cast<std::uint32_t>(now - start);
  CString text;
  text.Format("%02d:%02d", static_cast<int>(elapsed / 60), static_cast<int>(elapsed % 60));
  return text;
}

float CCommonUtil::GetTotalMemoryGB() {
  return static_cast<float>(static_cast<double>(win::TotalMemoryBytes()) / (1024.0 * 1024.0 * 1024.0));
}

// ---------------------------------------------------------------------------------------------
// Recordings and bitmap files
// ---------------------------------------------------------------------------------------------

bool CCommonUtil::IsRecordExpired(const CString& path, HWND parent) {
  if (!path.IsEmpty() && win::IsRegularFile(path.str())) return true;
  FrameUtil::ShowWarning(parent, 0, "录音已经过期", 3000, 0, 100);
  return false;
}

namespace {

void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool CCommonUtil::SaveBitmapToFile(const CaptureBitmap& bitmap, const CString& path) {
  // The client's pictures come from the window kit's 32-bit renderer: 24 bits per pixel, no
  // palette.
  const std::uint32_t bits = 24;
  const std::uint32_t paletteSize = 0;
  if (bitmap.width <= 0 || bitmap.height <= 0) return false;
  std::uint64_t imageSize = ((bits * static_cast<std::uint64_t>(bitmap.width) + 31) / 32) * 4 *
                            static_cast<std::uint64_t>(bitmap.height);
  if (bitmap.bits.size() != imageSize || imageSize > 0xFFFFFFFFull - 54) return false;

  std::string file;
  file.reserve(54 + paletteSize + imageSize);
  // File header.
  file += "BM";
  PutLE(file, static_cast<std::uint32_t>(54 + paletteSize + imageSize), 4);
  PutLE(file, 0, 2);
  PutLE(file, 0, 2);
  PutLE(file, 54 + paletteSize, 4);
  // Bitmap header: size, width, height, planes, bit count, the rest 0.
  PutLE(file, 40, 4);
  PutLE(file, static_cast<std::uint32_t>(bitmap.width), 4);
  PutLE(file, static_cast<std::uint32_t>(bitmap.height), 4);
  PutLE(file, 1, 2);
  PutLE(file, bits, 2);
  for (int i = 0; i < 6; ++i) PutLE(file, 0, 4);
  file.append(reinterpret_cast<const char*>(bitmap.bits.data()), bitmap.bits.size());
  return win::WriteFileBytes(path.str(), file);
}
