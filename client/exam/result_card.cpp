/*
 * Decides whether a result is shown and builds its texts, with numbers formatted by FormatDecimal.
 */
#include "client/exam/result_card.h"

#include "client/core/string_util.h"

namespace ResultCard {

bool ShowsScore(double completionRate, bool homework) { return completionRate > 99.9999 && !homework; }

CString FillScore(const CString& templ, double point, double totalPoint, const CString& color) {
  CString text = templ;
  text.Replace("$total_point$", CStringUtil::FormatDecimal(totalPoint).GetString());
  text.Replace("$point$", CStringUtil::FormatDecimal(point).GetString());
  text.Replace("$color$", color.GetString());
  return text;
}

CString SectionTitle(const CString& title, double fullScore) {
  CString text;
  // The small addition lifts a half that binary stores slightly too low: 2.675 alone prints as
  // 2.67, with it as 2.68.
  text.Format("%s (本题%s", title.GetString(), CStringUtil::FormatDecimal(fullScore + 0.00001).GetString());
  text += "分)";
  return text;
}

}  // namespace ResultCard
