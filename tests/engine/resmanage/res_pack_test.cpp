// Resource packages, the package manager and the reload thread, over a fake loader bound from a
// private bin folder and packages in a private engine home.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include "engine/res/res_object.h"
#include "engine/resmanage/res_mgmt.h"
#include "engine/resmanage/res_pack.h"
#include "tests/engine/resmanage/testutil/resmanage_fixture.h"

using namespace resmgr_test;

namespace {

// A home with the fake loader bound and a manager over the unit text.
struct pack_env {
  temp_home home;
  std::string loader = home.add_fake("full", "wordsfake");
  unit_tree tree;
  sr_res_pack_mngr mngr;

  explicit pack_env(const std::string& unit_text) : tree(unit_text) {
    sr_res_mgmt::instance().set_res_dll_names("wordsfake");
    sr_res_mgmt::instance().open(home.bin());
    sr_res_mgmt::instance().set_pack_mngr(&mngr);
    mngr.set_unit(tree.unit());
    mngr.set_res_path(home.path().c_str());
  }
  ~pack_env() {
    mngr.uninitialize();
    sr_res_mgmt::instance().set_pack_mngr(nullptr);
    sr_res_mgmt::instance().close();
  }
  // A package initialised directly over the manager's resource folder (home/data).
  int init_pack(sr_res_pack& pack, const char* name) {
    mngr.mngr_cfg().set_res_path(home.path("data").c_str());
    return pack.initialize(tree.unit((std::string("pexares\\resource\\") + name).c_str()), &mngr);
  }
  int live() { return counts_of(loader).live_res; }
};

template <class Pred>
bool wait_until(Pred pred, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

}  // namespace

TEST(ResPack, InitialisationFailures) {
  struct {
    const char* what;
    const char* pack_text;
    int code;
  } cases[] = {
      {"no path", "[resource\\en]\nname = en\n", 1296},
      {"missing folder", "[resource\\en]\nname = en\npath = nowhere\n", 1282},
      {"first missing file ends the load",
       "[resource\\en]\nname = en\npath = en\nrcreload = 1\n[resource\\en\\a]\nfile = gone.txt\n"
       "[resource\\en\\b]\nfile = words.txt\n",
       769},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pack_env env(std::string("[resource]\ndefault_pack = en\npath = data\n") + c.pack_text);
    env.home.add_file("data/en/words.txt", words_file("alpha\n"));
    sr_res_pack pack(&env.mngr);
    EXPECT_EQ(env.init_pack(pack, "en"), c.code);
    EXPECT_FALSE(pack.thread_running());
    EXPECT_EQ(env.live(), 0);  // nothing created after the missing file
  }
}

TEST(ResPack, RelativeFileIsNeverTakenFromTheWorkingFolder) {
  pack_env env(
      "[resource]\ndefault_pack = en\npath = data\n[resource\\en]\nname = en\npath = en\n"
      "[resource\\en\\w]\nfile = words.txt\n");
  std::filesystem::create_directories(env.home.path("data/en"));
  env.home.add_file("cwd/words.txt", words_file("alpha\n"));
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(::chdir(env.home.path("cwd").c_str()), 0);
  sr_res_pack pack(&env.mngr);
  const int rc = env.init_pack(pack, "en");
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_EQ(rc, 769);
}

TEST(ResPack, EntriesPreloadNamesAndLookups) {
  pack_env env(
      "[resource]\ndefault_pack = en\npath = data\n"
      "[resource\\en]\nname = en\npath = en\n"
      "[resource\\en\\plain]\nfile = plain.txt\n"
      "[resource\\en\\later]\nfile = later.txt\npreload = 2\n"
      "[resource\\en\\dropped]\nfile = plain.txt\npreload = 3\n"
      "[resource\\en\\group]\nPath = sub\n[resource\\en\\group\\renamed]\nfile = named.txt\nname = my_words\n");
  env.home.add_file("data/en/plain.txt", words_file("alpha\n"));
  env.home.add_file("data/en/later.txt",
                    "Norvane Resource File\n[HEAD]\nname = later_words\nres_type = 901\n\n[DATA]\nbeta\n");
  env.home.add_file("data/en/sub/named.txt", words_file("gamma\n"));
  sr_res_pack pack(&env.mngr);
  ASSERT_EQ(env.init_pack(pack, "en"), 0);

  EXPECT_EQ(pack.resource_count(), 3);  // preload 3 dropped
  EXPECT_EQ(env.live(), 3);
  sres::SRes_Resource* plain = pack.find_resource("FAKE_WORDS", nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(pack.find_resource_by_id("fake_words", 17), plain);
  EXPECT_EQ(plain->package(), &pack);  // its owner makes and takes back working copies
  // Preload 2: created (by id, its head name is unknown to the loader) but not loaded, still found.
  sres::SRes_Resource* later = pack.get_resource(2);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->path(), std::string());
  // The configured name replaces the head's name; the group folder completes the file path.
  sres::SRes_Resource* renamed = pack.find_resource("my_words", nullptr);
  ASSERT_NE(renamed, nullptr);
  EXPECT_NE(std::string(renamed->path()).find("sub"), std::string::npos);

  // Walking by position ends with 0; positions outside give null.
  int pos = pack.first_resource();
  int seen = 0;
  while (pos != 0 && pack.next_resource(&pos)) ++seen;
  EXPECT_EQ(seen, 3);
  pos = 0;
  EXPECT_EQ(pack.next_resource(&pos), nullptr);
  pos = 4;
  EXPECT_EQ(pack.next_resource(&pos), nullptr);

  // Removing by pointer and by position gives the object back to its loader.
  int start = 1;
  EXPECT_EQ(pack.remove_resource_ptr(&start, renamed), 0);
  EXPECT_FALSE(pack.check_resource_ptr(renamed));
  EXPECT_EQ(pack.remove_resource(9), 1294);
  EXPECT_EQ(pack.remove_resource(1), 0);
  EXPECT_EQ(env.live(), 1);

  // Added resources are created, not loaded.
  sres::SRes_Resource* added = nullptr;
  EXPECT_EQ(pack.add_resource(&added, "fake_words", 0, nullptr, 0), 0);
  EXPECT_TRUE(pack.check_resource_ptr(added));
  EXPECT_EQ(added->package(), static_cast<sres::SRes_Pack*>(&pack));  // it knows its package
  EXPECT_EQ(pack.add_resource(&added, "nobody_knows", 0, nullptr, 0), 1298);
  pack.uninitialize();
  EXPECT_EQ(env.live(), 0);
}

TEST(ResPackMngr, MasterFirstCurrentAndSelection) {
  pack_env env(
      "[resource]\npath = data\n[resource\\en]\nname = en\npath = en\n[resource\\zh-cn]\nname = zh-cn\npath = zh\n");
  std::filesystem::create_directories(env.home.path("data/en"));
  std::filesystem::create_directories(env.home.path("data/zh"));
  ASSERT_EQ(env.mngr.initialize(nullptr, 0, nullptr), 0);
  ASSERT_EQ(env.mngr.package_count(), 2);
  EXPECT_STREQ(env.mngr.master_package()->name(), "zh-cn");
  EXPECT_EQ(env.mngr.current_package(), nullptr);  // "custom" names no package
  EXPECT_EQ(env.mngr.select_package("fr"), 1294);
  EXPECT_EQ(env.mngr.current_package(), nullptr);
  EXPECT_EQ(env.mngr.select_package("EN"), 0);
  EXPECT_STREQ(env.mngr.current_package()->name(), "en");
  EXPECT_TRUE(env.mngr.current_package()->is_active());
  EXPECT_EQ(env.mngr.select_package(nullptr), 0);
  EXPECT_STREQ(env.mngr.current_package()->name(), "zh-cn");
  int pos = 1, seen = 0;
  while (pos != 0 && env.mngr.next_package(&pos)) ++seen;
  EXPECT_EQ(seen, 2);

  // A second initialisation after uninitialising finds the same folders again.
  env.mngr.uninitialize();
  EXPECT_EQ(env.mngr.package_count(), 0);
  ASSERT_EQ(env.mngr.initialize(nullptr, 0, nullptr), 0);
  EXPECT_EQ(env.mngr.package_count(), 2);
}

TEST(ResPackMngr, FailingPackageRollsBackInModeZeroOnly) {
  const char* text =
      "[resource]\ndefault_pack = zh-cn\npath = data\n"
      "[resource\\zh-cn]\nname = zh-cn\npath = zh\n[resource\\zh-cn\\w]\nfile = words.txt\n"
      "[resource\\en]\nname = en\npath = nowhere\n";
  {
    pack_env env(text);
    env.home.add_file("data/zh/words.txt", words_file("alpha\n"));
    EXPECT_EQ(env.mngr.initialize(nullptr, 0, nullptr), 1282);
    EXPECT_EQ(env.mngr.package_count(), 0);
    EXPECT_EQ(env.live(), 0);
  }
  {
    pack_env env(text);
    env.home.add_file("data/zh/words.txt", words_file("alpha\n"));
    EXPECT_EQ(env.mngr.initialize(nullptr, 1, nullptr), 1282);
    EXPECT_EQ(env.mngr.package_count(), 2);
  }
}

TEST(ResPackMngr, MissingMasterAndGenericModeThree) {
  {
    pack_env env("[resource]\ndefault_pack = fr\npath = data\n[resource\\en]\nname = en\npath = en\n");
    EXPECT_EQ(env.mngr.initialize(nullptr, 0, nullptr), -1);
    EXPECT_EQ(env.mngr.package_count(), 0);
  }
  pack_env env(
      "[resource]\ndefault_pack = en\npath = data\n[resource\\en]\nname = en\npath = en\n"
      "[resource\\en\\w]\nfile = words.txt\n");
  env.home.add_file("data/en/words.txt", words_file("alpha\n"));
  ASSERT_EQ(env.mngr.initialize(nullptr, 3, nullptr), 0);
  EXPECT_EQ(env.live(), 0);  // generic objects, no loader asked
  ASSERT_NE(env.mngr.master_package()->get_resource(1), nullptr);
  sres::SRes_Pack* first = env.mngr.master_package();
  EXPECT_EQ(env.mngr.initialize(nullptr, 3, nullptr), 0);
  EXPECT_EQ(env.mngr.master_package(), first);
  EXPECT_EQ(env.mngr.package_count(), 1);
}

TEST(ResPackReload, ChangedFileIsSwappedAndOldObjectRetiredUntilReleased) {
  pack_env env(
      "[resource]\ndefault_pack = en\npath = data\n[resource\\en]\nname = en\npath = en\nrcreload = true\n"
      "[resource\\en\\w]\nfile = words.txt\n");
  env.home.add_file("data/en/words.txt", words_file("alpha\n"));
  ASSERT_EQ(env.mngr.initialize(nullptr, 0, nullptr), 0);
  auto* pack = static_cast<sr_res_pack*>(env.mngr.master_package());
  ASSERT_TRUE(pack->thread_running());
  sres::SRes_Resource* old = pack->find_resource("fake_words", nullptr);
  ASSERT_NE(old, nullptr);

  // The first passes reload nothing: the recorded time is the completed path's.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(pack->find_resource("fake_words", nullptr), old);
  EXPECT_EQ(counts_of(env.loader).made, 1);

  old->add_ref();  // a reader holds the old object
  env.home.add_file("data/en/words.txt", words_file("beta\n"));
  ASSERT_TRUE(wait_until([&] { return pack->find_resource("fake_words", nullptr) != old; }, 30000));
  EXPECT_EQ(pack->retired_count(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(pack->retired_count(), 1u);
  EXPECT_STREQ(old->name(), "fake_words");  // still usable
  pack->release_resource(old);
  ASSERT_TRUE(wait_until([&] { return pack->retired_count() == 0; }, 30000));
  EXPECT_EQ(env.live(), 1);

  // A broken new file keeps the current object.
  sres::SRes_Resource* current = pack->find_resource("fake_words", nullptr);
  env.home.add_file("data/en/words.txt", words_file("BROKEN\n"));
  ASSERT_TRUE(wait_until([&] { return counts_of(env.loader).made >= 3; }, 30000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pack->find_resource("fake_words", nullptr), current);
  EXPECT_EQ(env.live(), 1);

  env.mngr.uninitialize();
  EXPECT_FALSE(pack == nullptr);
  EXPECT_EQ(env.live(), 0);
}

TEST(ResPackReload, NoThreadWithoutTheFlagOrOutsideModeZero) {
  for (int mode : {0, 1}) {
    pack_env env(std::string("[resource]\ndefault_pack = en\npath = data\n[resource\\en]\nname = en\npath = en\n") +
                 (mode == 0 ? "rcreload = no\n" : "rcreload = 1\n") + "[resource\\en\\w]\nfile = words.txt\n");
    env.home.add_file("data/en/words.txt", words_file("alpha\n"));
    ASSERT_EQ(env.mngr.initialize(nullptr, mode, nullptr), 0);
    EXPECT_FALSE(static_cast<sr_res_pack*>(env.mngr.master_package())->thread_running());
  }
}

TEST(ResPack, NamedInterfacesAreMadeAtLoadAndGivenBack) {
  pack_env env(
      "[resource]\ndefault_pack = en\npath = data\n"
      "[resource\\en]\nname = en\npath = en\ninterfaces = \"other_if\"; fake_if,\n");
  std::filesystem::create_directories(env.home.path("data/en"));
  sr_res_pack pack(&env.mngr);
  ASSERT_EQ(env.init_pack(pack, "en"), 0);  // the last creation's result
  void* intf = nullptr;
  EXPECT_EQ(pack.find_interface_by_name("FAKE_IF", &intf), 0);
  EXPECT_NE(intf, nullptr);
  EXPECT_EQ(pack.find_interface_by_name("other_if", &intf), 0);
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(pack.find_interface_by_name("none", &intf), -1);
  EXPECT_EQ(counts_of(env.loader).live_if, 1);
  pack.uninitialize();
  EXPECT_EQ(counts_of(env.loader).live_if, 0);
}

TEST(ResPackCfg, ReloadFlagTruthValues) {
  struct {
    const char* value;
    bool reload;
  } cases[] = {{"TRUE", true}, {"false", false}, {"no", false}, {"1", true}, {"0", false}, {"0x10", true}, {"abc", false}};
  for (const auto& c : cases) {
    unit_tree tree(std::string("[p]\nname = p\nrcreload = ") + c.value + "\n");
    res_pack_cfg cfg;
    ASSERT_EQ(cfg.open(tree.unit("pexares\\p")), 0);
    EXPECT_EQ(cfg.reload(), c.reload) << c.value;
  }
  res_pack_cfg none;
  EXPECT_EQ(none.open(nullptr), -1);
}

// The manager's unit: the master package (its default "zh-cn" when the unit lacks it or leaves it
// empty; then no package is in use until one is selected), the packages' folder "resource" by
// default and "data" when written empty; a master the unit does not hold refuses the unit.
TEST(ResPackCfg, TheManagersUnitNamesItsMasterAndFolder) {
  struct row {
    const char* text;
    int rc;
    const char* master;
    const char* current;
    const char* res_path;
  } rows[] = {
      {"[resource]\n[resource\\zh-cn]\nname = zh-cn\n", 0, "zh-cn", "custom", "resource"},
      {"[resource]\ndefault_pack = en\npath = packs\n[resource\\en]\nname = en\n", 0, "en", "en", "packs"},
      {"[resource]\ndefault_pack = en\npath =\n[resource\\en]\nname = en\n", 0, "en", "en", "data"},
      {"[resource]\ndefault_pack =\n[resource\\zh-cn]\nname = zh-cn\n", 0, "zh-cn", "custom", "resource"},
      {"[resource]\ndefault_pack = en\n[resource\\zh-cn]\nname = zh-cn\n", -1, "", "", ""},
      {"[resource]\n[resource\\en]\nname = en\n", -1, "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    unit_tree tree(r.text);
    sr_pack_mngr_cfg cfg;
    ASSERT_EQ(cfg.open(tree.unit(), 0), r.rc);
    if (r.rc != 0) continue;
    EXPECT_STREQ(cfg.master(), r.master);
    EXPECT_STREQ(cfg.current(), r.current);
    EXPECT_STREQ(cfg.res_path(), r.res_path);
  }
}
