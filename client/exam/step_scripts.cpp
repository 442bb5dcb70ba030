/*
 * Turns the fields of a paper's step into the script calls a page runs, and into the paths of the
 * step's files. Outside text passes through StepScriptPageData or ScriptStringLiteral before it
 * lands in a call, and a name used as a function is first tested as an identifier. The path
 * methods test the names from the paper before joining them to the root or user data folder. Both
 * halves signal a refusal with an empty string, so a caller has to test for empty before running
 * or opening the result.
 */
#include "client/exam/step_scripts.h"

#include <cJSON.h>

#include <cctype>
#include <string>
#include <vector>

#include "client/core/log.h"
#include "client/core/script_literal.h"
#include "client/core/time_util.h"
#include "client/db/parse_paper.h"

namespace StepScripts {

namespace {

// Printing the parsed tree again means that only serialised JSON enters the call as bare script.
// cJSON_Parse stops after the first complete value, so text behind it is dropped: {"a": 1} x
// becomes {"a":1}.
std::string StepScriptPageData(const CString& pageData) {
  std::string page;
  if (cJSON* parsed = cJSON_Parse(pageData.GetString())) {
    if (char* printed = cJSON_PrintUnformatted(parsed)) {
      page = printed;
      cJSON_free(printed);
    }
    // The tree and the printed text are separate allocations; each is freed once, the tree even
    // when printing failed.
    cJSON_Delete(parsed);
  }
  // Still empty when parsing or printing failed. The raw text then goes out quoted, so the call
  // keeps a valid first argument.
  return page.empty() ? ScriptStringLiteral(pageData) : page;
}

}  // namespace

CString ListenSetDataCall(const CString& pageData, const CString& answerData, const CString& setId,
                          const CString& extra) {
  CString call;
  // The std::string temporaries live until the end of this full expression, which keeps the
  // c_str() pointers valid while Format reads them.
  call.Format("setData(%s, %s, %s, %s)", StepScriptPageData(pageData).c_str(), ScriptStringLiteral(answerData).c_str(),
              ScriptStringLiteral(setId).c_str(), ScriptStringLiteral(extra).c_str());
  return call;
}

CString SetDataCall(const CString& pageData, const CString& answerData, const CString& setId) {
  const std::string page = StepScriptPageData(pageData);
  CString call;
  call.Format("setData(%s, %s, %s, '', 1)", page.c_str(), ScriptStringLiteral(answerData).c_str(),
              ScriptStringLiteral(setId).c_str());
  return call;
}

// For viewpng('#fff') the quotes stand at 8 and 13, so substr(9, 4) yields #fff. With a single
// quote both searches meet at the same position and nothing is returned; two adjacent quotes give
// an empty colour, still as a call.
CString ViewPngCall(const CString& fileName) {
  const std::string name = fileName.GetString();
  const size_t first = name.find('\'');
  const size_t last = name.rfind('\'');
  if (first == std::string::npos || last == first) return CString();
  CString call;
  call.Format("setBackgroundColor(%s)", ScriptStringLiteral(name.substr(first + 1, last - first - 1)).c_str());
  return call;
}

// checkChoose is only ever raised here, never cleared, so the caller sets its starting value. A
// viewpng step without two quotes returns a value that holds an empty string, which differs from
// no value.
std::optional<CString> ScriptStepCall(const CString& type, const CString& fileName, const CString& params,
                                      bool& checkChoose) {
  if (type == "script") {
    // Find(...) == 0 is a prefix test; the name goes on with its arguments.
    if (fileName.Find("viewpng") == 0) return ViewPngCall(fileName);
    if (fileName.Find("setPCCheckChoose") == 0) checkChoose = true;
    return std::nullopt;
  }
  if (type == "changetext") {
    const CString call = ChangeTextCall(fileName, params);
    if (!call.IsEmpty()) return call;
    VEK_LOG(LOG_INFO, "changetext step skipped: not a plain call, function=%s", fileName.GetString());
  }
  return std::nullopt;
}

CString PractiseCollectCall(const CString& category) {
  if (category == "choose") return "getChoice()";
  if (category == "Fill_in_the_blanks") return "getPcBlank()";
  return CString();
}

// The values a and b with function f give f("a","b"), and an empty list gives f(). The function
// name is copied in unchecked, so it has to come from the program and not from a paper.
CString ScoreListCall(const char* function, const std::vector<CString>& values) {
  std::string out = function;
  out += '(';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += ScriptStringLiteral(values[i]);
  }
  out += ')';
  return CString(out);
}

