#pragma once
// What the step player of the item windows hands a page and where a step's files lie. Outside
// text (page data, answers, set ids, colours, argument pairs of the paper) reaches a page script
// only as JSON: page data parsed and printed again (text that does not parse as one JSON string
// literal), every other text as a JSON string literal. A name from the paper becomes part of a
// path only when it is a plain name; otherwise the path is empty.
#include <ctime>
#include <optional>
#include <vector>

#include "platform/mfc/cstring.h"

namespace StepScripts {

// "setData(<page data>, <answer data>, <set id>, '', 1)".
CString SetDataCall(const CString& pageData, const CString& answerData, const CString& setId);
// "setData(<page data>, <answer data>, <set id>, <extra>)" of the listening pages, the page data
// parsed and printed again as SetDataCall does, the other three as JSON string literals.
CString ListenSetDataCall(const CString& pageData, const CString& answerData, const CString& setId,
                          const CString& extra);
// "setBackgroundColor(<colour>)" with the text between the first and the last "'" of a "viewpng"
// step's file name; empty when the name holds fewer than two quotes.
CString ViewPngCall(const CString& fileName);
// A "changetext" step: "[a,b]" with the function name gives name("a", "b"); empty when the name
// is not a plain identifier or the text does not hold exactly two values.
CString ChangeTextCall(const CString& functionName, const CString& params);
// What a "script" or "changetext" step of the player hands the page (no value: nothing). A
// "script" step whose file name starts "viewpng" gives ViewPngCall of it; one starting
// "setPCCheckChoose" only sets checkChoose. A "changetext" step gives ChangeTextCall of its file
// name and parameters, or nothing (logged) when that is empty.
std::optional<CString> ScriptStepCall(const CString& type, const CString& fileName, const CString& params,
                                      bool& checkChoose);
// What a "practise" step asks the page for when it ends: "getChoice()" for a "choose" section,
// "getPcBlank()" for a "Fill_in_the_blanks" one, empty for any other category.
CString PractiseCollectCall(const CString& category);
// "<function>(<v1>,<v2>,...)" with every value a JSON string literal (a section's item scores).
CString ScoreListCall(const char* function, const std::vector<CString>& values);
// "showScoreDetail(<accuracy>, <fluency>, <integrity>)" of the 0..5 values on the 0..100 scale,
// with the standard score as a fourth value when it is above 0 and showStandard (or the same of
// the function named).
CString ScoreDetailCall(double accuracy, double fluency, double integrity, double standard, bool showStandard,
                        const char* function = "showScoreDetail");
// Whether the text is a plain script identifier (letters, digits, "_" and "$", not led by a digit).
bool IsPlainIdentifier(const CString& name);
// The status line of a count-down step: "<hint> <mm:ss>", "等待" standing for an empty hint.
CString CountDownStatus(const CString& hint, int seconds);
// Whether a recording the page asks to play (publish id and media name) names a file: both
// non-empty, neither holding "/", "\" or "..".
bool IsPlayableRecordingName(const CString& publishId, const CString& mediaName);

}  // namespace StepScripts

// The paths of the steps of one paper.
class StepPaths {
 public:
  StepPaths(const CString& resourceRoot, const CString& setId, const CString& userDataDir)
      : m_root(resourceRoot), m_setId(setId), m_userData(userDataDir) {}

  // "<root>\<set id>\<publish id>\view\<file>".
  CString GetViewPagePath(const CString& publishId, const CString& fileName) const;
  // "<root>\<set id>\material\<file>".
  CString GetMaterialPath(const CString& fileName) const;
  // "<file>_YYYYMMDDhhmmss.wav" of the local time.
  static CString MakeWavName(const CString& fileName, const std::tm& local);
  static CString MakeWavName(const CString& fileName);
  // "<user data>\record\<wav name>".
  CString GetRecordPath(const CString& wavName) const;
  // "<root>\<set id>\Answer\answer_<section>.html".
  CString GetAnswerPagePath(int sectionNumber) const;

 private:
  CString m_root;
  CString m_setId;
  CString m_userData;
};
