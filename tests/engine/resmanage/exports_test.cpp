// The library's entry points, loaded from a private engine home the way the engine interface
// loads them: shdll_get_mod with the host's main module, sres_mgmt_open, publish and initialise the
// manager, then uninitialise and sres_mgmt_close.
#include <gtest/gtest.h>

#include <cstddef>
#include <dlfcn.h>
#include <filesystem>
#include <stdlib.h>

#include "engine/framework/log_impl.h"
#include "engine/framework/module.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/resmanage/resmanage_api.h"
#include "tests/engine/resmanage/testutil/resmanage_fixture.h"

using namespace resmgr_test;

namespace {

// libresmanage.so and the two resource loaders (libsmallres.so, libacousticres.so) in the bin
// folder of a private home.
struct plugin_home {
  temp_home home;
  void* lib = nullptr;
  sres_mgmt_open_fn open = nullptr;
  sres_mgmt_close_fn close = nullptr;
  sres_mgmt_add_entry_fn add_entry = nullptr;
  scom::shdll_get_mod_fn get_mod = nullptr;

  plugin_home() {
    std::filesystem::copy_file(RESMANAGE_PATH, home.bin() + "/libresmanage.so");
    std::filesystem::copy_file(SMALLRES_PATH, home.bin() + "/libsmallres.so");
    std::filesystem::copy_file(ACOUSTICRES_PATH, home.bin() + "/libacousticres.so");
    // The decoder resources' loader, which the shipped unit names, and the library it binds.
    std::filesystem::copy_file(DECDICTRES_PATH, home.bin() + "/libdecdictres.so");
    std::filesystem::copy_file(TRELLISRES_PATH, home.bin() + "/libTrellisres.so");
    std::filesystem::create_directories(home.path("data"));
    // The shipped packages' resources as the build staged them, which the shipped unit lists.
    std::filesystem::copy(std::string(VEK_ENGINE_HOME) + "/data", home.path("data"),
                          std::filesystem::copy_options::recursive);
    ::setenv("ORVO_HOME", home.path().c_str(), 1);
    lib = ::dlopen((home.bin() + "/libresmanage.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    open = reinterpret_cast<sres_mgmt_open_fn>(::dlsym(lib, "sres_mgmt_open"));
    close = reinterpret_cast<sres_mgmt_close_fn>(::dlsym(lib, "sres_mgmt_close"));
    add_entry = reinterpret_cast<sres_mgmt_add_entry_fn>(::dlsym(lib, "sres_mgmt_add_entry"));
    get_mod = reinterpret_cast<scom::shdll_get_mod_fn>(::dlsym(lib, "shdll_get_mod"));
    if (get_mod) get_mod(scom::main_module(), reinterpret_cast<HMODULE>(lib));
  }
  ~plugin_home() {
    if (lib) ::dlclose(lib);
    ::unsetenv("ORVO_HOME");
  }
  std::string root = home.path();
  std::string smallres() const { return home.bin() + "/libsmallres.so"; }
  std::string own_log() const { return home.path("log/resmanage.log"); }
};

const std::string shipped_unit = read_file(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/pexares.cfu");

}  // namespace

TEST(ResmanageEntry, OpenRefusals) {
  plugin_home p;
  ASSERT_NE(p.open, nullptr);
  unit_tree tree(shipped_unit);
  ASSERT_NE(tree.unit(), nullptr);
  struct {
    const char* what;
    std::uint32_t size;
    bool with_unit;
    bool with_out;
    int code;
  } cases[] = {
      {"size not past the unit's offset", offsetof(sres_mgmt_param, cfg_unit), true, true,
       static_cast<int>(0x80000000u)},
      {"no unit", sizeof(sres_mgmt_param), false, true, static_cast<int>(0x80000000u)},
      {"no manager slot", sizeof(sres_mgmt_param), true, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sres_mgmt_param param{c.size, 0, p.root.c_str(), c.with_unit ? tree.unit() : nullptr, nullptr, 0};
    sres::SRes_Pack_Mngr* mngr = nullptr;
    EXPECT_EQ(p.open(c.with_out ? &mngr : nullptr, "res.cfu", &param), c.code);
    EXPECT_EQ(mngr, nullptr);
    EXPECT_FALSE(is_loaded(p.smallres()));
    // Refusals before the logger is opened leave no log file (the table ends with the only case
    // that opens and releases it).
    if (c.code == static_cast<int>(0x80000000u)) EXPECT_FALSE(std::filesystem::exists(p.own_log()));
  }
  EXPECT_EQ(p.open(nullptr, "res.cfu", nullptr), static_cast<int>(0x80000000u));
  EXPECT_NE(read_file(p.own_log()).find("sres_mgmt_open | invalid pack_mngr para."), std::string::npos);
  EXPECT_EQ(p.close(nullptr), 0);
}

TEST(ResmanageEntry, NoLoaderNamesOpensWithNothingLoadedAndOwnLogFile) {
  plugin_home p;
  p.home.add_file("cfg/resmanage.cfg", "[logger]\nlevel = info\n");
  unit_tree tree("[resource]\ndefault_pack = en\npath = data\n[resource\\en]\nname = en\npath = en\n");
  // The size stops before the output field: it is not read.
  sres_mgmt_param param{static_cast<std::uint32_t>(offsetof(sres_mgmt_param, log_output)), 0,
                        p.root.c_str(), tree.unit(), reinterpret_cast<Log_IO_FILE*>(0x10), 0};
  for (const char* cfg_name : {"res.cfu", static_cast<const char*>(nullptr)}) {
    sres::SRes_Pack_Mngr* mngr = nullptr;
    ASSERT_EQ(p.open(&mngr, cfg_name, &param), 0);
    ASSERT_NE(mngr, nullptr);
    EXPECT_FALSE(is_loaded(p.smallres()));
    EXPECT_EQ(p.close(mngr), 0);
  }
  const std::string log = read_file(p.own_log());
  EXPECT_NE(log.find("sr_res_mgmt::open_i | no res to load."), std::string::npos);
  EXPECT_NE(log.find("sres_mgmt_open | init ok."), std::string::npos);
  EXPECT_NE(log.find("sres_mgmt_close | fini ok."), std::string::npos);
}

TEST(ResmanageEntry, HostOutputCarriesTheLinesAndNoOwnFileIsMade) {
  plugin_home p;
  const std::string host_log = p.home.path("log/host.log");
  Log_Cfg_T host_cfg(host_log.c_str(), "Host");
  host_cfg.level_ = 15;
  Log_Thread_Mutex host_lock;
  host_lock.open("host");
  Log_IO_FILE out;
  ASSERT_EQ(out.open(host_log.c_str(), &host_lock, 0, 0), 0);
  out.set_owner(&host_cfg);
  unit_tree tree(shipped_unit);
  sres_mgmt_param param{sizeof(sres_mgmt_param), 0, p.root.c_str(), tree.unit(), &out, 0};
  sres::SRes_Pack_Mngr* mngr = nullptr;
  ASSERT_EQ(p.open(&mngr, "res.cfu", &param), 0);
  EXPECT_EQ(p.close(mngr), 0);
  out.flush();
  const std::string log = read_file(host_log);
  EXPECT_NE(log.find("sres_mgmt_open | init ok."), std::string::npos);
  EXPECT_NE(log.find("All resource library:"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(p.own_log()));
  out.close();
}

// The engine interface's call sequence, with the shipped unit and the real small-resource loader.
TEST(ResmanageEntry, EngineInterfaceSequenceWithSmallres) {
  plugin_home p;
  unit_tree tree(shipped_unit);
  sres_mgmt_param param{sizeof(sres_mgmt_param), 0, p.root.c_str(), tree.unit(), nullptr, 0};
  sres::SRes_Pack_Mngr* mngr = nullptr;
  ASSERT_EQ(p.open(&mngr, "res.cfu", &param), 0);
  ASSERT_NE(mngr, nullptr);
  EXPECT_TRUE(is_loaded(p.smallres()));
  scom::main_module()->add_if(sres::SRes_Pack_Mngr::if_name(), mngr, 1);
  void* found = scom::acquire_if_by_name(sres::SRes_Pack_Mngr::if_name(), nullptr, scom::main_module(), nullptr);
  EXPECT_EQ(found, mngr);
  ASSERT_EQ(mngr->initialize(nullptr, 0, nullptr), 0);
  ASSERT_NE(mngr->find_package("en"), nullptr);
  EXPECT_EQ(mngr->master_package(), mngr->find_package("en"));
  EXPECT_STREQ(mngr->current_package()->name(), "en");
  mngr->uninitialize();
  EXPECT_EQ(p.close(mngr), 0);
  EXPECT_FALSE(is_loaded(p.smallres()));
}
