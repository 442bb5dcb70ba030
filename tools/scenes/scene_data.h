#pragma once
// A scene's program folder: a temporary folder with a copy of the staged database, the log and the
// data folder, set as the client's program and data folders.
#include <stdlib.h>

#include <string>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/vek_global_db.h"
#include "tools/scenes/scene_account.h"
#include "platform/win/file.h"

// The folder made ("/tmp/<prefix>XXXXXX"), or empty when it could not be made.
inline std::string PrepareSceneProgramFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  const std::string dir = pattern;
  std::string db;
  if (!win::ReadFileBytes(VEK_STAGE_DIR "/localdata/VEK.db", &db)) return "";
  win::CreateDirectories(dir + "/localdata");
  if (!win::WriteFileBytes(dir + "/localdata/VEK.db", db)) return "";
  win::CreateDirectories(dir + "/Log");
  SetLogFolder(dir + "/Log");
  CBaseOpr::SetAppDirectoryForTest(dir);
  AppPaths::SetAppDirectoryForTest(dir.c_str());
  VekGlobal::InitCore();
  SceneConfig().Update([&dir](ProgramConfig& c) { c.dataFolder = (dir + "/Data").c_str(); });
  return dir;
}
