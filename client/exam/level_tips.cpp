/*
 * Handles the level tips window and asks the service for a predicted score. The query finds the
 * user's record, posts its ids with the token as a form and hands the reply to the parser. The
 * score is returned and the status goes out through a reference, so a caller must read the status
 * to tell a real 0 from no score.
 */
#include "client/exam/level_tips.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <optional>

#include "client/core/client_config.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/string_util.h"
#include "client/db/resource_rows.h"
#include "client/server/curl_ex.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

CString PredictScoreUrl(const ServiceHosts& hosts, bool testVersion, const CString& dataFolder) {
  CString host = testVersion ? hosts.predictScoreTestHost : hosts.predictScoreHost;
  // An installation's own predicted-score service (config.ini [Web]) takes the built-in one's place.
  host =
      ClientConfig::ReadConfigHost(dataFolder, testVersion ? "PredictScoreTestBaseUrl" : "PredictScoreBaseUrl", host);
  // Joined without a separator, so the host must end with a slash.
  return host + "point-service/account/trail";
}

CString Encoded(const CString& value) { return CStringUtil::UrlEncode(value, false); }

}  // namespace

void CLevelTipsFrame::RegisterMaker(FrameMakers& makers) {
  makers.Register("CLevelTipsFrame", [](const FrameArgs&) {
    auto* frame = new CLevelTipsFrame;
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CLevelTipsFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnClose") Close(kClosed);
}

double ParsePredictScoreReply(const std::string& reply, int& status) {
  // Set first, so every early or unmatched path ends as no score.
  status = kPredictScoreNone;
  cJSON* root = cJSON_ParseWithLength(reply.data(), reply.size());
  // A reply that is not JSON gives a null root, which fails this check, and cJSON_Delete accepts
  // null.
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    return 0;
  }
  double score = 0;
  const CString code = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(root, "code"));
  if (code == "0") {
    const cJSON* data = cJSON_GetObjectItemCaseSensitive(root, "data");
    const cJSON* first = cJSON_IsArray(data) ? cJSON_GetArrayItem(data, 0) : nullptr;
    if (cJSON_IsObject(first)) {
      const cJSON* predicted = cJSON_GetObjectItemCaseSensitive(first, "predict_score");
      // The score may come as a number or as text: 87.5 and "87.5" give the same result, while
      // text that is no number gives 0.
      if (cJSON_IsNumber(predicted)) {
        score = predicted->valuedouble;
      } else if (cJSON_IsString(predicted) && predicted->valuestring != nullptr) {
        score = std::atof(predicted->valuestring);
      }
      const CString accountId = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(first, "account_id"));
      // An empty or "0" account id means no score, even if a number was read above.
      status = accountId.IsEmpty() || accountId == "0" ? kPredictScoreNone : kPredictScoreReturned;
    }
  } else if (code == "30001") {
    status = kPredictScoreNoRegion;
  }
  cJSON_Delete(root);
  return score;
}

double QueryPredictScore(const JobServices::Requests& requests, const CString& account, int& status,
                         bool testVersion) {
  CString id = account;
  // An empty account falls back to the session's own id.
  if (id.IsEmpty() && requests.session != nullptr) id = requests.session->ResourceItemId();
  std::optional<ResourceRow> user = ResourceRows::Of(requests).FindUserInfo(id);
  if (!user) return 0;
  status = kPredictScoreNone;
  CString body;
  // Each value is encoded so that a "&" or "=" inside it cannot split the form; "a&b" is sent as
  // "a%26b".
  body.Format("id=%s&resource_id=%s&token=%s", Encoded(id).GetString(), Encoded(user->ResID).GetString(),
              Encoded(CString(requests.Token().c_str())).GetString());
  CString reply;
  CCurlEx curl;
  if (!curl.Post_curl(
          PredictScoreUrl(HostsOf(requests.config), testVersion, ProgramConfigRecord::DataFolder(requests.config)),
          body, reply)) {
    VEK_LOG(LOG_ERROR, "predicted score request failed");
    // The status stays at no score, as set before the request.
    return 0;
  }
  return ParsePredictScoreReply(reply.GetString(), status);
}
