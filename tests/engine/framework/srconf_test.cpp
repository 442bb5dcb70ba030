// Engine paths and configuration variables.
#include "engine/framework/srconf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/framework/cfghelper.h"
#include "engine/framework/install.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace fs = std::filesystem;

namespace {

std::string engine_form(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.empty() || p.back() != '\\') p += '\\';
  return p;
}

fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::weakly_canonical(fs::path(VEK_TEST_BIN_DIR) / ("srconf_" + name));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::string g_install_path;
bool install_reader(const char* name, std::string* value) {
  if (std::strcmp(name, "InstallPath") != 0 || g_install_path.empty()) return false;
  *value = g_install_path;
  return true;
}

// Environment and installation key of one case, restored afterwards.
struct home_sources {
  home_sources(const char* env, const std::string& installed) {
    if (env)
      setenv("ORVO_HOME", env, 1);
    else
      unsetenv("ORVO_HOME");
    g_install_path = installed;
    cfg::set_install_value_reader(install_reader);
  }
  ~home_sources() {
    unsetenv("ORVO_HOME");
    g_install_path.clear();
    cfg::set_install_value_reader(nullptr);
  }
};

TEST(Srconf, HomeAndFolders) {
  home_sources none(nullptr, "");
  cfg::srconf s;
  // This program lives in <build>/tests: the home is <build>.
  std::string build = engine_form(fs::weakly_canonical(fs::path(VEK_TEST_BIN_DIR).parent_path()).string());
  EXPECT_EQ(std::string(s.home()), build);
  EXPECT_EQ(std::string(s.cfg_folder()), build + "cfg");
  EXPECT_EQ(std::string(s.log_folder()), build + "log");
  EXPECT_EQ(std::string(s.bin_folder()), build + "bin");
  EXPECT_EQ(std::u16string(s.cfg_folder_w()), std::u16string(build.begin(), build.end()) + u"cfg");
  EXPECT_EQ(s.log_file("x.log"), build + "log\\x.log");
  EXPECT_EQ(s.bin_file("libx.so"), build + "bin\\libx.so");
  char buf[260];
  EXPECT_STREQ(s.log_file("x.log", buf), (build + "log\\x.log").c_str());
  // An existing absolute file stands for itself; a plain name is placed in the cfg folder.
  std::string me = win::ProgramPath();
  EXPECT_EQ(s.cfg_file(me.c_str()), me);
  EXPECT_EQ(s.cfg_file("pexa.cfu"), build + "cfg\\pexa.cfu");
  EXPECT_EQ(s.cfg_file("tests"), build + "cfg\\tests");  // not taken from the current folder
  // A new folder name moves nothing until the home is set again.
  s.set_cfg_name("conf");
  EXPECT_EQ(std::string(s.cfg_folder()), build + "cfg");
  s.set_home("\\eng\\");
  EXPECT_EQ(std::string(s.cfg_folder()), "\\eng\\conf");
  s.set_home(nullptr);
  EXPECT_STREQ(s.home(), "\\eng\\");
}

TEST(Srconf, EnvironmentAndInstallationKey) {
  fs::path env_home = fresh_dir("env"), reg_home = fresh_dir("reg");
  std::string build = engine_form(fs::weakly_canonical(fs::path(VEK_TEST_BIN_DIR).parent_path()).string());
  struct Case {
    std::string env;  // empty: unset
    std::string installed;
    std::string home;
  } cases[] = {
      {env_home.string(), "", engine_form(env_home.string())},
      {env_home.string(), reg_home.string(), engine_form(reg_home.string())},  // the key wins
      {"relative/home", "", build},
      {(env_home / "nosuch").string(), "", build},
      {env_home.string(), "relative", engine_form(env_home.string())},
      {"", (env_home / ".." / "srconf_reg").string(), engine_form(reg_home.string())},  // canonical
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + " / " + c.installed);
    home_sources src(c.env.empty() ? nullptr : c.env.c_str(), c.installed);
    cfg::srconf s;
    EXPECT_EQ(std::string(s.home()), c.home);
  }
}

