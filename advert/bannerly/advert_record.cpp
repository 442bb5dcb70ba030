#include "advert/bannerly/advert_record.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cstring>
#include <memory>

#include "platform/win/codepage.h"
#include "platform/win/copydata.h"

void AdvertRecord::Assign(const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size() && i < kFields; ++i) fields[i] = items[i];
}

std::vector<std::string> SplitAdvertRecord(const std::string& text) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(';', from);
    items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos || items.size() == AdvertRecord::kFields) break;
    from = at + 1;
  }
  return items;
}

std::string ReadAdvertPayload(const COPYDATASTRUCT* data) { return win::Utf16ToUtf8(win::CopyDataWideText(data)); }

std::string LoggedRecord(const AdvertRecord& record) {
  static constexpr bool kUsed[AdvertRecord::kFields] = {true, true,  true,  true,  false, true,  true,
                                                        false, true, false, false, true,  false, true,
                                                        false, true, false, true,  false, false, false};
  std::string out;
  for (std::size_t i = 0; i < AdvertRecord::kFields; ++i) {
    if (i) out += ";";
    if (kUsed[i]) out += record.fields[i];
  }
  return out;
}

int AdvertIdNumber(const std::string& text) {
  long long value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return 0;
    ++i;
  }
  return i == text.size() && i > 0 ? static_cast<int>(value) : 0;
}

std::string BuildReport(const AdvertRecord& r, const std::string& action, int advertContentId,
                        const std::string& localIp, const std::string& now) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> o(cJSON_CreateObject(), cJSON_Delete);
  if (!o) return {};
  const std::pair<const char*, std::string> members[] = {
      {"appid", r.AppId()},          {"channelid", r.ChannelId()},   {"c_version", r.CVersion()},
      {"resourceid", r.ResourceId()}, {"serialid", r.SerialId()},    {"username", r.UserId()},
      {"advertid", "1-弹窗广告"},     {"advertContentid", std::to_string(advertContentId)},
      {"actionid", action},          {"localid", localIp},           {"remoteid", ""},
      {"c_time", now},               {"s_time", ""}};
  for (const auto& [key, value] : members) cJSON_AddStringToObject(o.get(), key, value.c_str());
  char* printed = cJSON_PrintUnformatted(o.get());
  if (!printed) return {};
  std::string text = printed;
  cJSON_free(printed);
  return text;
}

std::string TelemetryParams(const AdvertRecord& r) {
  return "appid=a1f93c6e;gender=male;age=20;userid=" + r.UserId() + ";devid=" + r.MachineId() +
         ";appname=" + r.AppName() + ";channel=" + r.ChannelId() + ";appver=" + r.CVersion() + ";sdkver=1.0.0.1100";
}

std::string ParamsForLog(const std::string& params) {
  const std::size_t at = params.find(';');
  return params.rfind("appid=", 0) == 0 ? (at == std::string::npos ? "" : params.substr(at + 1)) : params;
}
