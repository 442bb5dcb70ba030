// The acoustic-model loader as the resource manager sees it: three C exports found by name, and a
// staged engine home whose package holds a form-3 HMM set written by acblob and an HMM dictionary.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/framework/cfgunit.h"
#include "engine/framework/module.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/resmanage/resmanage_api.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

using create_name_fn = int (*)(const char*, sres::SRes_Resource**, void*, int);
using create_id_fn = int (*)(int, sres::SRes_Resource**, void*, int);
using destroy_fn = int (*)(sres::SRes_Resource*);

// Checks the loader library at two levels. The fixture opens it directly and calls its create and
// destroy exports through pointers looked up by name. The package test copies it beside the
// resource manager in a scratch home, generates an HMM set and a dictionary there, and reaches
// both through open, initialize, find_package, find_resource and query_if. It ends by checking
// that the names the dictionary returns lead to the same HMM records the set finds itself.
class AcousticresExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at once, so an unresolved function fails here and not in the
    // middle of a test.
    lib_ = ::dlopen(ACOUSTICRES_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << ::dlerror();
    // The casts are unchecked: the function types above must match the exports' real signatures.
    by_name_ = reinterpret_cast<create_name_fn>(::dlsym(lib_, "sres_create_from_name"));
    by_id_ = reinterpret_cast<create_id_fn>(::dlsym(lib_, "sres_create_from_id"));
    destroy_ = reinterpret_cast<destroy_fn>(::dlsym(lib_, "sres_destroy_resource"));
    ASSERT_TRUE(by_name_ && by_id_ && destroy_);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so lib_ may be null.
    if (lib_) ::dlclose(lib_);
  }
  void* lib_ = nullptr;
  create_name_fn by_name_ = nullptr;
  create_id_fn by_id_ = nullptr;
  destroy_fn destroy_ = nullptr;
};

TEST_F(AcousticresExports, TwoTypesByNameAndId) {
  EXPECT_EQ(::dlsym(lib_, "shdll_get_mod"), nullptr);  // no module object
  struct row {
    const char* name;
    int id;
  };
  for (const row& r : {row{"hmm_res", 1}, row{"hmm_dict_res", 15}}) {
    sres::SRes_Resource* made = nullptr;
    ASSERT_EQ(by_name_(r.name, &made, nullptr, 0), 0) << r.name;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), r.id);
    EXPECT_EQ(destroy_(made), 0) << r.name;
    // Cleared so that the null check after by_id_ can't pass on the pointer left from by_name_.
    made = nullptr;
    ASSERT_EQ(by_id_(r.id, &made, nullptr, 0), 0) << r.id;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(destroy_(made), 0);
    EXPECT_EQ(destroy_(made), -1);  // destroyed twice: 0, then -1
  }
  // Names must match exactly: wrong case, an empty name, a tail of hmm_dict_res and a prefix of
  // hmm_res are all refused, and the output stays null.
  for (const char* name : {"HMM_RES", "", "dict_res", "hmm"}) {
    sres::SRes_Resource* out = nullptr;
    EXPECT_EQ(by_name_(name, &out, nullptr, 0), -1) << name;
    EXPECT_EQ(out, nullptr);
  }
  // These surround the valid ids 1 and 15.
  for (int id : {0, 2, 4, 16}) {
    sres::SRes_Resource* out = nullptr;
    EXPECT_EQ(by_id_(id, &out, nullptr, 0), -1) << id;
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(destroy_(nullptr), -1);
}

