/*
 * Runs a signed service call so that a raised code and a returned code reach the caller alike,
 * then reads a successful body into a JSON tree the caller owns.
 */
#include "client/server/homework_request.h"

#include "client/core/json_value.h"
#include "client/core/log.h"

namespace homework_request {

int Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, JsonPtr& reply,
         bool raise91007) {
  CString body, msg;
  int code = -1;
  bool answered = false;
  try {
    answered = requests.Send(route, params, body, code, msg, raise91007);
  } catch (int raised) {
    VEK_LOG(LOG_WARNING, "%s ended with code %d", route, raised);
    return raised;
  }
  if (!answered && code == 0) code = -1;  // no envelope arrived: never a success
  // With any other outcome reply stays as the caller passed it, so callers hand in an empty
  // pointer. A body that fails to parse still answers 0, so they test both the code and reply.
  if (answered && code == 0) {
    reply.reset(cJSON_Parse(body.GetString()));
    if (!cJSON_IsObject(reply.get())) {
      VEK_LOG(LOG_ERROR, "%s reply is not a JSON object", route);
      reply.reset();
    }
  }
  return code;
}

ReplyPoints PointsOf(const cJSON* reply) {
  ReplyPoints points;
  points.point = jsonvalue::ToDouble(jsonvalue::Member(reply, "point"));
  points.avgPoint = jsonvalue::ToDouble(jsonvalue::Member(reply, "avg_point"));
  points.totalPoint = jsonvalue::ToDouble(jsonvalue::Member(reply, "total_point"));
  points.complete = jsonvalue::ToInt(jsonvalue::Member(reply, "complete"));
  return points;
}

}  // namespace homework_request
