#pragma once
// ScoreAdjust: the process-wide store of the score-adjust and colour-adjust rules that arrive
// with the client settings ("system/config"). The rules themselves belong to the item player's
// feature, which installs its store with InstallStore; until then the store keeps the rule texts
// it is given and adjusts nothing (a score stays as it is, a colour value is the score itself).
#include <memory>

#include "platform/mfc/cstring.h"

class ScoreAdjust {
 public:
  // The rule functions of an installed store.
  class Store {
   public:
    virtual ~Store() = default;
    virtual double AdjustScore(const CString& key1, const CString& key2, const CString& key3, double score) = 0;
    virtual double GetColorValue(const CString& key, double score) = 0;
  };

  // The process-wide store, created on first use.
  static ScoreAdjust* GetInstance();
  // Replaces the rule functions (null: none, the pass-through above).
  static void InstallStore(std::shared_ptr<Store> store);

  // The score after the rule that the three keys select.
  double AdjustScore(const CString& key1, const CString& key2, const CString& key3, double score);
  // The colour value of the rule named by key for the score; the score when no rule matches.
  double GetColorValue(const CString& key, double score);

  // The rule texts of the settings (JobServices::setScoreAdjustRules / setColorAdjustRules).
  void SetScoreRules(const CString& rules);
  void SetColorRules(const CString& rules);
  CString ScoreRules() const;
  CString ColorRules() const;
};