// A private engine home with the resource manager and this loader, and package "en".
struct staged_home {
  testutil::ScratchDir dir{"/tmp/vek-acousticres-XXXXXX"};
  // Members are initialised in declaration order: root reads dir and orvo_home reads root, so the
  // three can't be reordered.
  fs::path root = dir.path();
  testutil::ScopedEnv orvo_home{"ORVO_HOME", root.string()};
  void* lib = nullptr;
  staged_home() {
    for (const char* sub : {"bin", "log", "data/en"}) fs::create_directories(root / sub);
    fs::copy_file(RESMANAGE_PATH, root / "bin" / "libresmanage.so");
    // The file name has to fit res_dll_name = acousticres in the unit text below.
    fs::copy_file(ACOUSTICRES_PATH, root / "bin" / "libacousticres.so");
    lib = ::dlopen((root / "bin" / "libresmanage.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    // Passes the main module and the library's own handle. It happens in the constructor, so it
    // precedes the first sres_mgmt_open call.
    if (auto get_mod = reinterpret_cast<scom::shdll_get_mod_fn>(::dlsym(lib, "shdll_get_mod")))
      get_mod(scom::main_module(), reinterpret_cast<HMODULE>(lib));
  }
  ~staged_home() {
    if (lib) ::dlclose(lib);
  }
};

TEST(AcousticresPackage, SetAndDictionaryLoadThroughTheResourceManager) {
  // Declared first and so destroyed last: the library stays loaded until the other locals,
  // including the configuration tree, are gone.
  staged_home home;
  ASSERT_NE(home.lib, nullptr) << ::dlerror();
  // The HMM set: acblob's resource option; the dictionary: a text resource.
  testutil::WriteText((home.root / "desc.txt").string(), acoustic_test::small_desc());
  const std::string cmd = std::string(ACBLOB_PATH) + " --res --name hmm_main '" + (home.root / "desc.txt").string() +
                          "' '" + (home.root / "data/en/hmm_main.bin").string() + "'";
  // std::system returns a wait status, not the exit code; on Linux an exit code of 1 arrives as
  // 256 and WEXITSTATUS turns it back into 1.
  ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  // data_size counts the three lines after [data]. The last one maps t-ah+k to ah, which is the
  // back-off checked at the end.
  testutil::WriteText((home.root / "data/en/hmm_list.txt").string(),
                      "Norvane Resource File\n[head]\nname = dict_main\nres_type = 15\ndata_size = 3\n[data]\n"
                      "k-ah+t k-ah+t\nsil\nt-ah+k ah\n");
  // The two path values join to data/en under the home, where both files were just written. The
  // resource names are the ones find_resource asks for.
  const std::string unit_text =
      "[resource]\nres_dll_name = acousticres\ndefault_pack = en\npath = data\n"
      "[resource\\en]\nname = en\npath = en\n"
      "[resource\\en\\hmm_main]\nfile = hmm_main.bin\nname = hmm_main\nmode = 0\n"
      "[resource\\en\\dict_main]\nfile = hmm_list.txt\nname = dict_main\nmode = 5\n";
  auto root = std::make_unique<cfgunit_ini_root>();
  cfgunit_ini::parse_text(root.get(), unit_text, 0, "pexares", "pexares.cfu");
  // unit points into the tree owned by root, so root must outlive the manager's use of it.
  cfgunit* unit = root->find_child("pexares\\resource");
  ASSERT_NE(unit, nullptr);

  auto open = reinterpret_cast<sres_mgmt_open_fn>(::dlsym(home.lib, "sres_mgmt_open"));
  auto close = reinterpret_cast<sres_mgmt_close_fn>(::dlsym(home.lib, "sres_mgmt_close"));
  ASSERT_TRUE(open && close);
  // The first field carries the structure's own size. The home path is borrowed from home.root,
  // which must not change while the manager may read it.
  sres_mgmt_param param{sizeof(sres_mgmt_param), 0, home.root.c_str(), unit, nullptr, 0};
  sres::SRes_Pack_Mngr* mngr = nullptr;
  ASSERT_EQ(open(&mngr, "res.cfu", &param), 0);
  ASSERT_NE(mngr, nullptr);
  ASSERT_EQ(mngr->initialize(nullptr, 0, nullptr), 0);
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);

  sres::SRes_Resource* hmm_res = en->find_resource("hmm_main", nullptr);
  sres::SRes_Resource* dict_res = en->find_resource("dict_main", nullptr);
  ASSERT_NE(hmm_res, nullptr);
  ASSERT_NE(dict_res, nullptr);
  EXPECT_EQ(hmm_res->type(), 1);
  EXPECT_EQ(dict_res->type(), 15);
  void* hmm_if = nullptr;
  void* dict_if = nullptr;
  ASSERT_EQ(hmm_res->query_if(nullptr, &hmm_if), 0);
  ASSERT_EQ(dict_res->query_if(nullptr, &dict_if), 0);
  // query_if hands back a bare void*, so these casts are right only because the types were checked
  // as 1 and 15 first.
  auto* hmms = static_cast<sres::hmm_res_i*>(hmm_if);
  auto* dict = static_cast<sres::dict_res_i*>(dict_if);
  // The 39 dimensions come from small_desc's default, and vectors are padded to 40, the next
  // multiple of four.
  EXPECT_EQ(hmms->GetModelForm(), 3u);
  EXPECT_EQ(hmms->GetVecSize(), 39u);
  EXPECT_EQ(hmms->GetPackVecSize(), 40);

  // The HMM the list names for a triphone is the one the set finds for it.
  std::string named;
  ASSERT_TRUE(dict->Lookup("k-ah+t", &named));
  const sres::hmm_def* kaht = hmms->GetHMMByName("k-ah+t");
  ASSERT_NE(kaht, nullptr);
  EXPECT_EQ(hmms->GetHMMByName(named.c_str()), kaht);
  EXPECT_STREQ(kaht->name, "k-ah+t");
  ASSERT_TRUE(dict->Lookup("t-ah+k", &named));
  EXPECT_EQ(named, "ah");
  // small_desc defines k-ah+t but not t-ah+k, so the set falls back to the centre phone and must
  // return the very record found under "ah".
  EXPECT_EQ(hmms->GetHMMByName(named.c_str()), hmms->GetHMMByName("t-ah+k"));
  EXPECT_STREQ(hmms->GetSilHMM()->name, "sil");

  // Uninitialise comes before close, and both before home unloads the library. The resource,
  // interface and HMM pointers above are not used after this.
  mngr->uninitialize();
  EXPECT_EQ(close(mngr), 0);
}

}  // namespace
