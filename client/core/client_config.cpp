// ClientConfig: the client settings from the service ("system/config"), lookups in the run's kept
// settings text, and config.ini in the data folder.
#include <cjson/cJSON.h>

#include <cstdlib>

#include "client/core/client_config.h"
#include "client/core/client_settings.h"
#include "client/core/data_folder.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/service_hosts.h"
#include "client/core/string_util.h"
#include "platform/win/file.h"

namespace {

// The member's text when it is a string; null otherwise (the variable keeps its value).
const char* StringMember(const cJSON* root, const char* key) {
  // The pointer returned belongs to the parsed tree and is valid only until the tree is deleted. A
  // number counts as absent here.
  const cJSON* item = cJSON_GetObjectItem(root, key);
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// A number member as "%d", a string member unchanged, anything else empty.
CString JsonGetString(const cJSON* root, const char* key) {
  const cJSON* item = cJSON_GetObjectItem(root, key);
  CString text;
  if (cJSON_IsNumber(item)) {
    // The integer part only: 2.7 becomes "2".
    text.Format("%d", item->valueint);
  } else if (cJSON_IsString(item)) {
    text = item->valuestring;
  }
  return text;
}

// Text of a string, number or other JSON value.
CString JsonItemToString(const cJSON* item) {
  if (!item) return "";
  if (cJSON_IsString(item)) return item->valuestring;
  if (cJSON_IsNumber(item)) return CStringUtil::FormatDecimal(item->valuedouble);
  if (cJSON_IsBool(item)) return cJSON_IsTrue(item) ? "true" : "false";
  // Objects, arrays and null are printed as compact JSON into memory that cJSON allocates, hence
  // the cJSON_free after the copy.
  char* text = cJSON_PrintUnformatted(item);
  CString result = text ? text : "";
  cJSON_free(text);
  return result;
}

int JsonItemToInt(const cJSON* item) {
  if (cJSON_IsNumber(item)) return item->valueint;
  // Text is read up to its first non-digit: "12ab" gives 12, and text without a leading number
  // gives 0.
  if (cJSON_IsString(item)) return std::atoi(item->valuestring);
  return 0;
}

// On false the target is untouched, so the caller can keep its former value.
bool JsonItemToDouble(const cJSON* item, double& out) {
  if (cJSON_IsNumber(item)) {
    out = item->valuedouble;
    return true;
  }
  if (cJSON_IsString(item)) {
    out = std::atof(item->valuestring);
    return true;
  }
  return false;
}

void ReadText(const cJSON* root, const char* key, CString& target) {
  // A member that is present but empty does replace the target.
  if (const char* v = StringMember(root, key)) target = v;
}
void ReadInt(const cJSON* root, const char* key, int& target) {
  // Only numbers written as strings count: "5" sets 5, while a bare 5 leaves the target alone.
  if (const char* v = StringMember(root, key)) target = std::atoi(v);
}
void ReadSeconds(const cJSON* root, const char* key, int& target) {
  // The service gives seconds and the settings hold milliseconds: "45" becomes 45000.
  if (const char* v = StringMember(root, key)) target = std::atoi(v) * 1000;
}
void ReadFlag(const cJSON* root, const char* key, bool& target) {
  // A present member other than "1" clears the flag, even "true"; a missing one keeps it.
  if (const char* v = StringMember(root, key)) target = std::string(v) == "1";
}

// The rule text of the service, replaced by a test.ini override file when one names a file.
CString RulesWithOverride(const cJSON* root, const char* key, const char* testKey) {
  CString rules = JsonGetString(root, key);
  CString overridePath = DataFolder::GetTestIniValue("test", testKey);
  if (!overridePath.IsEmpty() && LocalFiles::FileExists(overridePath)) {
    std::string content;
    // If the override cannot be read, the service's rules stay in force.
    if (win::ReadFileBytes(win::ResolvePath(overridePath.GetString()), &content)) rules = content.c_str();
  }
  return rules;
}

}  // namespace

// Works in a fixed order: defaults first, then the kept or freshly requested settings text over
// them, then the results to the scoring services. Each service is optional and tested before its
// call.
void ClientConfig::GetSystemConfig(const JobServices& services) {
  const ProgramConfigRecord* config = services.requests.config;
  // The settings are the run's configuration's; with none handed they are read into a copy of
  // the defaults, which only the time limits below are given.
  ClientSettingValues unhanded;
  // Sends each change either to the run's settings or to the local copy, so the code below need
  // not care which one is in use.
  auto update = [config, &unhanded](const std::function<void(ClientSettingValues&)>& change) {
    if (config != nullptr) {
      config->clientSettings.Update(change);
    } else {
      change(unhanded);
    }
  };
  // Runs before the reply is read, so a time limit the service leaves out falls back to the value
  // given here. Settings not listed here keep what they had.
  update([](ClientSettingValues& v) {
    v.customer_service_phone = ClientSettingValues().customer_service_phone;
    v.pc_device_number = 0;
    v.pc_detect_network = 0;
    v.pc_timeout_read_word = 30000;
    v.pc_timeout_read_sentence = 30000;
    v.pc_timeout_read_chapter = 120000;
    v.pc_timeout_follow = 30000;
    v.pc_timeout_session = 120000;
    v.pc_timeout_listen = 30000;
    v.pc_timeout_topic = 120000;
    v.pc_timeout_simple_expression = 120000;
    v.pc_timeout_exam = 300000;
  });

  // Settings text already kept saves the request. Only a reply with code 0 is kept, so after a
  // failure the next call asks again.
  CString cached = config != nullptr ? config->systemSettings.Get() : CString();
  if (cached.IsEmpty() && services.requests.sendRequest) {
    CString body, msg;
    int code = -1;
    if (services.requests.sendRequest("system/config", {}, body, code, msg) && code == 0) {
      cached = body;
      if (config != nullptr) config->systemSettings.Set(body);
    }
  }

  // Empty or malformed text gives null; the whole block is then skipped and the defaults above
  // reach the scoring services.
  cJSON* root = cJSON_Parse(cached.GetString());
  if (root) {
    // Environment 2 selects the members with the "hd_" prefix; without the service 3 is assumed,
    // which selects the plain ones.
    bool hd = (services.settings.envType ? services.settings.envType() : 3) == 2;
    // The override files and test.ini are read before the update below, so the change itself only
    // copies values.
    CString scoreRules = RulesWithOverride(root, hd ? "hd_res_score_adjust" : "res_score_adjust", "score_adjust");
    CString colorRules = RulesWithOverride(root, hd ? "hd_res_color_adjust" : "res_color_adjust", "color_adjust");
    bool streamOverride = DataFolder::GetTestIniValue("Engine", "use_aliyun_stream") == "1";

    update([&](ClientSettingValues& v) {
      ReadText(root, "customer_service_phone", v.customer_service_phone);
      ReadInt(root, "pc_device_number", v.pc_device_number);
      ReadText(root, "company_mail", v.company_mail);
      ReadInt(root, "pc_detect_network", v.pc_detect_network);
      ReadSeconds(root, "pc_timeout_read_word", v.pc_timeout_read_word);
      ReadSeconds(root, "pc_timeout_read_sentence", v.pc_timeout_read_sentence);
      ReadSeconds(root, "pc_timeout_read_chapter", v.pc_timeout_read_chapter);
      ReadSeconds(root, "pc_timeout_follow", v.pc_timeout_follow);
      ReadSeconds(root, "pc_timeout_session", v.pc_timeout_session);
      ReadSeconds(root, "pc_timeout_listen", v.pc_timeout_listen);
      ReadSeconds(root, "pc_timeout_topic", v.pc_timeout_topic);
      ReadSeconds(root, "pc_timeout_simple_expression", v.pc_timeout_simple_expression);
      ReadSeconds(root, "pc_timeout_exam", v.pc_timeout_exam);
      ReadText(root, "pc_privacy_version", v.pc_privacy_version);
      ReadFlag(root, "pc_edu_policy_control", v.pc_edu_policy_control);
      ReadFlag(root, "pc_official_user_complain", v.pc_official_user_complain);
      ReadFlag(root, "pc_edu_real_name_validate", v.pc_edu_real_name_validate);
      ReadFlag(root, "pc_real_name_validation_remind", v.pc_real_name_validation_remind);
      ReadFlag(root, "pc_edu_comment", v.pc_edu_comment);
      ReadFlag(root, "show_standard_score", v.show_standard_score);
      if (const char* s = StringMember(root, "webview_font_size_factor")) v.webview_font_size_factor = std::atof(s);
      ReadInt(root, "voc_comprehensive_time", v.voc_comprehensive_time);
      ReadInt(root, "voc_fast_time", v.voc_fast_time);
      double reject = 0;
      // Accepts a number or a string and limits it to 0 to 5: "7.5" becomes 5 and -1 becomes 0. A
      // missing member leaves the setting as it was.
      if (::JsonItemToDouble(cJSON_GetObjectItem(root, "pc_accept_reject_score"), reject)) {
        if (reject < 0) reject = 0;
        if (reject > 5) reject = 5;
        v.pc_accept_reject_score = reject;
      }
      if (const char* s = StringMember(root, hd ? "hd_homework_rank_rate" : "homework_rank_rate")) {
        v.homework_rank_rate = static_cast<float>(std::atof(s));
      }
      ReadInt(root, "homework_show_rank", v.homework_show_rank);
      ReadInt(root, "mobile_login_education_jk", v.mobile_login_education_jk);
      // Unlike ReadFlag, a missing member turns this setting off.
      v.pc_use_vek_score_stream = ::JsonItemToString(cJSON_GetObjectItem(root, "pc_use_vek_score_stream")) == "1";
      // Must follow the assignment above, which would undo it. The override can only turn
      // streaming on.
      if (streamOverride) v.pc_use_vek_score_stream = true;
      // A missing member gives 0 here instead of keeping the former value.
      v.aicloud_audio_compress_type = ::JsonItemToInt(cJSON_GetObjectItem(root, "aicloud_audio_compress_type"));
      v.mutil_dimension_adjust =
          ::JsonItemToInt(cJSON_GetObjectItem(root, hd ? "hd_mutil_dimension_adjust" : "mutil_dimension_adjust")) == 1;
    });

    if (ScoringSettingsRecord* scoring = services.settings.scoringSettings) {
      if (const char* loose = StringMember(root, "pc_engine_loose_mode")) {
        // The member is a string that itself holds a JSON array, so it needs a second parse. Text
        // that is no array changes nothing, and cJSON_Delete accepts the null of a failed parse.
        cJSON* list = cJSON_Parse(loose);
        if (cJSON_IsArray(list)) {
          // The new categories are appended to those already in the list.
          std::vector<CString> categories = scoring->LooseModeList();
          const cJSON* element = nullptr;
          cJSON_ArrayForEach(element, list) categories.push_back(::JsonItemToString(element));
          scoring->SetLooseModeList(categories);
        }
        cJSON_Delete(list);
      }
      // Starts from the current value, so writing it back changes nothing when the member is
      // missing.
      int onlineDefault = scoring->OnlineEngineDefault();
      ReadInt(root, "pc_use_online_engine_def", onlineDefault);
      scoring->SetOnlineEngineDefault(onlineDefault);
    }

    // The rules are passed on even when empty, but not at all when the settings text could not be
    // parsed.
    if (services.settings.setScoreAdjustRules) services.settings.setScoreAdjustRules(scoreRules);
    if (services.settings.setColorAdjustRules) services.settings.setColorAdjustRules(colorRules);
    // All texts taken from the tree have been copied by now; pointers from StringMember end here.
    cJSON_Delete(root);
  }

  const ClientSettingValues v = config != nullptr ? config->clientSettings.Get() : unhanded;
  // The receiver gets bare numbers, so the position alone tells which limit is which. Keep the
  // order, and the count of nine, in step with applyScoreTimeouts.
  const int limits[9] = {v.pc_timeout_read_word,   v.pc_timeout_read_sentence, v.pc_timeout_read_chapter,
                         v.pc_timeout_follow,      v.pc_timeout_session,       v.pc_timeout_listen,
                         v.pc_timeout_topic,       v.pc_timeout_simple_expression, v.pc_timeout_exam};
  if (services.settings.applyScoreTimeouts) services.settings.applyScoreTimeouts(limits);
  if (services.settings.loadStudyItemInfo) services.settings.loadStudyItemInfo();
}

// 0 means that the settings text could be parsed, not that the key exists: a missing key gives 0
// and an empty value. On -1 the value is left unchanged.
int ClientConfig::GetJsonConfigValue(const ProgramConfigRecord* config, const CString& key, CString& value) {
  if (config == nullptr) return -1;
  cJSON* root = cJSON_Parse(config->systemSettings.Get().GetString());
  if (!root) return -1;
  value = JsonGetString(root, key.GetString());
  cJSON_Delete(root);
  return 0;
}

CString ClientConfig::DeploymentServiceHost(const CString& serverName) {
  const std::string service = serverName.GetString();
  // An empty result tells callers that there is no deployment of its own to switch to.
  if (service.empty() || service == kDefaultServerName) return "";
  size_t start = 0;
  // A search from position 0 tests the prefix alone; the case must match.
  if (service.rfind("http://", 0) == 0) {
    start = 7;
  } else if (service.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return "";
  }
  // The scheme, host and port: everything before the path.
  const size_t end = service.find_first_of("/?#", start);
  // Nothing stands between the scheme and the path, so there is no host to return.
  if (end == start) return "";
  return CString(service.substr(0, end == std::string::npos ? service.size() : end).c_str()) + "/";
}

CString ClientConfig::DeploymentHostFor(const CString& host, const CString& builtIn, const CString& serverName) {
  const CString own = ClientConfig::DeploymentServiceHost(serverName);
  if (own.IsEmpty()) return host;
  // Trimmed copies are compared so that a final "/" makes no difference, while the host returned
  // unreplaced keeps its own form.
  CString a = host, b = builtIn;
  a.TrimRight("/");
  b.TrimRight("/");
  // Only a host still equal to the built-in one is replaced; one configured differently wins over
  // the deployment's.
  return a == b ? own : host;
}

CString ClientConfig::ReadConfigHost(const CString& dataFolder, const CString& key, const CString& builtIn) {
  CString host = builtIn;
  // The empty default makes a missing entry fail the scheme test below, just like an entry without
  // a scheme, and the built-in host stays.
  const CString configured = ClientConfig::ReadConfigIni(dataFolder, "Web", key, "");
  const std::string text = configured.GetString();
  if (text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0) host = configured;
  // Callers can append a path directly, since a host that is not empty ends with "/". The test for
  // empty comes first because the index would otherwise be -1.
  if (!host.IsEmpty() && host[host.GetLength() - 1] != '/') host += "/";
  return host;
}

CString ClientConfig::ReadConfigIni(const CString& dataFolder, const CString& section, const CString& key,
                                    const CString& defaultValue) {
  CString path;
  path.Format("%s\\config.ini", dataFolder.GetString());
  if (!LocalFiles::FileExists(path)) {
    VEK_LOG(LOG_WARNING, "%s not found", CStringUtil::AnsiToUtf8String(path).GetString());
    // Returned as handed in, without the trimming and conversion that a default passes through
    // when only the key is missing.
    return defaultValue;
  }
  // Holds 1023 characters and the terminating zero; a longer value is cut.
  char buffer[1024] = {};
  GetPrivateProfileString(section.GetString(), key.GetString(), defaultValue.GetString(), buffer, sizeof buffer,
                          win::ResolvePath(path.GetString()).c_str());
  CString text = buffer;
  text.Trim();
  // The file's text is taken as UTF-8, while the client works with ANSI text.
  return CStringUtil::Utf8ToAnsiString(text.GetString());
}
