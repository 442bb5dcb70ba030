/*
 * Turns advert replies from the server into rows and keeps the recommended ones sorted into four
 * lists. Reload fetches the configuration, parses it, splits the entries by type and then replaces
 * the four lists together under the lock. The fetching and the database lookups happen before the
 * lock is taken, so readers are not held up by the network.
 */
#include "client/server/advert_info.h"

#include <cjson/cJSON.h>

#include <ctime>

#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/db/resource_rows.h"
#include "client/db/user_tables.h"

// Adds to rows without clearing them. Malformed JSON needs no branch of its own: cJSON_Parse
// returns null, the lookup and the array test accept null, and the result is false. An empty array
// gives true with no rows.
bool ParseAdvertisementList(const CString& body, std::vector<std::shared_ptr<AdRow>>& rows) {
  cJSON* json = cJSON_Parse(body.GetString());
  const cJSON* array = cJSON_GetObjectItemCaseSensitive(json, "advertisement");
  const bool found = cJSON_IsArray(array);
  const cJSON* element = nullptr;
  if (found) {
    cJSON_ArrayForEach(element, array) {
      auto row = std::make_shared<AdRow>();
      row->id = JsonGetString(element, "id");
      row->url = JsonGetString(element, "url");
      row->type = JsonGetString(element, "type");
      row->cover = JsonGetString(element, "cover");
      row->order = JsonGetInt(element, "order");
      row->jump_type = JsonGetInt(element, "jump_type");
      row->share_cover_url = JsonGetString(element, "share_cover_url");
      row->share_url = JsonGetString(element, "share_url");
      row->introduction = JsonGetString(element, "introduction");
      row->name = JsonGetString(element, "name");
      rows.push_back(std::move(row));
    }
  }
  cJSON_Delete(json);
  return found;
}

CString AdvertToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // The text is 10 characters and a terminator, which fits the 16-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// The request is made inside the constructor, so whoever creates the object waits for it.
CAdvertInfo::CAdvertInfo(const RecommendSources& sources) : sources_(sources) { Reload(); }

int CAdvertInfo::FetchRecommendConfig(const JobServices::Requests& requests, const std::string& deviceId,
                                      const std::string& version, std::vector<RecommendAdRow>& out) {
  out.clear();
  const ResourceRow current = ResourceRows::Of(requests).GetCurrentUserInfo();
  std::vector<CString> params;
  params.push_back(CString("sn\x01") + "test");
  params.push_back(CString("username\x01") + current.Account);
  params.push_back(CString("m_code\x01") + deviceId.c_str());
  params.push_back(CString("r_code\x01"));
  params.push_back(CString("resource_id\x01") + current.ResID);
  // \x01 separates name and value. The value stays outside the literal because a hex escape takes
  // in the hex digits that follow: "\x011" would be the single character 0x11.
  params.push_back(CString("serial_id\x01") + "1");
  params.push_back(CString("c_version\x01") + version.c_str());
  CString body, message;
  int code = -1;
  // A reply code other than 0 is passed on as received, while -8888 stands for a failure on this
  // side. In both cases out stays empty.
  if (!requests.Send("m/recommend-v2/config", params, body, code, message)) return -8888;
  if (code != 0) return code;
  return ParseRecommendConfig(body, out) ? 0 : -8888;
}

bool CAdvertInfo::ParseRecommendConfig(const CString& body, std::vector<RecommendAdRow>& out) {
  cJSON* json = cJSON_Parse(body.GetString());
  const cJSON* config = cJSON_GetObjectItemCaseSensitive(json, "config");
  if (!cJSON_IsArray(config)) {
    cJSON_Delete(json);
    return false;
  }
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, config) {
    RecommendAdRow row;
    const struct {
      const char* key;
      CString RecommendAdRow::*field;
    } fields[] = {{"type", &RecommendAdRow::type}, {"status", &RecommendAdRow::status},
                  {"img", &RecommendAdRow::img},   {"text", &RecommendAdRow::text},
                  {"url", &RecommendAdRow::url},   {"link", &RecommendAdRow::link},
                  {"rate", &RecommendAdRow::rate}, {"id", &RecommendAdRow::id}};
    for (const auto& f : fields) {
      const cJSON* member = cJSON_GetObjectItemCaseSensitive(element, f.key);
      // A number is not converted: an entry with "type": 1 keeps an empty type, so
      // SelectByType("1") does not find it. The entry is still added to out.
      if (cJSON_IsString(member) && member->valuestring != nullptr) {
        row.*f.field = CStringUtil::Utf8ToAnsiString(member->valuestring);
      }
    }
    out.push_back(row);
  }
  cJSON_Delete(json);
  return true;
}

std::vector<RecommendAdRow> CAdvertInfo::SelectByType(const std::vector<RecommendAdRow>& all, const CString& type) {
  std::vector<RecommendAdRow> selected;
  // Taken once before the loop, so a pass that crosses midnight compares all its rows with the
  // same day.
  const CString today = AdvertToday();
  for (const RecommendAdRow& row : all) {
    if (row.type != type) continue;
    if (type == "1" && CAdvertSettingTable::IsShown(row.id, row.type, today)) continue;
    selected.push_back(row);
  }
  return selected;
}

void CAdvertInfo::Reload() {
  std::vector<RecommendAdRow> all;
  const std::string deviceId = sources_.facts != nullptr ? sources_.facts->Get().deviceId : std::string();
  const std::string version = sources_.config != nullptr ? sources_.config->Get().version : std::string();
  // The result is not checked: after a failed fetch all is empty, so the four lists end up empty
  // and the counts 0.
  FetchRecommendConfig(sources_.requests, deviceId, version, all);
  std::vector<RecommendAdRow> jump = SelectByType(all, "1");
  std::vector<RecommendAdRow> icon = SelectByType(all, "2");
  std::vector<RecommendAdRow> text = SelectByType(all, "3");
  std::vector<RecommendAdRow> logo = SelectByType(all, "4");
  vek::MutexLock lock(lock_);
  jump_ = std::move(jump);
  icon_ = std::move(icon);
  text_ = std::move(text);
  logo_ = std::move(logo);
  JumpAdPos = 0;
  IconAdPos = 0;
  TextAdPos = 0;
  LogoAdPos = 0;
  // The counts can be read without the lock and may differ from a list copy taken earlier, so only
  // the size of that copy bounds an index into it.
  JumpAdCount = static_cast<int>(jump_.size());
  IconAdCount = static_cast<int>(icon_.size());
  TextAdCount = static_cast<int>(text_.size());
  LogoAdCount = static_cast<int>(logo_.size());
}

// Returns a copy, as do the three getters below, so the caller can walk it while Reload replaces
// the list.
std::vector<RecommendAdRow> CAdvertInfo::JumpAd() const {
  vek::MutexLock lock(lock_);
  return jump_;
}
std::vector<RecommendAdRow> CAdvertInfo::IconAd() const {
  vek::MutexLock lock(lock_);
  return icon_;
}
std::vector<RecommendAdRow> CAdvertInfo::TextAd() const {
  vek::MutexLock lock(lock_);
  return text_;
}
std::vector<RecommendAdRow> CAdvertInfo::LogoAd() const {
  vek::MutexLock lock(lock_);
  return logo_;
}
