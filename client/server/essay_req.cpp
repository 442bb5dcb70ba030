#include "client/server/essay_req.h"

#include <cjson/cJSON.h>

#include <memory>

#include "client/core/common_util.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"

EssayInfoReply EssayReq::ReadEssayInfo(const CString& body) {
  EssayInfoReply out;
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> reply(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!cJSON_IsObject(reply.get())) return out;
  auto member = [&](const char* name) { return cJSON_GetObjectItemCaseSensitive(reply.get(), name); };
  const cJSON* children = member("children");
  if (cJSON_IsArray(children)) {
    for (const cJSON* e = children->child; e != nullptr; e = e->next) {
      if (!cJSON_IsObject(e)) continue;
      out.children.emplace_back(jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "id")),
                                jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "description")));
    }
  }
  out.complete = member("name") != nullptr && member("description") != nullptr && member("total_point") != nullptr &&
                 member("instruction") != nullptr;
  out.name = jsonvalue::ToString(member("name"));
  out.description = jsonvalue::ToString(member("description"));
  out.instruction = jsonvalue::ToString(member("instruction"));
  out.totalPoint = static_cast<float>(jsonvalue::ToDouble(member("total_point")));
  return out;
}

int EssayReq::GetEssayInfo(const CString& essayId, bool takeName) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", VekGlobal::Token());
  AddRequestParam(params, "composition_id", essayId);
  CString body, msg;
  int code = -9999;
  if (!CCommonUtil::SendRequest("m/composition/info", params, body, code, msg)) return code != 0 ? code : -9999;
  if (code != 0) {
    VEK_LOG(LOG_ERROR, "Get essay info fail, errCode=%d", code);
    return code;
  }
  const EssayInfoReply reply = ReadEssayInfo(body);
  CString childIds;
  for (const auto& [id, description] : reply.children) {
    EssayRow child;
    child.EssayID = id;
    child.Desc = description;
    EssayTbl::SaveEssayChild(child);
    childIds += childIds.IsEmpty() ? id : "," + id;
  }
  if (reply.complete) {
    EssayTbl::UpdateEssayInfo(reply.instruction, takeName ? reply.name : CString(), reply.description,
                              reply.totalPoint, essayId, childIds);
  }
  return 0;
}
