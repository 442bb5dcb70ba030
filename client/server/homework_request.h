#pragma once
// The signed homework requests' common step: the request sent, its reply read as a JSON object.
#include <cjson/cJSON.h>

#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace homework_request {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Sends the signed request through the request services and answers its code; 91007 (raised
// when asked to) comes back as the code. reply holds the reply's JSON object when the code is 0; a body that is
// no JSON object is logged and leaves reply empty. No envelope at all is never a success (-1).
int Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, JsonPtr& reply,
         bool raise91007);

// The points a homework's or exam's submitting reply carries: "point", "avg_point", "total_point"
// and "complete" (zero where missing).
struct ReplyPoints {
  double point = 0;
  double avgPoint = 0;
  double totalPoint = 0;
  int complete = 0;
};
ReplyPoints PointsOf(const cJSON* reply);

}  // namespace homework_request
