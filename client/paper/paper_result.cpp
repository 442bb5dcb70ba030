// Scoring results: the engine's result XML (sentence, chapter and word results) and the cloud
// service's JSON, into a ScoreResultDetail.
#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/core/base64_text.h"
#include "client/core/file_util.h"
#include "client/core/json_value.h"
#include "client/core/string_util.h"
#include "client/paper/paper_util.h"
#include "platform/cmarkup/markup.h"

namespace {

constexpr char kEntrySeparator = 0x02;
constexpr char kScoreSeparator = 0x01;

double ToNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Scores above 101 or below 0 are implausible and count as 0.
double Clamped(double value) { return value > 101 || value < 0 ? 0 : value; }

void AppendWordScore(CString& list, const CString& word, double score) {
  if (!list.IsEmpty()) list += kEntrySeparator;
  list.AppendFormat("%s%c%.2f", word.GetString(), kScoreSeparator, score);
}

// Moves the cursor down the element path; false (the cursor somewhere on the way) when an
// element is missing.
bool Descend(CMarkup& xml, std::initializer_list<const char*> path) {
  bool first = true;
  for (const char* name : path) {
    if (!first && !xml.IntoElem()) return false;
    first = false;
    if (!xml.FindElem(name)) return false;
  }
  return true;
}

// Moves the cursor, inside "rec_paper", to the aligned paper's root: "read_chapter"; for a
// chapter, where there is none, "split_tree_root", the root the engine gives a free reading
// whose passage it did not find (only the recognised sentences aligned, each against its own
// words), so that reading's total and words are not lost.
bool FindAlignedRoot(CMarkup& xml, bool chapter) {
  if (xml.FindElem("read_chapter")) return true;
  if (!chapter) return false;
  xml.ResetMainPos();
  return xml.FindElem("split_tree_root");
}

// The sentence and chapter results: the same layout under their own category element.
int ParseSentenceOrChapter(const CString& text, const char* category, bool accent, ScoreResultDetail& out,
                           const CPaperUtil::WordScoreAdjust& adjust) {
  CMarkup xml;
  xml.SetDoc(text.str());
  bool found = Descend(xml, {"xml_result", category});
  if (found) out.version = xml.GetAttrib("version");
  const bool chapter = std::strcmp(category, "read_chapter") == 0;
  found = found && xml.IntoElem() && xml.FindElem("rec_paper") && xml.IntoElem() && FindAlignedRoot(xml, chapter);
  auto attrib = [&](const char* name) { return found ? xml.GetAttrib(name) : std::string(); };
  out.accuracyScore = Clamped(ToNumber(attrib("accuracy_score")));
  out.fluencyScore = Clamped(ToNumber(attrib("fluency_score")));
  out.integrityScore = Clamped(ToNumber(attrib("integrity_score")));
  out.standardScore = Clamped(ToNumber(attrib("standard_score")));
  out.totalScore = ToNumber(attrib("total_score"));
  out.content = attrib("content");
  out.isRejected = attrib("is_rejected") == "true";
  if (out.isRejected) out.msgCode = kRejectedMsgCode;

  CString scores;
  int stressed = 0;
  int errors = 0;
  if (found && xml.IntoElem()) {
    while (xml.FindElem("sentence")) {
      if (!xml.IntoElem()) continue;
      while (xml.FindElem("word")) {
        std::string content = xml.GetAttrib("content");
        if (content == "sil" || content == "fil" || xml.GetAttrib("dp_message") == "32") continue;
        AppendWordScore(scores, content, ToNumber(xml.GetAttrib("total_score")));
        if (accent && xml.IntoElem()) {
          if (xml.FindElem("syll") && xml.GetAttrib("syll_accent") == "1") {
            ++stressed;
            int code = std::atoi(xml.GetAttrib("serr_msg").c_str());
            if (code == 2048 || code == 2049 || code == 1) ++errors;
          }
          xml.OutOfElem();
        }
      }
      xml.OutOfElem();
    }
  }
  if (accent) {
    if (out.isRejected) {
      out.accentScore = 0;
    } else if (stressed == 0) {
      out.accentScore = 5;
    } else {
      out.accentScore = static_cast<double>(stressed - errors) / stressed * 5;
    }
  }
  out.wordScores = scores;
  out.rawWordScores = scores;
  out.wordScores = adjust ? adjust(out.version, scores) : scores;
  return 0;
}

double JsonNumber(const cJSON* item) {
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item) && item->valuestring != nullptr) return ToNumber(item->valuestring);
  return 0;
}

CString JsonText(const cJSON* item) {
  if (cJSON_IsString(item) && item->valuestring != nullptr) return item->valuestring;
  if (cJSON_IsNumber(item)) return jsonvalue::ToString(item);
  return "";
}

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

}  // namespace

int CPaperUtil::ParseResult(const CString& path, CString text, const CString& category, ScoreResultDetail& out,
                            const CString& word, const std::u16string& syllables, const WordScoreAdjust& adjust) {
  if (!path.IsEmpty()) {
    char* bytes = CFileUtil::ReadWholeFile(path);
    text = bytes != nullptr ? bytes : "";
    std::free(bytes);
  }
  if (text.GetLength() < 5) return -1;
  if (text.Left(5) == "<?xml") {
    if (category == "read_chapter") return ParseChapterResult(text, out, adjust);
    if (category == "read_sentence") return ParseSentenceResult(text, out, adjust);
    if (category == "read_word") return ParseWordResult(word, syllables, text, out);
    return 0;
  }
  return ParseJsonResult(text, category, out, word, syllables);
}

