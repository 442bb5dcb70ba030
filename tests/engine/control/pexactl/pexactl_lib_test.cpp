// The control module library as the engine interface uses it: a host program loads the data
// manager, the resource manager with the staged packages and libpexactl.so into its module
// ring, finds the controller "pexactlr" and drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/control/pexactl/testutil/pexactl_fixture.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/module.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/resmanage/resmanage_api.h"

namespace {

using namespace pexactl_test;

::testing::Environment* const g_xerces = ::testing::AddGlobalTestEnvironment(new params_test::xerces_env);

// Loads a library and calls its exported entry with the main module, which joins it to the module
// ring. RTLD_NOW makes unresolved symbols fail here and not at a later call, and RTLD_LOCAL keeps
// the library's symbols from serving others. Null means that the load or the symbol lookup failed,
// and a caller can ask dlerror for the reason. The handle is not closed on any path.
void* join_library(const std::string& path) {
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  auto join = reinterpret_cast<scom::shdll_get_mod_fn>(::dlsym(lib, "shdll_get_mod"));
  if (!join) return nullptr;
  join(scom::main_module(), reinterpret_cast<HMODULE>(lib));
  return lib;
}

// The whole suite shares one home, resource manager and controller, held in static members. A test
// that ends the controller must start it again before it returns, because the next test and the
// suite's teardown expect it running.
class Library : public ::testing::Test {
 protected:
  // The order is binding: libraries are copied into the home before the resource manager opens on
  // it, and the manager is published in the ring before the control library joins and its
  // controller is initialised.
  static void SetUpTestSuite() {
    home_ = new temp_home();
    fs::copy_file(RESMANAGE_PATH, home_->root / "bin" / "libresmanage.so");
    fs::copy_file(SMALLRES_PATH, home_->root / "bin" / "libsmallres.so");
    fs::copy_file(ACOUSTICRES_PATH, home_->root / "bin" / "libacousticres.so");
    // The decoder resources' loader, which the shipped unit names, and the library it binds.
    fs::copy_file(DECDICTRES_PATH, home_->root / "bin" / "libdecdictres.so");
    fs::copy_file(TRELLISRES_PATH, home_->root / "bin" / "libTrellisres.so");
    data_mngr_ = new sp::lib_loader;
    ASSERT_TRUE(load_module_dll(data_mngr_, DATATREES_PATH)) << data_mngr_->last_error();
    void* resmanage = join_library((home_->root / "bin" / "libresmanage.so").string());
    ASSERT_NE(resmanage, nullptr) << ::dlerror();
    auto open = reinterpret_cast<sres_mgmt_open_fn>(::dlsym(resmanage, "sres_mgmt_open"));
    close_ = reinterpret_cast<sres_mgmt_close_fn>(::dlsym(resmanage, "sres_mgmt_close"));
    ASSERT_NE(open, nullptr);
    // The root is kept in a static member because the manager is given a raw pointer to a unit
    // inside it.
    res_units_ = std::make_unique<cfgunit_ini_root>();
    cfgunit_ini::parse_text(res_units_.get(), read_text(home_->root / "cfg" / "pexares.cfu"), 0, "pexares",
                            "pexares.cfu");
    cfgunit* unit = res_units_->find_child("pexares\\resource");
    ASSERT_NE(unit, nullptr);
    // The structure carries its own size in its first field, followed further on by the home
    // folder and the resource unit.
    sres_mgmt_param param{sizeof(sres_mgmt_param), 0, home_->root.c_str(), unit, nullptr, 0};
    ASSERT_EQ(open(&mngr_, "res.cfu", &param), 0);
    ASSERT_EQ(mngr_->initialize(nullptr, 0, nullptr), 0);
    scom::main_module()->add_if("SRes_Pack_Mngr", static_cast<sres::SRes_Pack_Mngr*>(mngr_), 1);

    pexactl_ = join_library(PEXACTL_PATH);
    ASSERT_NE(pexactl_, nullptr) << ::dlerror();
    // The ring returns an untyped pointer, so it must be cast to exactly the interface published
    // under this name.
    ctl_ = static_cast<pexa::pexactlr_i*>(scom::acquire_if_by_name("pexactlr", nullptr, scom::main_module(), nullptr));
    ASSERT_NE(ctl_, nullptr);
    // The first init finds no configuration holder in the ring and opens its own on the home.
    ASSERT_EQ(ctl_->init(200), 0);
    ASSERT_NE(scom::acquire_if_by_name("cfg_holder", nullptr, scom::main_module(), nullptr), nullptr);
    ASSERT_EQ(ctl_->fini(), 0);
    // Now the holder is in the ring, so init configures the logger from it.
    ASSERT_EQ(ctl_->init(200), 0);
  }
  // Googletest runs this even when the suite's setup stopped at a failed assertion, hence the null
  // checks. The controller ends first, then the resource manager it may use, then the data-manager
  // library, and the home folder last.
  static void TearDownTestSuite() {
    if (ctl_) {
      EXPECT_EQ(ctl_->fini(), 0);
    }
    if (mngr_) {
      mngr_->uninitialize();
      close_(mngr_);
    }
    delete data_mngr_;
    delete home_;
  }