CString ScoreDetailCall(double accuracy, double fluency, double integrity, double standard, bool showStandard,
                        const char* function) {
  CString call;
  // The small threshold treats a standard score of zero, or rounding noise around it, as absent.
  // The factor 20 maps 0..5 to 0..100, and %.0lf rounds to a whole number: 4.25 is sent as 85.
  if (standard > 0.00001 && showStandard) {
    call.Format("%s(%.0lf, %.0lf, %.0lf, %.0lf)", function, accuracy * 20, fluency * 20, integrity * 20,
                standard * 20);
  } else {
    call.Format("%s(%.0lf, %.0lf, %.0lf)", function, accuracy * 20, fluency * 20, integrity * 20);
  }
  return call;
}

// The casts matter because isdigit and isalnum are undefined for negative values, which bytes of
// non-ASCII text have where char is signed. a1 passes, 1a and the empty name do not.
bool IsPlainIdentifier(const CString& name) {
  const std::string n = name.GetString();
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  }
  return true;
}

// The function name stands unquoted in the call, where a string literal cannot protect it, hence
// the identifier test first.
CString ChangeTextCall(const CString& functionName, const CString& params) {
  if (!IsPlainIdentifier(functionName)) return CString();
  return ScriptPairCall(functionName, params);
}

CString CountDownStatus(const CString& hint, int seconds) {
  CString text;
  text.Format("%s %s", hint.IsEmpty() ? "等待" : hint.GetString(), CTimeUtil::FormatMinSec(seconds).GetString());
  return text;
}

bool IsPlayableRecordingName(const CString& publishId, const CString& mediaName) {
  // Both names must pass. The search for ".." covers the whole name, so a..b is refused as well.
  for (const CString* name : {&publishId, &mediaName}) {
    if (name->IsEmpty() || name->Find('/') >= 0 || name->Find('\\') >= 0 || name->Find("..") >= 0) return false;
  }
  return true;
}

}  // namespace StepScripts

namespace {

// Empty names are turned away here, before IsPlainName is asked.
bool Plain(const CString& name) { return !name.IsEmpty() && CParsePaper::IsPlainName(name); }

}  // namespace

// The constructor stores the set id untested, so it is tested on each call along with the two
// names. The root is taken as given.
CString StepPaths::GetViewPagePath(const CString& publishId, const CString& fileName) const {
  if (!Plain(m_setId) || !Plain(publishId) || !Plain(fileName)) {
    VEK_LOG(LOG_ERROR, "View page refused: %s, %s", publishId.GetString(), fileName.GetString());
    return CString();
  }
  CString path;
  path.Format("%s\\%s\\%s\\view\\%s", m_root.GetString(), m_setId.GetString(), publishId.GetString(),
              fileName.GetString());
  return path;
}

CString StepPaths::GetMaterialPath(const CString& fileName) const {
  if (!Plain(m_setId) || !Plain(fileName)) {
    VEK_LOG(LOG_ERROR, "Material refused: %s", fileName.GetString());
    return CString();
  }
  CString path;
  path.Format("%s\\%s\\material\\%s", m_root.GetString(), m_setId.GetString(), fileName.GetString());
  return path;
}

// struct tm counts years from 1900 and months from 0, so tm_mon 2 prints as 03. The file name is
// not tested here; GetRecordPath does that with the finished name.
CString StepPaths::MakeWavName(const CString& fileName, const std::tm& t) {
  CString name;
  name.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d.wav", fileName.GetString(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
              t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

CString StepPaths::MakeWavName(const CString& fileName) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  // localtime_r fills the local t instead of the shared buffer of localtime, so calls on several
  // threads do not disturb each other.
  localtime_r(&now, &t);
  return MakeWavName(fileName, t);
}

CString StepPaths::GetRecordPath(const CString& wavName) const {
  if (!Plain(wavName)) {
    VEK_LOG(LOG_ERROR, "Record name refused: %s", wavName.GetString());
    return CString();
  }
  CString path;
  path.Format("%s\\record\\%s", m_userData.GetString(), wavName.GetString());
  return path;
}

// The section number is formatted as an integer and cannot add a separator, so the set id is the
// one part to test. A refusal is not logged here.
CString StepPaths::GetAnswerPagePath(int sectionNumber) const {
  if (!Plain(m_setId)) return CString();
  CString path;
  path.Format("%s\\%s\\Answer\\answer_%d.html", m_root.GetString(), m_setId.GetString(), sectionNumber);
  return path;
}
