/*
 * Turns a scored chapter's word list into one script call for a web page. SplitEssayWords cuts the
 * list into entries and gives a break marker at either end of a word entries of its own;
 * EssayScript then walks those entries in order, fetches dictionary data for the scored ones and
 * writes each as a quoted argument. An empty score links the two: it is how EssayScript tells a
 * mark from a word.
 */
#include "client/exam/essay_view.h"

#include <cstdlib>

#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/db/user_tables.h"

namespace {
constexpr const char* kBreakTab = "<br><tab>";
}

std::vector<EssayWord> SplitEssayWords(const CString& wordList) {
  std::vector<EssayWord> out;
  const std::string all = wordList.str();
  const std::string marker = kBreakTab;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\x02', start);
    if (end == std::string::npos) end = all.size();
    const std::string record = all.substr(start, end - start);
    start = end + 1;
    const size_t sep = record.find('\x01');
    if (sep != std::string::npos) {
      std::string text = record.substr(0, sep);
      char score[64];
      // atof reads text that is no number as 0. A score of 4.26 gives 85.2 and is stored as "85".
      std::snprintf(score, sizeof score, "%.0f", std::atof(record.c_str() + sep + 1) * 20);
      bool before = false;
      bool after = false;
      // A text that is nothing but the marker matches here first, so it yields the two marks and
      // then an entry with empty text.
      if (text.compare(0, marker.size(), marker) == 0) {
        text.erase(0, marker.size());
        before = true;
      } else if (text.size() >= marker.size() && text.compare(text.size() - marker.size(), marker.size(), marker) == 0) {
        text.erase(text.size() - marker.size());
        after = true;
      }
      if (before) {
        out.push_back({"<br>", ""});
        out.push_back({"<tab>", ""});
      }
      out.push_back({CString(text), CString(score)});
      if (after) {
        out.push_back({"<br>", ""});
        out.push_back({"<tab>", ""});
      }
    }
    if (end == all.size()) break;
  }
  return out;
}

CString EssayScript(const std::vector<EssayWord>& words, const std::function<void(const CString&, WordDictRow&)>& lookup,
                    const char* function) {
  if (words.empty()) return CString();
  std::string args;
  for (const EssayWord& w : words) {
    if (!args.empty()) args += ',';
    if (w.score.IsEmpty() && (w.text == "<br>" || w.text == "<tab>")) {
      // A line or paragraph mark is an argument of its own.
      args += ScriptStringLiteral(w.text.str());
      continue;
    }
    WordDictRow row;
    if (!w.score.IsEmpty() && lookup) {
      // Only the lookup key is trimmed and lower-cased; the page gets the word as written.
      CString core = CStringUtil::TrimToWordCore(w.text);
      core.MakeLower();
      lookup(core, row);
    }
    const CString fields[] = {w.text, row.Spell_EN, row.Spell_US, row.AudioUrl_EN, row.AudioUrl_US, w.score,
                              w.score.IsEmpty() ? CString() : CString("100"), row.Trans};
    std::string joined;
    for (size_t i = 0; i < 8; ++i) {
      if (i > 0) joined += '\x01';
      joined += fields[i].str();
    }
    args += ScriptStringLiteral(joined);
  }
  std::string script = std::string(function) + "(" + args + ")";
  std::string clean;
  for (char c : script) {
    if (c != '\r' && c != '\n') clean += c;
  }
  return CString(clean);
}
