// Discovery, binding and the create and destroy paths of the loader functions, over fake loader
// libraries copied into a private bin folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/framework/path.h"
#include "engine/res/res_object.h"
#include "engine/resmanage/res_mgmt.h"
#include "tests/engine/resmanage/testutil/resmanage_fixture.h"
#include "platform/win/module.h"

using namespace resmgr_test;

namespace {

struct mgmt_session {
  sr_res_mgmt& m = sr_res_mgmt::instance();
  mgmt_session(const temp_home& home, const std::string& names) {
    m.set_res_dll_names(names);
    rc = m.open(home.bin());
  }
  ~mgmt_session() { m.close(); }
  std::vector<std::string> loaded() const {
    std::vector<std::string> out;
    for (const auto& p : m.library_paths()) out.push_back(win::FileNameToDll(scom::path_file_name(p)));
    return out;
  }
  int rc = 0;
};

}  // namespace

TEST(ResLibWildcard, FirstOccurrenceOnlyAndWholeName) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"lib*.so", "libsmallres.so", true},   {"lib*.so", "libx.so.so", false},   {"lib*.so", "libX.SO", false},
      {"lib*.so", "smallres.so", false},     {"lib?.so", "liba.so", true},       {"lib?.so", "lib.so", false},
      {"*", "anything", true},               {"a*", "a", true},                   {"abc", "abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ResLibDiscovery, WhichLibrariesAreLoadedAndBound) {
  struct lib {
    const char* kind;
    const char* name;
  };
  struct {
    const char* what;
    std::vector<lib> libs;
    const char* names;
    std::vector<std::string> loaded;
    std::size_t creators;
  } cases[] = {
      {"debug build after its release build is dropped", {{"plain", "x"}, {"plain", "xd"}}, "zz", {"x.dll"}, 0},
      {"debug build alone is loaded", {{"plain", "xd"}}, "zz", {"xd.dll"}, 0},
      {"skip list by prefix, any case",
       {{"plain", "Pexapi"}, {"plain", "PEXAPIS"}, {"plain", "resources"}, {"plain", "myPexapi"}},
       "zz",
       {"myPexapi.dll"},
       0},
      {"fragments bind their libraries, others load unbound",
       {{"full", "smallfake"}, {"full", "decdictfake"}, {"full", "otherfake"}},
       "smallfake, decdictfake",
       {"decdictfake.dll", "otherfake.dll", "smallfake.dll"},
       2},
      {"trailing comma adds nothing",
       {{"full", "smallfake"}, {"full", "decdictfake"}, {"full", "otherfake"}},
       "smallfake,decdictfake,",
       {"decdictfake.dll", "otherfake.dll", "smallfake.dll"},
       2},
      {"matching library with only the destroyer is unloaded", {{"destroyonly", "onlyfake"}}, "onlyfake", {}, 0},
      {"no names loads nothing", {{"full", "smallfake"}}, "", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_home home;
    std::vector<std::string> paths;
    for (const auto& l : c.libs) paths.push_back(home.add_fake(l.kind, l.name));
    {
      mgmt_session s(home, c.names);
      EXPECT_EQ(s.rc, 0);
      EXPECT_EQ(s.loaded(), c.loaded);
      EXPECT_EQ(s.m.functions(sr_res_mgmt::fn_create_from_name).size(), c.creators);
      EXPECT_EQ(s.m.functions(sr_res_mgmt::fn_destroy_resource).size(), c.creators);
      for (const auto& p : paths) {
        const std::string sys = win::FileNameToDll(scom::path_file_name(p));
        const bool expect = std::find(c.loaded.begin(), c.loaded.end(), sys) != c.loaded.end();
        EXPECT_EQ(is_loaded(p), expect) << sys;
      }
    }
    for (const auto& p : paths) EXPECT_FALSE(is_loaded(p)) << "still loaded after close: " << p;
  }
}

TEST(ResLibDiscovery, NamesWithOtherExtensionsAreNotScanned) {
  temp_home home;
  home.add_fake("plain", "okfake");
  const std::string upper = home.bin() + "/libUPPER.SO";
  std::filesystem::copy_file(home.bin() + "/libokfake.so", upper);
  std::filesystem::copy_file(home.bin() + "/libokfake.so", home.bin() + "/libtwice.so.so");
  mgmt_session s(home, "zz");
  EXPECT_EQ(s.loaded(), std::vector<std::string>{"okfake.dll"});
}

TEST(ResLoaderCalls, FirstBoundLoaderWinsAndGetsItBack) {
  temp_home home;
  const std::string a = home.add_fake("full", "afake");
  const std::string b = home.add_fake("full", "bfake");
  mgmt_session s(home, "fake");
  ASSERT_EQ(s.m.functions(sr_res_mgmt::fn_create_from_name).size(), 2u);

  sres::SRes_Resource* res = nullptr;
  ASSERT_EQ(s.m.create_resource(&res, "fake_words", 0, nullptr, nullptr, 0), 0);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(counts_of(a).live_res, 1);
  EXPECT_EQ(counts_of(b).live_res, 0);
  s.m.destroy_resource(res, 0);
  EXPECT_EQ(counts_of(a).live_res, 0);

  // By id when the name is unknown.
  ASSERT_EQ(s.m.create_resource(&res, "unknown", 901, nullptr, nullptr, 0), 0);
  EXPECT_EQ(counts_of(a).live_res, 1);
  s.m.destroy_resource(res, 0);

  // Nothing known: 1298 and a cleared slot.
  res = reinterpret_cast<sres::SRes_Resource*>(0x1);
  EXPECT_EQ(s.m.create_resource(&res, nullptr, 0, nullptr, nullptr, 0), 1298);
  EXPECT_EQ(res, nullptr);
  EXPECT_EQ(s.m.create_resource(&res, "unknown", 7, "/nowhere", nullptr, 0), 1298);
}

TEST(ResLoaderCalls, InterfacesFromTwoLoadersAreMergedAndReleasedWhole) {
  temp_home home;
  const std::string a = home.add_fake("full", "afake");
  const std::string b = home.add_fake("full", "bfake");
  mgmt_session s(home, "afake,bfake");

  void* intf = nullptr;
  ASSERT_EQ(s.m.create_interface(nullptr, "fake_if", &intf, 0), 0);
  ASSERT_NE(intf, nullptr);
  // Both parts plus the merged object, which the first merger made.
  EXPECT_EQ(counts_of(a).live_if, 2);
  EXPECT_EQ(counts_of(b).live_if, 1);
  EXPECT_EQ(s.m.destroy_interface("fake_if", intf), 0);
  EXPECT_EQ(counts_of(a).live_if, 0);
  EXPECT_EQ(counts_of(b).live_if, 0);
  // A second release of the same merged pointer reaches no part again.
  s.m.destroy_interface("fake_if", intf);

  void* none = nullptr;
  EXPECT_EQ(s.m.create_interface(nullptr, "other_if", &none, 0), 3);
  EXPECT_EQ(none, nullptr);
}

TEST(ResLoaderCalls, OneInterfaceIsHandedOutUnmerged) {
  temp_home home;
  const std::string a = home.add_fake("full", "afake");
  mgmt_session s(home, "afake");
  void* intf = nullptr;
  ASSERT_EQ(s.m.create_interface(nullptr, "fake_if", &intf, 0), 0);
  EXPECT_EQ(counts_of(a).live_if, 1);
  EXPECT_EQ(s.m.destroy_interface("fake_if", intf), 0);
  EXPECT_EQ(counts_of(a).live_if, 0);
}

TEST(ResLoaderCalls, AddEntryTakesOnlyKnownNamesAndFunctions) {
  sr_res_mgmt& m = sr_res_mgmt::instance();
  auto fn = reinterpret_cast<void*>(+[](const char*, sres::SRes_Resource**, void*, int) { return -1; });
  EXPECT_EQ(m.add_entry("sres_create_from_name", fn), 0);
  EXPECT_EQ(m.add_entry("SRES_CREATE_FROM_NAME", fn), -1);
  EXPECT_EQ(m.add_entry("sres_create_from_name", nullptr), -1);
  EXPECT_EQ(m.functions(sr_res_mgmt::fn_create_from_name).size(), 1u);
  m.close();
  EXPECT_TRUE(m.functions(sr_res_mgmt::fn_create_from_name).empty());
}