  // Creates the parent folders as well, so two models can have the same file name in different
  // folders.
  std::string model_file(const std::string& relative, const std::string& content) {
    const fs::path p = home_->root / "models" / relative;
    fs::create_directories(p.parent_path());
    write_text(p, content);
    return p.string();
  }

  static temp_home* home_;
  static sp::lib_loader* data_mngr_;
  static std::unique_ptr<cfgunit_ini_root> res_units_;
  static sres::SRes_Pack_Mngr* mngr_;
  static sres_mgmt_close_fn close_;
  static void* pexactl_;
  static pexa::pexactlr_i* ctl_;
};
temp_home* Library::home_ = nullptr;
sp::lib_loader* Library::data_mngr_ = nullptr;
std::unique_ptr<cfgunit_ini_root> Library::res_units_;
sres::SRes_Pack_Mngr* Library::mngr_ = nullptr;
sres_mgmt_close_fn Library::close_ = nullptr;
void* Library::pexactl_ = nullptr;
pexa::pexactlr_i* Library::ctl_ = nullptr;

TEST_F(Library, TheControllerIsOneObject) {
  // Called with null arguments, the entry returns the module that has already joined, so the
  // interface found through it can be compared with the controller from the ring.
  auto* mod = reinterpret_cast<scom::shdll_get_mod_fn>(::dlsym(pexactl_, "shdll_get_mod"))(nullptr, nullptr);
  ASSERT_NE(mod, nullptr);
  EXPECT_STREQ(mod->name(), "pexactl");
  EXPECT_EQ(static_cast<pexa::pexactlr_i*>(mod->query_if("pexactlr", false)), ctl_);
  EXPECT_NE(mod->query_if("orvo_cfg_mngr", false), nullptr);
  EXPECT_NE(mod->query_if("cfg_holder", false), nullptr);
}

TEST_F(Library, UserModels) {
  const std::string first = model_file("a/m.irp", "first content");
  const std::string second = model_file("b/m.irp", "second content");
  int h = -1;
  ASSERT_EQ(ctl_->load_usermodel(first.c_str(), &h, "id", nullptr), 0);
  // The handle values assume that no test has loaded a model earlier in this process.
  EXPECT_EQ(h, 0x4000);
  ASSERT_EQ(ctl_->unload_usermodel(h), 0);
  ASSERT_EQ(ctl_->load_usermodel(first.c_str(), &h, "id", nullptr), 0);
  EXPECT_EQ(h, 0x4001);  // handles are never reused

  // A model of the same name from another folder is the one already loaded.
  int same = -1;
  ASSERT_EQ(ctl_->load_usermodel(second.c_str(), &same, "id", nullptr), 0);
  EXPECT_EQ(same, h);
  pexa::user_model_rec* rec = nullptr;
  ASSERT_EQ(ctl_->check_user_model(h, &rec), 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->name, "m");
  // The 13 bytes are the length of "first content". They show that the record still belongs to the
  // first file, although the second was passed to the last load.
  EXPECT_EQ(rec->size, 13);
  EXPECT_EQ(std::string(rec->content.begin(), rec->content.end()), "first content");

  struct file_case {
    const char* what;
    std::string path;
    int code;
  };
  fs::create_directories(home_->root / "models" / "folder.irp");
  // The extension must match ".irp" exactly, case included, while a name without any extension is
  // accepted. The folder called "folder.irp" passes that check and fails later with 775, the same
  // code as a missing file.
  const file_case cases[] = {
      {"no extension", model_file("plain", "x"), 0},
      {"upper-case extension", model_file("u.IRP", "x"), 6},
      {"other extension", model_file("t.txt", "x"), 6},
      {"empty file", model_file("e.irp", ""), 770},
      {"folder", (home_->root / "models" / "folder.irp").string(), 775},
      {"missing file", (home_->root / "models" / "none.irp").string(), 775},
  };
  for (const auto& c : cases) {
    int out = -1;
    EXPECT_EQ(ctl_->load_usermodel(c.path.c_str(), &out, "id", nullptr), c.code) << c.what;
    // Only the file without an extension loads, so it receives the next handle, 0x4002. A refused
    // load must leave the caller's variable at -1.
    EXPECT_EQ(out, c.code == 0 ? 0x4002 : -1) << c.what;
  }

  // Handle 0x5000 was not given out. It is 20480 in decimal, the form in which the log message
  // below shows it. The failed check also sets the record pointer to null, which still pointed to
  // a real record from before.
  EXPECT_EQ(ctl_->unload_usermodel(0x5000), 259);
  EXPECT_EQ(ctl_->check_user_model(0x5000, &rec), 259);
  EXPECT_EQ(rec, nullptr);
  const std::string log = home_->log();
  EXPECT_NE(log.find("pexactlr::check_user_model model_id 20480 has not been loaded."), std::string::npos);
  EXPECT_NE(log.find("dose not equal .irp"), std::string::npos);

  // fini empties the table.
  ASSERT_EQ(ctl_->fini(), 0);
  // Started again for the tests that follow; the old handle must stay unknown afterwards.
  ASSERT_EQ(ctl_->init(200), 0);
  EXPECT_EQ(ctl_->check_user_model(h, &rec), 259);
}

TEST_F(Library, RescoresThroughTheShippedMapping) {
  // In the first case 6 comes back as 5 while 1 and 2 keep their values, so the ceiling applies to
  // the single score. A mapping that no package holds gives 1294.
  const score_case cases[] = {
      {"default mapping", "the paper text\n", {1, 2, 6}, 0, {1, 2, 5}},
      {"named mapping", "[pw_res_name] simple_expression_pw\r\n", {0.5f, 4}, 0, {0.5f, 4}},
      {"zeros", "the paper text\n", {0, 0, 0}, 0, {0, 0, 0}},
      {"unknown mapping", "[pw_res_name]missing_pw\n", {1}, 1294, {-1}},
  };
  check_rescoring(ctl_, cases);
  const std::string paper = make_paper("text\n");
  float score = 3;
  // Input and output are the same variable here, and with a count of 0 it must keep its 3.
  EXPECT_EQ(ctl_->update_score(paper.data(), static_cast<int>(paper.size()), &score, &score, 0), 0);
  EXPECT_FLOAT_EQ(score, 3);
  // The head announces a text at offset 4096, beyond the end of this short paper, so the call is
  // refused before any score is computed.
  const std::string outside = make_paper("text\n", 4096);
  EXPECT_EQ(ctl_->update_score(outside.data(), static_cast<int>(outside.size()), &score, &score, 1), 28693);
  EXPECT_NE(home_->log().find("pexactlr::update_score the text offset 4096"), std::string::npos);
}

TEST_F(Library, UnknownHandlesAndParameters) {
  EXPECT_EQ(ctl_->get_inst(0), nullptr);
  EXPECT_EQ(ctl_->get_inst(0x1001), nullptr);
  EXPECT_EQ(ctl_->destroy_instance(0x1001), 259);
  char buf[16];
  int len = sizeof buf;
  EXPECT_EQ(ctl_->get_param("thread_lvl", buf, &len), 3);
  // The length of a name is checked before it is looked up: 300 characters give 6, while a short
  // name gives 3.
  EXPECT_EQ(ctl_->get_param(std::string(300, 'x').c_str(), buf, &len), 6);
  EXPECT_EQ(ctl_->clear(), 0);
}

}  // namespace