int CPaperUtil::ParseSentenceResult(const CString& xml, ScoreResultDetail& out, const WordScoreAdjust& adjust) {
  return ParseSentenceOrChapter(xml, "read_sentence", true, out, adjust);
}

int CPaperUtil::ParseChapterResult(const CString& xml, ScoreResultDetail& out, const WordScoreAdjust& adjust) {
  return ParseSentenceOrChapter(xml, "read_chapter", false, out, adjust);
}

int CPaperUtil::ParseWordResult(const CString& word, const std::u16string& syllables, const CString& text,
                                ScoreResultDetail& out) {
  CMarkup xml;
  xml.SetDoc(text.str());
  bool found = Descend(xml, {"xml_result", "read_word", "rec_paper", "read_word"});
  auto attrib = [&](const char* name) { return found ? xml.GetAttrib(name) : std::string(); };
  out.accuracyScore = Clamped(ToNumber(attrib("accuracy_score")));
  out.totalScore = ToNumber(attrib("total_score"));
  out.content = word;
  out.fluencyScore = 0;
  out.integrityScore = 0;
  out.isRejected = attrib("is_rejected") == "true";
  if (out.isRejected) out.msgCode = kRejectedMsgCode;

  std::vector<std::u16string> parts = CStringUtil::SplitWide(syllables, u"-");
  std::u16string wide = CStringUtil::Utf8ToWideString(CStringUtil::AnsiToUtf8Path(word));
  std::u16string syllableLine = u"音节错误：" + wide + u"[英][";
  std::u16string stressLine = u"重音错误：" + wide + u"[英][";
  auto marked = [](const std::u16string& m) { return u"<span class = \"error\">" + m + u"</span>"; };
  bool syllableUsed = false;
  bool stressUsed = false;
  std::size_t count = 0;
  if (found && xml.IntoElem() && xml.FindElem("sentence") && xml.IntoElem() && xml.FindElem("word") &&
      xml.IntoElem()) {
    for (; xml.FindElem("syll"); ++count) {
      std::u16string m = count < parts.size() ? parts[count] : std::u16string();
      int code = std::atoi(xml.GetAttrib("serr_msg").c_str());
      if (code == 1) {
        syllableLine += marked(m);
        stressLine += m;
        syllableUsed = true;
      } else if (code == 2048) {
        syllableLine += m;
        stressLine += marked(m);
        stressUsed = true;
      } else if (code == 2049) {
        syllableLine += marked(m);
        stressLine += marked(m);
        syllableUsed = stressUsed = true;
      } else {
        syllableLine += m;
        stressLine += m;
      }
    }
  }
  syllableLine += u"]";
  stressLine += u"]";
  if (!syllableUsed || count != parts.size()) syllableLine.clear();
  if (!stressUsed || count != parts.size()) stressLine.clear();
  out.syllableErrorText = syllableLine;
  out.stressErrorText = stressLine;
  return 0;
}

int CPaperUtil::ParseJsonResult(const CString& json, const CString& /*category*/, ScoreResultDetail& out,
                                const CString& /*word*/, const std::u16string& /*syllables*/) {
  JsonPtr root(cJSON_Parse(json.GetString()));
  if (!root) return -1;
  CString sid = JsonText(cJSON_GetObjectItem(cJSON_GetObjectItem(root.get(), "header"), "sid"));
  const cJSON* payload = cJSON_GetObjectItem(root.get(), "payload");
  if (payload == nullptr) return -1;
  const cJSON* result = cJSON_GetObjectItem(payload, "result");
  if (result == nullptr) return -1;
  int count = 0;
  CString decoded = Base64Text::Base64DecodeToString(JsonText(cJSON_GetObjectItem(result, "text")), count);
  JsonPtr inner(cJSON_Parse(decoded.GetString()));
  if (!inner) return -1;

  const cJSON* results = cJSON_GetObjectItem(inner.get(), "results");
  const cJSON* evaluation = cJSON_GetObjectItem(results, "evalution");
  if (evaluation != nullptr) {
    out.sid = sid;
    out.totalScore = JsonNumber(cJSON_GetObjectItem(evaluation, "total_score"));
    out.accuracyScore = JsonNumber(cJSON_GetObjectItem(evaluation, "accuracy_score"));
    out.fluencyScore = JsonNumber(cJSON_GetObjectItem(evaluation, "fluency_score"));
    out.standardScore = JsonNumber(cJSON_GetObjectItem(evaluation, "standard_score"));
    out.integrityScore = JsonNumber(cJSON_GetObjectItem(evaluation, "integrity_score"));
    out.content = JsonText(cJSON_GetObjectItem(evaluation, "content"));
    out.isRejected = cJSON_IsTrue(cJSON_GetObjectItem(evaluation, "is_rejected"));
    if (out.isRejected) out.msgCode = kRejectedMsgCode;
  }
  const cJSON* detail = cJSON_GetObjectItem(results, "detail");
  if (cJSON_IsArray(detail)) {
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, detail) {
      const cJSON* sentences = cJSON_GetObjectItem(element, "sentence_detail");
      if (!cJSON_IsArray(sentences)) continue;
      const cJSON* sentence = nullptr;
      cJSON_ArrayForEach(sentence, sentences) {
        const cJSON* words = cJSON_GetObjectItem(sentence, "word_detail");
        if (!cJSON_IsArray(words)) continue;
        const cJSON* w = nullptr;
        cJSON_ArrayForEach(w, words) {
          AppendWordScore(out.wordScores, JsonText(cJSON_GetObjectItem(w, "content")),
                          JsonNumber(cJSON_GetObjectItem(w, "total_score")));
        }
      }
    }
  }
  return 0;
}
