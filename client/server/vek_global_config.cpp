// VekGlobal members that read the program configuration and ask the service: the Config table,
// config.ini of the data folder and the developer switches of test.ini.
#include "client/server/vek_global_config.h"

#include <cstdlib>

#include "client/core/client_config.h"
#include "client/core/data_folder.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/request_param.h"
#include "client/core/run_state.h"
#include "client/core/signed_in_session.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/server/tips_records.h"

namespace {

CString ConfigValue(const char* section, const char* entry) {
  CString value;
  CConfigTable::GetValue(section, entry, value);
  return value;
}

// config.ini UIConfig/ExamSimModeVersion, replaced by a test.ini UI/sim_mode_version that is
// neither empty nor "0"; anything but "1" .. "5" becomes "2".
CString ReadExamSimModeVersion(const CString& dataFolder) {
  // The test.ini text replaces the config.ini one before the list is checked, so a bad developer
  // value does not fall back to config.ini. With "4" in config.ini, a test.ini "0" gives "4", "5"
  // gives "5", and "7" gives "2".
  CString version = ClientConfig::ReadConfigIni(dataFolder, "UIConfig", "ExamSimModeVersion", "2");
  CString developer = DataFolder::GetTestIniValue("UI", "sim_mode_version");
  if (!developer.IsEmpty() && developer != "0") version = developer;
  for (const char* allowed : {"1", "2", "3", "4", "5"}) {
    if (version == allowed) return version;
  }
  return "2";
}

}  // namespace

bool VekGlobal::ReadTestVersion() {
  const bool test = ConfigValue("System", "IsTestVersion") == "1";
  VEK_LOG(LOG_INFO, "IsTestVersion %s", test ? "ture" : "false");
  return test;
}

void VekGlobal::GetAllConfig(ProgramConfigRecord& record, RunState& run, ScoreRouteRecord& route) {
  // A working copy: nothing below reaches the record until record.Set, so readers of the record
  // see the old values until the load is done. The copy's dataFolder must be filled beforehand,
  // because the config.ini reads use it.
  ProgramConfig config = record.Get();

  CString logLevel = ConfigValue("System", "LogLevel");
  // Set before the other entries are read, so the log lines that follow already obey the
  // configured level. An empty or non-numeric text counts as 0.
  SetLogLevel(std::atoi(logLevel.GetString()));
  VEK_LOG(LOG_INFO, "LogLevel = %s", logLevel.GetString());

  config.TLM_Flag = ConfigValue("Debug", "TLM_Flag");
  config.PostToServer_Flag = ConfigValue("Debug", "PostToServer_Flag");

  config.version = ConfigValue("System", "C_Version").str();
  VEK_LOG(LOG_INFO, "version: %s", config.version.c_str());

  config.VersionDesc = ClientConfig::ReadConfigIni(config.dataFolder, "UIConfig", "VersionDesc", "");
  if (config.VersionDesc.IsEmpty()) config.VersionDesc = "版本";
  config.CategoryListFirst = "read_chapter,topic,read_word,read_sentence";
  config.CategoryListSecond = "read_chapter,topic,read_word,read_sentence";
  config.Special_BNEnginePaperTypeList =
      ClientConfig::ReadConfigIni(config.dataFolder, "Paper", "Special_BNEnginePaperTypeList", "read_chapter");
  config.testVersion = ReadTestVersion();
  config.ShowMenuCopyright =
      ClientConfig::ReadConfigIni(config.dataFolder, "UIConfig", "ShowMenu_Copyright", "0") == "1";
  config.ShowWaveForRecord =
      ClientConfig::ReadConfigIni(config.dataFolder, "UIConfig", "ShowWaveForRecord", "1") == "1";
  // Goes straight into the route record, not into the copy, so it does not wait for record.Set.
  // Text that is not a number gives route 0.
  route.SetEngineRoute(std::atoi(ClientConfig::ReadConfigIni(config.dataFolder, "Engine", "Route", "0").GetString()));
  VEK_LOG(LOG_INFO, "EngineRouteMode %d", route.EngineRoute());
  config.ExamSimModeVersion = ReadExamSimModeVersion(config.dataFolder);
  // Writes "1" back to the Config table only when the entry is empty, so a stored "0" stays as it
  // is.
  if (ConfigValue("Translate", "Switch").IsEmpty()) CConfigTable::SetValueNow("Translate", "Switch", "1");
  record.Set(config);

  // Only the exact text "0" is reported; an empty flag gives no warning.
  if (config.PostToServer_Flag == "0") VEK_LOG(LOG_WARNING, "PostToServer_Flag is closed");
  if (config.TLM_Flag == "0") VEK_LOG(LOG_WARNING, "TLM_Flag is closed");
  run.homeworkScoreTables.store(false);
  run.itemWindowRunning.store(false);
  VEK_LOG(LOG_INFO, "Load program config completed");
}

bool VekGlobal::CheckAutoLoginToken(const JobServices::Requests& requests) {
  const CString token = requests.Token();
  if (token.IsEmpty()) return false;
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", token);
  CString body, msg;
  int code = -1;
  if (!requests.Send("m/resource/list", params, body, code, msg)) return false;
  // Just these two codes reject the token. Every other code of an answered request counts as
  // accepted, so 0 and 500 both give true while 20004 gives false.
  return code != 20004 && code != 10000;
}

bool VekGlobal::CheckUrgentAnnouncement(const JobServices::Requests& requests, bool testVersion) {
  if (DataFolder::GetTestIniValue("test", "skip_announcement") == "1") return false;
  // The urgent file comes first, and a hit there ends the check without asking for the
  // announcement list.
  if (TipsRecords::GetUrgentAnnouncement(requests, testVersion)) return true;
  return TipsRecords::GetAnnouncement(requests);
}
