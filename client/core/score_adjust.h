#pragma once
// ScoreAdjust: the run's store of the score-adjustment rules that arrive with the client settings
// ("system/config"), and the operations on them. The application context owns the run's store
// (AppContext::scoreAdjust) and binds the job services' score and settings slots to it, through
// which the item windows' judges and the settings reach it; tests make their own.
//
// Four lists, each filled once at start-up and only appended to:
//   1. score calculation items ("score_calc_list": an id, a max score and scoring segments),
//   2. global default rules ("global_default_rule"),
//   3. resource ranges ("range_list": rules per parent resource id),
//   4. word colour rules (per engine version or version prefix: good/middle thresholds).
// AdjustScore picks a rule by parent resource, set type and item category and rescales a total
// score through its calculation item; AdjustWordColor replaces every word score of a word list
// by a fixed value per colour class; AdjustDimensionScore lets fluency and accuracy follow a
// changed total when the "mutil_dimension_adjust" setting is on.
//
// The store takes one lock: it is loaded on the start-up thread while pool jobs may read it.
// The decision lines of AdjustScore, CalcScore and AdjustWordColor are written later on the UI
// thread (CMessageWindow tasks holding copies of their values).
#include <functional>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"

class ScoreAdjust {
 public:
  struct ScoreCalcSegment {
    double min = 0;
    double max = 0;
    double factor = 0;
    double offset = 0;
  };
  struct ScoreCalcItem {
    CString id;
    double max_score = 0;
    std::vector<ScoreCalcSegment> calc_rule;
  };
  struct RuleDetail {
    CString category;
    CString rule_id;
  };
  struct AdjustRule {
    std::vector<CString> set_type_list;
    CString default_rule_id;
    std::vector<RuleDetail> detail;
  };
  struct ResRange {
    CString parent_res_id;
    CString res_name;  // kept for reading, never matched
    std::vector<AdjustRule> range;
  };
  struct WordColorRule {
    std::vector<CString> engine_version;
    std::vector<CString> engine_version_keyword;
    double good = 0;
    double middle = 0;
    double bad = 0;
  };

  ScoreAdjust();
  ~ScoreAdjust();
  ScoreAdjust(const ScoreAdjust&) = delete;
  ScoreAdjust& operator=(const ScoreAdjust&) = delete;

  // The parent resource id of the active account, asked when AdjustScore gets an empty one
  // (set by the start-up; unset: empty).
  void SetParentResourceSource(std::function<CString()> source);

  // Appends the three lists of a score-rule JSON text; ignored once a resource range is held,
  // and when the text does not parse.
  void LoadScoreAdjust(CString json);
  // Appends the colour rules of a JSON array; ignored once a colour rule is held.
  void LoadWordColorRules(CString json);

  double AdjustScore(CString res_id, CString set_type, CString category, double score);
  bool MatchRule(const AdjustRule& rule, CString set_type, CString category, CString& rule_id);
  double CalcScore(double score, CString rule_id);

  // words: pieces "word" 0x01 "score" joined by 0x02.
  CString AdjustWordColor(CString engine, CString words);
  double AdjustWordScore(CString engine, double score);
  bool FindWordColorRule(CString engine, double& good, double& middle, double& bad);
  static double WordColorScore(double good, double middle, double bad, double score);

  // third is accepted and left untouched; fluency and accuracy are rewritten in place. Reads only
  // the switch it is handed (the run's client setting "mutil_dimension_adjust"), no rule.
  static void AdjustDimensionScore(bool switchedOn, double engineScore, double adjustedScore, double third,
                                   double& fluency, double& accuracy);

  // The settings' entry points (JobServices::Settings::setScoreAdjustRules / setColorAdjustRules):
  // they keep the text and load it.
  void SetScoreRules(const CString& rules);
  void SetColorRules(const CString& rules);
  CString ScoreRules() const;
  CString ColorRules() const;
  // The colour-class value of a word score (the self-test's name for AdjustWordScore).
  double GetColorValue(const CString& engine, double score);

  // Copies of the lists, for tests and diagnostics.
  std::vector<ScoreCalcItem> CalcItems() const;
  std::vector<AdjustRule> DefaultRules() const;
  std::vector<ResRange> Ranges() const;
  std::vector<WordColorRule> ColorRulesList() const;

  // The lists and rule texts under their lock (client/core/score_adjust.cpp).
  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Rounds a score to two decimals the way shown scores are ("%.2lf" and read back): the rounding
// of AdjustAndRoundScore(score, 2, false, 0, 0) in client/ui, which this layer below it cannot call.
double ScoreAdjustRound2(double score);
