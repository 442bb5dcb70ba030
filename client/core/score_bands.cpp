// ScoreBands: score colours, levels, stars and list icons, display helpers that need no window kit.
#include "client/core/score_bands.h"

namespace {

// The limit is strict: 95 itself gives 9, 95.00001 gives 10. Lower scores are cut, not rounded, so
// 89.9 gives 8.
int StarsOf(double x) { return x > 95 ? 10 : static_cast<int>(x / 10); }

}  // namespace

void ScoreBands::GetListItemIcons(double score, const CString& type, CString& colourImage, CString& starImage) {
  // The nudge lifts a score a hair under a limit into the upper band: 59.999995 turns Orange, and
  // 95 gets ten stars.
  double x = score + 0.00001;
  // This type shows Green and ten stars whatever the score.
  if (type == "127") x = 100;
  const char* colour = x < 60 ? "Red" : (x < 80 ? "Orange" : "Green");
  colourImage.Format("Main5\\Icon_Paper_%s.png", colour);
  starImage.Format("ListItem\\Icon_Star_%d.png", StarsOf(x));
}

CString ScoreBands::GetStarIcon(double score, bool large) {
  int stars = score > 94.9999 ? 10 : static_cast<int>((score + 0.00001) / 10);
  CString image;
  image.Format("%s\\Icon_Star_%d.png", large ? "Main5" : "ListItem", stars);
  return image;
}

CString ScoreBands::GetScoreColor(double percentage, int style) {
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
  // NaN fails all three comparisons, so this test must stay explicit for the fallback to be
  // reached.
  if (p >= 0.79999) return c.good;
  return c.fallback;  // not a number
}

CString ScoreBands::GetScoreColorByRatio(double fullScore, double score, int style) {
  // Avoids dividing by zero; a negative full score also counts as 0, which is poor. 45 of 60 gives
  // 75, middle.
  double percentage = fullScore > 0.00001 ? score / fullScore * 100 : 0;
  return ScoreBands::GetScoreColor(percentage, style);
}

int ScoreBands::GetScoreLevel(float score) {
  // The negated range also catches NaN, which would pass a plain out-of-range test.
  if (!(score >= 0 && score <= 100)) return 0;
  if (score >= 95) return 10;
  return static_cast<int>(score / 10);
}

int ScoreBands::GetStarLevel(float score) {
  if (!(score >= 0 && score <= 100)) return 0;
  if (score < 30) return 1;
  if (score < 50) return 2;
  if (score < 70) return 3;
  if (score < 90) return 4;
  return 5;
}

CString ScoreBands::GetStarImageName(float score) {
  static const char* const kSuffix[] = {"0.png",   "0.5.png", "1.png",   "1.5.png", "2.png",  "2.5.png",
                                        "3.png",   "3.5.png", "4.png",   "4.5.png", "5.png"};
  CString name = "star_";
  // GetScoreLevel gives 0 for a score out of range too, so without this test such a score would
  // get "0.png". Levels 0 to 10 index the eleven suffixes: 87 gives level 8, "star_4.png".
  if (score >= 0 && score <= 100) name += kSuffix[ScoreBands::GetScoreLevel(score)];
  return name;
}
