#pragma once
// CFollowNavigation: what the study page's navigation buttons do (leave the page, the challenge,
// the related papers' actions, next and submit of a sentence homework).
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

class CFollowNavigation {
 public:
  // Interim: the study page's navigation and homework rules (FR4) replace these stubs, which
  // only log "not yet" and remember the call.
  void ExitStudy() { Log("ExitStudy", CString()); }
  void OnChallenge() { Log("OnChallenge", CString()); }
  void OnLastScore(const CString& data) { Log("OnLastScore", data); }
  void OnAction(const CString& data) { Log("OnAction", data); }
  void OnNextOrSubmit(const CString& data) { Log("OnNextOrSubmit", data); }
  void BuildActionButtons() {}
  void ShowHomeworkBottom() { Log("ShowHomeworkBottom", CString()); }

  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  void Log(const char* what, const CString& data);
  std::vector<std::string> calls_;
};
