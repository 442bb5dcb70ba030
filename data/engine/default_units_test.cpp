// The staged default engine home: its units open (plain and enciphered), the instance variables
// are complete, and the logger starts on the file its unit names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"

namespace fs = std::filesystem;

namespace {

TEST(DefaultHome, OpensAndStartsTheLogger) {
  // A copy of the staged home, so the test writes no log into the build's stage.
  fs::path home = fs::path(VEK_TEST_BIN_DIR) / "default_home";
  fs::remove_all(home);
  fs::create_directories(home);
  fs::copy(fs::path(VEK_ENGINE_HOME) / "cfg", home / "cfg", fs::copy_options::recursive);
  ASSERT_TRUE(fs::exists(home / "cfg" / "category" / "read_sentence.cfu"));

  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(home.c_str(), false, "cfg", true), 0);
  std::string categories;
  ASSERT_EQ(holder.find("global\\param\\category")->get_value("value", &categories), 0);
  EXPECT_EQ(categories, "read_sentence");
  std::string modules;
  EXPECT_EQ(holder.find("read_sentence\\module")->get_value("value", &modules), 0);

  cfghelper_isu vars;
  EXPECT_EQ(vars.load_cfg_vars(holder.find("isu"), nullptr, holder.find("global\\module\\common")), 0);

  std::string file;
  ASSERT_EQ(holder.find("pexa\\architecture\\logger")->get_value("file", &file), 0);
  Log_Cfg_T base(file.c_str(), "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, (home / "cfg" / "pexa.cfu").c_str(), "architecture\\logger"), 0);
  log_error("default home %s", "started");
  log_release();
  std::ifstream in(home / "log" / "pexactl.log");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("default home started"), std::string::npos) << text;
}

}  // namespace