TEST(Srconf, InstallPathFromTheRegistryStore) {
  fs::path machine = fresh_dir("hklm"), reg_home = fresh_dir("reg_store_home");
  setenv("VEK_HKLM_DIR", machine.c_str(), 1);
  unsetenv("ORVO_HOME");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, cfg::k_install_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::string value = reg_home.string();
  RegSetValueEx(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  cfg::srconf s;
  EXPECT_EQ(std::string(s.home()), engine_form(reg_home.string()));
  unsetenv("VEK_HKLM_DIR");
}

TEST(Srconf, LibraryInABinFolderHasItsParentAsHome) {
  unsetenv("ORVO_HOME");
  fs::path root = fresh_dir("root");
  fs::create_directories(root / "bin");
  fs::copy_file(fs::path(VEK_TEST_BIN_DIR) / "libtest_mod_alpha.so", root / "bin" / "libtest_mod_alpha.so");
  HMODULE h = LoadLibrary((root / "bin" / "libtest_mod_alpha.so").c_str());
  ASSERT_TRUE(h);
  auto home = reinterpret_cast<void (*)(char*, int)>(GetProcAddress(h, "test_srconf_home"));
  char buf[512];
  home(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), engine_form(root.string()));
  FreeLibrary(h);
}

// ---- configuration variables ----------------------------------------------------------------------

std::unique_ptr<cfgunit_ini_root> units(const std::string& global, const std::string& isu) {
  auto root = std::make_unique<cfgunit_ini_root>();
  EXPECT_EQ(cfgunit_ini::parse_text(root.get(), global, 0, "global", "global.cfu"), 0);
  EXPECT_EQ(cfgunit_ini::parse_text(root.get(), isu, 1, "isu", "isu.cfu"), 0);
  return root;
}

const char* k_shared =
    "[module\\common\\res]\npackage=p\nhmm_res=h\nhmm_res_study_part=hs\nis_calc_edit_dist=1\nhmm_dict=d\n"
    "[module\\common\\flow_msg]\nac_ftr_name=a\nrec_paper_name=r\nuser_model_name=u\nresplit_rec_paper_name=rr\n"
    "is_output_str=true\n";
const char* k_isu =
    "[param]\nnumber_forecast=number_forecast_on\nunsupport_word=uw\npt_user=isu_user\npt_engine=pe\n"
    "[resource]\nembed_dict=ed\ncustomer_dict=cd\nword_replace_res=wr\nword_replace_dict=wd\n"
    "hmmset_complex_res=hc\ntrvd_dict_res=td\ntrvd_lexnet_res=tl\n";

