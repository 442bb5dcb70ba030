#include "client/practice/dub/dub_util.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "client/core/common_util.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/user_util.h"

namespace {

std::mutex g_openLock;
DubUtil::OpenDubHandler g_openHandler;
std::vector<DubUtil::OpenDubCall> g_openCalls;

CString TextParam(const char* name, const CString& value) {
  CString item;
  item.Format("%s\x01%s", name, value.GetString());
  return item;
}

CString IntParam(const char* name, int value) {
  CString item;
  item.Format("%s\x01%d\x01" "8", name, value);
  return item;
}

int IntOf(const cJSON* object, const char* name) {
  return CCommonUtil::JsonItemToInt(cJSON_GetObjectItemCaseSensitive(object, name));
}

CString TextOf(const cJSON* object, const char* name) {
  return CCommonUtil::JsonItemToString(cJSON_GetObjectItemCaseSensitive(object, name));
}

std::shared_ptr<DubScore_2> ReadScore(const cJSON* score) {
  auto out = std::make_shared<DubScore_2>();
  out->complete_rate = IntOf(score, "complete_rate");
  out->avg_point = IntOf(score, "avg_point");
  out->pass = IntOf(score, "pass");
  out->use_time = IntOf(score, "use_time");
  out->star_count = IntOf(score, "star_count");
  out->video_size = IntOf(score, "video_size");
  out->video_url = TextOf(score, "video_url");
  out->update_time = TextOf(score, "update_time");
  out->score_id = IntOf(score, "score_id");
  return out;
}

}  // namespace

bool DubUtil::ParseDubList(const std::string& body, DubGroup& group) {
  cJSON* root = cJSON_ParseWithLength(body.data(), body.size());
  const cJSON* works = cJSON_IsObject(root) ? cJSON_GetObjectItemCaseSensitive(root, "dub") : nullptr;
  if (!cJSON_IsArray(works)) {
    cJSON_Delete(root);
    return false;
  }
  DubGroup read;
  read.total_count = IntOf(root, "total_count");
  const cJSON* work = nullptr;
  cJSON_ArrayForEach(work, works) {
    if (!cJSON_IsObject(work)) continue;
    auto item = std::make_shared<DubListItem>();
    item->id = IntOf(work, "id");
    item->name = TextOf(work, "name");
    item->experience = IntOf(work, "experience");
    item->cover = TextOf(work, "cover");
    item->duration = IntOf(work, "duration");
    const cJSON* score = cJSON_GetObjectItemCaseSensitive(work, "score");
    if (cJSON_IsObject(score)) item->score = ReadScore(score);
    bool replaced = false;
    for (auto& kept : read.items) {
      if (kept->id == item->id) {
        kept = item;
        replaced = true;
        break;
      }
    }
    if (!replaced) read.items.push_back(std::move(item));
  }
  cJSON_Delete(root);
  group = std::move(read);
  return true;
}

int DubUtil::FetchDubList(const CString& parentResourceId, int module, int dubId, int limit, int offset,
                          std::shared_ptr<const DubGroup>& page) {
  page.reset();
  std::vector<CString> params = {TextParam("token", VekGlobal::Token().c_str()),
                                 TextParam("parent_resource_id", parentResourceId),
                                 TextParam("resource_id", CUserUtil::GetCurrentUserInfo().ResID),
                                 IntParam("module", module), IntParam("sort_by", 1)};
  if (dubId != 0) params.push_back(IntParam("dub_id", dubId));
  if (limit != 0) params.push_back(IntParam("limit", limit));
  if (offset != 0) params.push_back(IntParam("offset", offset));
  CString body, msg;
  int code = -9999;
  if (!CCommonUtil::SendRequest("m/dub/list", params, body, code, msg)) return code;
  if (code != 0) return code;
  auto group = std::make_shared<DubGroup>();
  if (ParseDubList(body.GetString(), *group)) {
    page = std::move(group);
  } else {
    VEK_LOG(LOG_ERROR, "dub list of module %d unreadable", module);
  }
  return code;
}

void DubUtil::StoreDubList(int module, std::shared_ptr<const DubGroup> page) {
  if (!page) {
    DubData::GetInstance().GetDubGroup(module, true);
    return;
  }
  DubData::GetInstance().SetDubGroup(module, std::move(page));
}

void DubUtil::OpenDub(HWND window, const CString& caller, const CString& dubId, int module) {
  OpenDubCall call{window, caller, dubId, module};
  OpenDubHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_openLock);
    g_openCalls.push_back(call);
    handler = g_openHandler;
  }
  VEK_LOG(LOG_INFO, "OpenDub from %s, dub_id=%s, module=%d", caller.GetString(), dubId.GetString(), module);
  if (handler) handler(call);
}

void DubUtil::SetOpenDubHandler(OpenDubHandler handler) {
  std::lock_guard<std::mutex> lock(g_openLock);
  g_openHandler = std::move(handler);
}

std::vector<DubUtil::OpenDubCall> DubUtil::OpenDubCalls() {
  std::lock_guard<std::mutex> lock(g_openLock);
  return g_openCalls;
}

void DubUtil::ClearOpenDubCalls() {
  std::lock_guard<std::mutex> lock(g_openLock);
  g_openCalls.clear();
}
