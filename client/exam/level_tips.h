#pragma once
// Two small pieces of the study pages: the level tips window the skill-advance page opens over
// itself to explain its levels ("LevelTipsFrame": its layout and a "BtnClose" that ends it with
// 1), and the account's predicted test score from the service, which the listening study page
// shows as the score or, by the status, as a reason why there is none.
#include <string>

#include "client/core/job_services.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CLevelTipsFrame : public FrameSkeleton {
 public:
  static constexpr UINT kClosed = 1;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "LevelTipsFrame"; }
  // Registers the frame class "CLevelTipsFrame" (no arguments).
  static void RegisterMaker(FrameMakers& makers);

 protected:
  const char* LayoutFile() const override { return "Layout\\SkillAdvance\\LevelTipsFrame.xml"; }
  void OnClick(DuiLib::TNotifyUI& msg) override;
};

// The status QueryPredictScore writes.
enum PredictScoreStatus {
  kPredictScoreReturned = 0,  // a predicted score came for the account
  kPredictScoreNoRegion = 1,  // code "30001": no prediction in the account's region
  kPredictScoreNone = 2,      // no prediction (failed request, other code, no account id)
};

// Reads a "point-service/account/trail" reply. Code "0": the first element of "data" (when
// there is one) gives the score ("predict_score", a number or a decimal text) and the status 0,
// or 2 when its "account_id" is empty or "0"; code "30001": status 1; anything else, or a reply
// that is not JSON: status 2. The score read, else 0.
double ParsePredictScoreReply(const std::string& reply, int& status);

// The account's predicted score: POST "<host>point-service/account/trail" with the form body
// "id=..&resource_id=..&token=.." (the account, its resource id, the login token; each value
// URL-encoded). The account defaults to the active resource item of the session the request
// services carry, and the token is theirs (none signed in: no default account, the token "").
// An account without a row in the request services' resource rows sends nothing, returns 0 and leaves the status as the caller set
// it; otherwise the status starts at 2. Blocks on the request: call it on a worker thread. The
// body is never logged. testVersion (the run's configuration's switch) chooses the test
// service's host, else the production host: the hosts of the configuration the request services
// carry (ProgramConfig::hosts; the built-in ones without a configuration). A host may end in '/'
// or not.
double QueryPredictScore(const JobServices::Requests& requests, const CString& account, int& status,
                         bool testVersion);