// Reads the error log of one case.
struct error_log {
  fs::path dir;
  error_log() {
    dir = fresh_dir("log");
    std::ofstream(dir / "s.ini") << "[logger]\nfile = vars.log\nstyle = none\n";
    EXPECT_EQ(log_cfg_read_section(nullptr, (dir / "s.ini").c_str(), "logger"), 0);
  }
  ~error_log() { log_release(); }
  std::string text() {
    scom::module_logger()->flush_output();
    std::ifstream in(dir / "vars.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST(CfgVars, SharedVariablesFromTheCommonUnit) {
  auto root = units(k_shared, k_isu);
  cfghelper_global h;
  EXPECT_EQ(h.load_cfg_vars(root->find_child("isu"), nullptr, root->find_child("global\\module\\common")), 0);
  EXPECT_EQ(h.res.package, "p");
  EXPECT_TRUE(h.res.is_calc_edit_dist);
  EXPECT_EQ(h.flow.resplit_rec_paper_name, "rr");
  EXPECT_TRUE(h.flow.is_output_str);
}

TEST(CfgVars, MissingVariableIsLoggedAndFails) {
  error_log log;
  std::string shared = k_shared;
  shared.erase(shared.find("is_output_str=true\n"));
  auto root = units(shared, k_isu);
  cfghelper_global h;
  EXPECT_EQ(h.load_cfg_vars(root->find_child("isu"), nullptr, root->find_child("global\\module\\common")), 0x17);
  EXPECT_EQ(h.flow.user_model_name, "u");  // read before the missing one
  EXPECT_NE(log.text().find("isu::cfghelper::reg_cfg_var1 cannot find cfg \"flow_msg\" - \"is_output_str\""),
            std::string::npos)
      << log.text();
}

TEST(CfgVars, CategoryUnitHidesModuleAndGlobalUnits) {
  auto root = units(k_shared, "[res]\npackage=from_a\n[x]\n");
  ASSERT_EQ(cfgunit_ini::parse_text(root.get(), "[res]\npackage=from_b\nhmm_dict=b_dict\n", 2, "b", "b.cfu"), 0);
  cfghelper_global h;
  EXPECT_EQ(h.load_cfg_vars(root->find_child("isu"), root->find_child("b"), root->find_child("global\\module\\common")), 0);
  EXPECT_EQ(h.res.package, "p");
  EXPECT_EQ(h.res.hmm_dict, "d");
  cfghelper_global without_c;
  std::string shared = k_shared;
  auto root2 = units(shared, "[res]\npackage=from_a\n");
  ASSERT_EQ(cfgunit_ini::parse_text(root2.get(), "[res]\npackage=from_b\n", 2, "b", "b.cfu"), 0);
  without_c.set_units(root2->find_child("isu"), root2->find_child("b"), nullptr);
  std::string v;
  EXPECT_TRUE(without_c.find_cfg_var("package", "res", &v));
  EXPECT_EQ(v, "from_b");
}

TEST(CfgVars, InstanceVariables) {
  // pt_user in both: the common unit's wins; number_forecast only in "isu".
  std::string shared = std::string(k_shared) + "[module\\common\\param]\npt_user=common_user\n";
  auto root = units(shared, k_isu);
  cfghelper_isu h;
  EXPECT_EQ(h.load_cfg_vars(root->find_child("isu"), nullptr, root->find_child("global\\module\\common")), 0);
  EXPECT_EQ(h.number_forecast, "number_forecast_on");
  EXPECT_EQ(h.pt_user, "common_user");
  EXPECT_EQ(h.trvd_lexnet_res, "tl");
  // Without a common unit everything comes from "isu" (and the shared variables are missing).
  cfghelper_isu alone;
  std::string isu_all = std::string(k_isu) + "[res]\npackage=p\nhmm_res=h\nhmm_res_study_part=hs\n"
                        "is_calc_edit_dist=0\nhmm_dict=d\n[flow_msg]\nac_ftr_name=a\nrec_paper_name=r\n"
                        "user_model_name=u\nresplit_rec_paper_name=rr\nis_output_str=0\n";
  auto root2 = units("[x]\n", isu_all);
  EXPECT_EQ(alone.load_cfg_vars(root2->find_child("isu"), nullptr, nullptr), 0);
  EXPECT_EQ(alone.pt_user, "isu_user");
}

TEST(CfgVars, MissingInstanceVariableStopsAfterTheOthers) {
  error_log log;
  std::string isu = k_isu;
  isu.erase(isu.find("trvd_lexnet_res=tl\n"));
  auto root = units(k_shared, isu);
  cfghelper_isu h;
  EXPECT_EQ(h.load_cfg_vars(root->find_child("isu"), nullptr, root->find_child("global\\module\\common")), 23);
  EXPECT_EQ(h.trvd_dict_res, "td");
  EXPECT_EQ(h.trvd_lexnet_res, "");
  EXPECT_NE(log.text().find("cannot find cfg \"resource\" - \"trvd_lexnet_res\""), std::string::npos) << log.text();
}

TEST(CfgReadVar, TypedReads) {
  auto root = units("[s]\nRate=0x10\nflag=\nname=text\nb=TRUE\nf=2.5\n[e]\n", "[x]\n");
  cfgunit* g = root->find_child("global");
  int rate = 0;
  EXPECT_TRUE(cfg_read_var("s", "rate", g, &rate));
  EXPECT_EQ(rate, 16);
  bool flag = true;
  EXPECT_TRUE(cfg_read_var("s", "flag", g, &flag));
  EXPECT_TRUE(flag);  // empty value: found, unchanged
  std::string text = "old";
  EXPECT_TRUE(cfg_read_var("s", "flag", g, &text));
  EXPECT_EQ(text, "");
  bool b = false;
  EXPECT_TRUE(cfg_read_var("s", "b", g, &b));
  EXPECT_TRUE(b);
  float f = 0;
  EXPECT_TRUE(cfg_read_var("s", "f", g, &f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  int keep = 7;
  EXPECT_FALSE(cfg_read_var("s", "nosuch", g, &keep));
  EXPECT_FALSE(cfg_read_var("nosuch", "rate", g, &keep));
  EXPECT_FALSE(cfg_read_var("e", "rate", g, &keep));  // a unit without items
  EXPECT_FALSE(cfg_read_var(nullptr, "rate", nullptr, &keep));
  EXPECT_EQ(keep, 7);
  cfg_item_list items;
  EXPECT_EQ(cfg_collect_items(g->find_child("s"), &items), 0);
  EXPECT_EQ(items.size(), 5u);
  EXPECT_EQ(cfg_collect_items(nullptr, &items), -1);
}

}  // namespace
