#pragma once
// The run's scoring settings from the client settings (system/config): the loose-mode category
// list ("pc_engine_loose_mode": each read adds the list's entries to those kept) and the online
// engine default ("pc_use_online_engine_def": 1, until the settings say otherwise, forces the
// online scoring route on the stored engine choice). The run's application context owns the one
// record (AppContext::scoringSettings); the client settings' read writes it through the settings
// services (JobServices::Settings::scoringSettings), the scoring routes, windows and handlers read
// it through their request services (JobServices::Requests::scoringSettings, and the score
// services' copy of them), the start-up's stream login and stored engine choice are handed it.
//
// Written on the start-up's pool thread, read on the UI, recorder and pool threads: the list sits
// behind a lock (read as a copy), the default is atomic.
#include <atomic>
#include <vector>

#include "client/core/locked_record.h"
#include "platform/mfc/cstring.h"

class ScoringSettingsRecord {
 public:
  ScoringSettingsRecord() = default;
  ScoringSettingsRecord(const ScoringSettingsRecord&) = delete;
  ScoringSettingsRecord& operator=(const ScoringSettingsRecord&) = delete;

  // The loose-mode categories (resource ids and item categories; empty until set).
  std::vector<CString> LooseModeList() const { return looseModeList_.Get(); }
  void SetLooseModeList(const std::vector<CString>& categories) { looseModeList_.Set(categories); }

  // 1 (until set) forces the online scoring route; the settings' value otherwise.
  int OnlineEngineDefault() const { return onlineEngineDefault_.load(); }
  void SetOnlineEngineDefault(int value) { onlineEngineDefault_.store(value); }

  // Membership of the category in the loose-mode list of the settings handed (exact comparison);
  // none handed: no category is loose.
  static bool IsLooseMode(const ScoringSettingsRecord* settings, const CString& category);
  // {"params":[{"score_pattern":"loose"}]} for a loose-mode category of the settings handed, else
  // the same with "strict" (also when none are handed).
  static CString ScorePattern(const ScoringSettingsRecord* settings, const CString& category);

 private:
  LockedRecord<std::vector<CString>> looseModeList_;
  std::atomic<int> onlineEngineDefault_{1};
};
