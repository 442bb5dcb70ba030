#pragma once
// ScoreAdjust: the process-wide store of the score-adjustment rules that arrive with the client
// settings ("system/config"), and the operations on them.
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

  // A replacement of the two rule functions for a self-test harness (null: the store's rules).
  class Store {
   public:
    virtual ~Store() = default;
    virtual double AdjustScore(const CString& key1, const CString& key2, const CString& key3, double score) = 0;
    virtual double GetColorValue(const CString& key, double score) = 0;
  };

  // The process-wide store, created empty on first use and never destroyed.
  static ScoreAdjust* GetInstance();
  static void InstallStore(std::shared_ptr<Store> store);

  // The parent resource id of the active account, asked when AdjustScore gets an empty one
  // (installed by the application; unset: empty).
  static void SetParentResourceSource(std::function<CString()> source);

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

  // third is accepted and left untouched; fluency and accuracy are rewritten in place.
  void AdjustDimensionScore(double engineScore, double adjustedScore, double third, double& fluency,
                            double& accuracy);

  // The settings' entry points (JobServices::setScoreAdjustRules / setColorAdjustRules):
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
  // Empties the four lists and forgets the rule texts (tests only).
  void ResetForTest();
};

// Rounds a score to two decimals the way shown scores are ("%.2lf" and read back): the rounding
// of AdjustAndRoundScore(score, 2, false, 0) in client/ui, which this layer below it cannot call.
double ScoreAdjustRound2(double score);
