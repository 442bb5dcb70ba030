// The module ring: joining and the registry variable, lookups and holders, the foundry and the
// host's library records. Module libraries are loaded fresh per test so each starts with a new
// module object; tests that look at the registry variable use a namespace of their own.
#include "engine/framework/module.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/getters.h"
#include "tests/engine/framework/testplug/common.h"
#include "platform/win/module.h"

namespace {

using scom::i_shdll_mod;
using join_fn = i_shdll_mod* (*)(i_shdll_mod*, HMODULE, const char*);
using module_fn = i_shdll_mod* (*)();
using holder_fn = void* (*)();
using get_ctl_fn = test_ctl_i* (*)();

std::string plugin_path(const char* stem) {
  return std::string(VEK_TEST_BIN_DIR) + "/libtest_mod_" + stem + ".so";
}

// A module library loaded directly (not through the ring).
struct plugin {
  HMODULE h;
  explicit plugin(const char* stem) : h(LoadLibrary(plugin_path(stem).c_str())) {}
  ~plugin() {
    if (h) FreeLibrary(h);
  }
  template <class F>
  F fn(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(h, name));
  }
};

std::string hex(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
  return buf;
}

std::string var_value(const char* ns) {
  const char* v = getenv(scom::registry_var_name(ns).c_str());
  return v ? v : "<unset>";
}

using test_module = scom::shdll_mod<scom::module_of_unknown>;

// Number of modules met walking prev from start back to it.
int ring_size(i_shdll_mod* start) {
  int n = 1;
  for (i_shdll_mod* m = start->prev(); m != start && n < 10000; m = m->prev()) ++n;
  return n;
}

TEST(RegistryVariable, NameCarriesNamespaceAndPid) {
  EXPECT_EQ(scom::registry_var_name("sr"), "SHDLL_MOD_ENV_NAME.sr" + std::to_string(getpid()));
}

TEST(RegistryVariable, FirstModulePublishesAndUnpublishesOnUnload) {
  const char* ns = "tfirst";
  unsetenv(scom::registry_var_name(ns).c_str());
  {
    plugin a("alpha");
    ASSERT_TRUE(a.h);
    i_shdll_mod* m = a.fn<join_fn>("test_join")(nullptr, a.h, ns);
    ASSERT_TRUE(m);
    EXPECT_EQ(var_value(ns), hex(m));
    EXPECT_EQ(m->prev(), m);
    EXPECT_EQ(m->next(), m);
    EXPECT_STREQ(m->name(), "alpha");
    EXPECT_STREQ(m->ns_name(), ns);
    EXPECT_EQ(m->query_if(nullptr, false), static_cast<void*>(a.h));
  }
  // The library's unload destroys its module object, which takes its address back.
  EXPECT_EQ(var_value(ns), "0");
}

// Whatever the variable holds, only a checked, live module object becomes the host.
TEST(RegistryVariable, UntrustedValuesMakeTheModulePublishItself) {
  const char* ns = "tbad";
  auto block = std::make_unique<unsigned char[]>(64);
  std::memset(block.get(), 0xAB, 64);
  // A copy of a live module's first bytes: magic and version right, self pointer wrong.
  test_module live;
  auto copy = std::make_unique<unsigned char[]>(64);
  std::memcpy(copy.get(), static_cast<const void*>(static_cast<i_shdll_mod*>(&live)), 32);
  const std::string cases[] = {
      "0", "zz", "12zz", "0000000000001000", "0000000000001001", "FFFFFFFFFFFFFFF8",
      hex(block.get()), hex(copy.get()), "123456789ABCDEF01234",
  };
  for (const std::string& value : cases) {
    SCOPED_TRACE(value);
    setenv(scom::registry_var_name(ns).c_str(), value.c_str(), 1);
    plugin a("alpha");
    i_shdll_mod* m = a.fn<join_fn>("test_join")(nullptr, a.h, ns);
    ASSERT_TRUE(m);
    EXPECT_EQ(var_value(ns), hex(m));
    EXPECT_EQ(m->prev(), m);
  }
}

TEST(RegistryVariable, ModuleWithoutHostJoinsThePublishedRing) {
  const char* ns = "tlive";
  test_module host;
  host.init(nullptr, "host", ns, nullptr);
  setenv(scom::registry_var_name(ns).c_str(), hex(static_cast<i_shdll_mod*>(&host)).c_str(), 1);
  plugin a("alpha");
  i_shdll_mod* m = a.fn<join_fn>("test_join")(nullptr, a.h, ns);
  EXPECT_EQ(m->prev(), &host);
  EXPECT_EQ(host.next(), m);
  EXPECT_EQ(var_value(ns), hex(static_cast<i_shdll_mod*>(&host)));
  m->detach();
}

TEST(RegistryVariable, ModuleGivenAHostLinksAfterItAndLeavesTheVariable) {
  const char* ns = "thost";
  test_module host, other;
  host.init(nullptr, "host", ns, nullptr);
  other.init(nullptr, "other", ns, &host);
  setenv(scom::registry_var_name(ns).c_str(), hex(static_cast<i_shdll_mod*>(&other)).c_str(), 1);
  plugin a("alpha");
  i_shdll_mod* m = a.fn<join_fn>("test_join")(&host, a.h, ns);
  EXPECT_EQ(m->prev(), &host);
  EXPECT_EQ(host.next(), m);
  EXPECT_EQ(m->next(), &other);
  EXPECT_EQ(var_value(ns), hex(static_cast<i_shdll_mod*>(&other)));
  m->detach();
  EXPECT_EQ(host.next(), &other);
  EXPECT_EQ(other.prev(), &host);
}

TEST(RegistryVariable, UnpublishTouchesOnlyItsOwnAddress) {
  const char* ns = "tunpub";
  std::string var = scom::registry_var_name(ns);
  test_module m;
  m.init(nullptr, "m", ns, nullptr);
  setenv(var.c_str(), "ABC", 1);
  m.unpublish();
  EXPECT_EQ(var_value(ns), "ABC");
  setenv(var.c_str(), hex(static_cast<i_shdll_mod*>(&m)).c_str(), 1);
  m.unpublish();
  EXPECT_EQ(var_value(ns), "0");
}

TEST(ModuleObject, HandleAndDetach) {
  test_module host, m;
  host.init(nullptr, "host", "tobj", nullptr);
  int dummy;
  HMODULE h = reinterpret_cast<HMODULE>(&dummy);
  m.init(h, "m", "tobj", &host);
  EXPECT_EQ(m.query_if(nullptr, false), static_cast<void*>(h));
  EXPECT_FALSE(m.set_handle(reinterpret_cast<HMODULE>(&host)));
  EXPECT_EQ(m.query_if(nullptr, false), static_cast<void*>(h));
  EXPECT_TRUE(m.detach());
  EXPECT_EQ(m.query_if(nullptr, false), nullptr);
  EXPECT_FALSE(m.initialised());
  EXPECT_EQ(host.prev(), &host);
  EXPECT_EQ(host.next(), &host);
}

TEST(ModuleObject, ReinitMovesTheModuleToTheNewHost) {
  test_module a, b, m;
  a.init(nullptr, "a", "tre", nullptr);
  b.init(nullptr, "b", "tre", nullptr);
  m.init(nullptr, "m", "tre", &a);
  m.init(nullptr, nullptr, nullptr, &b);
  EXPECT_EQ(ring_size(&a), 1);
  EXPECT_EQ(ring_size(&b), 2);
  EXPECT_EQ(m.prev(), &b);
  EXPECT_STREQ(m.name(), "m");
}

TEST(ModuleObject, FirstRegistrationOfANameStays) {
  test_module m;
  int first, second;
  m.add_if("cfg_holder", &first, 1);
  m.add_if("cfg_holder", &second, 2);
  m.add_if(nullptr, &second, 1);
  m.add_if("null", nullptr, 1);
  EXPECT_EQ(m.query_if("cfg_holder", false), &first);
  EXPECT_EQ(m.query_if("null", false), nullptr);
  EXPECT_EQ(m.query_if("Cfg_Holder", false), nullptr);
}

// Ring lookups over modules made in this program.
class RingLookup : public ::testing::Test {
 protected:
  void SetUp() override { host_.init(nullptr, "host", "tlook", nullptr); }
  test_module* add(const char* name) {
    mods_.push_back(std::make_unique<test_module>());
    // Each joins right after the host; a walk along prev from the host meets them in join order.
    mods_.back()->init(nullptr, name, "tlook", &host_);
    return mods_.back().get();
  }
  test_module host_;
  std::vector<std::unique_ptr<test_module>> mods_;
};

TEST_F(RingLookup, RingOfOneAsksOnceAndFindsNothing) {
  void* holder = &host_;
  EXPECT_EQ(scom::acquire_if_by_name("nosuch", &holder, &host_, nullptr), nullptr);
  EXPECT_EQ(holder, &host_);  // untouched
  EXPECT_EQ(scom::acquire_if_by_name(nullptr, &holder, &host_, nullptr), nullptr);
}

TEST_F(RingLookup, WalkFindsTheFirstProviderAndRecordsTheHolder) {
  int svc1, svc2;
  test_module* a = add("a");
  test_module* b = add("b");
  a->add_if("svc", &svc1, 1);
  b->add_if("svc", &svc2, 1);
  void* holder = nullptr;
  EXPECT_EQ(scom::acquire_if_by_name("svc", &holder, &host_, nullptr), &svc1);
  EXPECT_EQ(holder, &svc1);
  EXPECT_EQ(a->holder_count(), 1u);
  EXPECT_EQ(b->holder_count(), 0u);
  // The provider leaving clears the holder; the next lookup finds the other provider.
  a->detach();
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(scom::acquire_if_by_name("svc", &holder, &host_, nullptr), &svc2);
  EXPECT_EQ(holder, &svc2);
  // The asking module leaving takes its holder records out of the provider.
  host_.detach();
  EXPECT_EQ(b->holder_count(), 0u);
  EXPECT_EQ(holder, &svc2);
}

TEST_F(RingLookup, ModuleNameLookupAsksOnlyThatModule) {
  int svc;
  add("provider")->add_if("svc", &svc, 1);
  add("x");
  EXPECT_EQ(scom::acquire_if_by_name("svc", nullptr, &host_, "x"), nullptr);
  EXPECT_EQ(scom::acquire_if_by_name("svc", nullptr, &host_, "provider"), &svc);
  EXPECT_EQ(scom::acquire_if_by_name("svc", nullptr, &host_, "nosuch"), nullptr);
  EXPECT_EQ(scom::acquire_if_by_name("svc", nullptr, &host_, "Provider"), nullptr);
  // The start module is checked first.
  int own;
  host_.add_if("own", &own, 1);
  EXPECT_EQ(scom::acquire_if_by_name("own", nullptr, &host_, "host"), &own);
}

TEST_F(RingLookup, WalksStopAfter256Steps) {
  for (int i = 1; i <= 300; ++i) add(("m" + std::to_string(i)).c_str());
  // Walking prev from the host: mods_[0] is 1 step back, mods_[299] 300 steps back.
  auto steps_back = [&](int k) { return mods_[k - 1].get(); };
  int near, far;
  steps_back(280)->add_if("far", &far, 1);
  steps_back(200)->add_if("near", &near, 1);
  std::string far_name = steps_back(280)->name();
  EXPECT_EQ(scom::acquire_if_by_name("far", nullptr, &host_, nullptr), nullptr);
  EXPECT_EQ(scom::acquire_if_by_name("far", nullptr, &host_, far_name.c_str()), nullptr);
  EXPECT_EQ(scom::acquire_if_by_name("near", nullptr, &host_, nullptr), &near);
  EXPECT_EQ(scom::acquire_if_by_name("near", nullptr, &host_, steps_back(200)->name()), &near);
}

TEST_F(RingLookup, FindByHandle) {
  int x, y;
  test_module* a = add("a");
  a->set_handle(reinterpret_cast<HMODULE>(&x));
  EXPECT_EQ(scom::find_module_by_handle(&host_, reinterpret_cast<HMODULE>(&x)), a);
  EXPECT_EQ(scom::find_module_by_handle(&host_, reinterpret_cast<HMODULE>(&y)), nullptr);
  EXPECT_EQ(scom::find_module_by_handle(&host_, nullptr), nullptr);
}

TEST(Foundry, CreateAndSupports) {
  struct impl final : test_ctl_i {
    int id() override { return 7; }
  };
  scom::if_foundry_impl<scom::if_singleton<test_ctl_i, impl>> f;
  void* out = nullptr;
  EXPECT_EQ(f.create("pexactlr", &out), 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(static_cast<test_ctl_i*>(out)->id(), 7);
  void* again = nullptr;
  EXPECT_EQ(f.create("pexactlr", &again), 0);
  EXPECT_EQ(again, out);
  EXPECT_EQ(f.create("pexactl", &again), -1);
  EXPECT_EQ(f.create(nullptr, &again), -1);
  EXPECT_EQ(f.supports("pexactlr"), 0);
  EXPECT_EQ(f.supports("pexactlrx"), -1);
  EXPECT_EQ(f.supports(nullptr), -1);
}

// ---- libraries joining through shdll_get_mod -----------------------------------------------------

TEST(ShdllGetMod, TwiceLinksOnce) {
  scom::shdll_mod_base* host = scom::main_module();
  int before = ring_size(host);
  plugin a("alpha");
  auto get = a.fn<scom::shdll_get_mod_fn>("shdll_get_mod");
  ASSERT_TRUE(get);
  i_shdll_mod* m1 = get(host, a.h);
  EXPECT_EQ(ring_size(host), before + 1);
  EXPECT_EQ(m1->prev(), host);
  EXPECT_STREQ(m1->ns_name(), "sr");
  i_shdll_mod* m2 = get(host, a.h);
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(ring_size(host), before + 1);
  // The foundry and the controller are published in the module.
  auto* f = static_cast<scom::if_foundry*>(m1->query_if("shmod_if_foundry", false));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->supports("pexactlr"), 0);
  void* ctl = nullptr;
  EXPECT_EQ(f->create("pexactlr", &ctl), 0);
  EXPECT_EQ(m1->query_if("pexactlr", false), ctl);
  EXPECT_EQ(a.fn<holder_fn>("test_ctl_holder")(), ctl);
  // As an export, the name finds the library's function first.
  EXPECT_EQ(m1->query_if("shdll_get_mod", true), reinterpret_cast<void*>(get));
  EXPECT_EQ(m1->query_if("shdll_get_mod", false), nullptr);
  m1->detach();
  EXPECT_EQ(ring_size(host), before);
}

TEST(ShdllGetMod, HoldersOfALeavingProviderReadNullAndAcquireAgain) {
  sp::lib_loader ra, rb;
  ASSERT_TRUE(load_module_dll(&ra, plugin_path("alpha").c_str()));
  ASSERT_TRUE(load_module_dll(&rb, plugin_path("beta").c_str()));
  auto beta_get = reinterpret_cast<get_ctl_fn>(rb.get_proc("test_get_ctl"));
  auto beta_holder = reinterpret_cast<holder_fn>(rb.get_proc("test_ctl_holder"));
  ASSERT_TRUE(beta_get && beta_holder);
  test_ctl_i* ctl = beta_get();
  ASSERT_TRUE(ctl);
  EXPECT_EQ(ctl->id(), 1);
  EXPECT_EQ(beta_holder(), static_cast<void*>(ctl));

  ASSERT_TRUE(ra.unload());
  EXPECT_EQ(beta_holder(), nullptr);
  EXPECT_EQ(beta_get(), nullptr);  // nobody offers it now

  ASSERT_TRUE(load_module_dll(&ra, plugin_path("alpha").c_str()));
  test_ctl_i* again = beta_get();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id(), 1);
  // The user leaving first takes its holder records out of the provider, which then clears
  // nothing in the unloaded library.
  ASSERT_TRUE(rb.unload());
  ASSERT_TRUE(ra.unload());
}

// ---- the host's library records ---------------------------------------------------------------

TEST(LoadModuleDll, LibraryWithEntryJoinsAfterTheHost) {
  scom::shdll_mod_base* host = scom::main_module();
  sp::lib_loader rec;
  ASSERT_TRUE(load_module_dll(&rec, plugin_path("alpha").c_str()));
  EXPECT_EQ(rec.state(), sp::lib_loader::joined);
  i_shdll_mod* m = scom::find_module_by_handle(host, rec.handle());
  ASSERT_TRUE(m);
  EXPECT_STREQ(m->name(), "alpha");
  EXPECT_EQ(m->prev(), host);
  EXPECT_EQ(m->query_if(nullptr, false), static_cast<void*>(rec.handle()));

  // A second record of the same library finds it in the ring and registers nothing.
  int before = ring_size(host);
  sp::lib_loader again;
  ASSERT_TRUE(load_module_dll(&again, plugin_path("alpha").c_str()));
  EXPECT_EQ(again.state(), sp::lib_loader::loaded);
  EXPECT_EQ(ring_size(host), before);
  EXPECT_TRUE(again.unload());
  EXPECT_EQ(again.state(), sp::lib_loader::empty);

  HMODULE h = rec.handle();
  EXPECT_TRUE(rec.unload());
  EXPECT_EQ(rec.state(), sp::lib_loader::empty);
  EXPECT_EQ(rec.handle(), nullptr);
  EXPECT_EQ(scom::find_module_by_handle(host, h), nullptr);
  EXPECT_EQ(ring_size(host), before - 1);
}

TEST(LoadModuleDll, LibraryNamedLikeARingModuleGivesItTheHandle) {
  scom::shdll_mod_base* host = scom::main_module();
  // Copies of the plain library under other file names.
  char tmpl[] = "/tmp/vek-modnames-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  struct Case {
    const char* module_name;
    const char* file;  // copy of the plain library; null: the library itself
    bool takes_handle;
  } cases[] = {
      {"test_mod_plain", nullptr, true},          // libtest_mod_plain.so -> test_mod_plain.dll
      {"test_mod_pla", nullptr, false},           // a prefix only
      {"Test_Mod_Plain", nullptr, false},         // names compare exactly
      {"named", "libnamedd.so", true},            // a debug build: the name and a "d"
      {"named", "namedd.so", true},
      {"named", "namedd", true},
      {"named", "libnamed.so", true},             // libnamed.so -> named.dll
      {"named", "nameddd.so", false},
      {"named", "namedx.so", false},
      {"named", "named.so.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module_name) + " " + (c.file ? c.file : ""));
    std::string path = plugin_path("plain");
    if (c.file) {
      path = dir + "/" + c.file;
      std::ifstream in(plugin_path("plain"), std::ios::binary);
      std::ofstream(path, std::ios::binary) << in.rdbuf();
    }
    test_module named;
    named.init(nullptr, c.module_name, "sr", host);
    sp::lib_loader rec;
    ASSERT_TRUE(load_module_dll(&rec, path.c_str())) << rec.last_error();
    EXPECT_EQ(rec.state(), c.takes_handle ? sp::lib_loader::joined : sp::lib_loader::wrapped);
    EXPECT_EQ(named.query_if(nullptr, false) == static_cast<void*>(rec.handle()), c.takes_handle);
    EXPECT_TRUE(unload_module_dll(&rec));
    named.detach();
    if (c.file) std::remove(path.c_str());
  }
  ::rmdir(dir.c_str());
}

TEST(LoadModuleDll, PlainLibraryBecomesAWrapperThatUnloadDeletes) {
  scom::shdll_mod_base* host = scom::main_module();
  int before = ring_size(host);
  sp::lib_loader rec;
  std::string path = plugin_path("plain");
  ASSERT_TRUE(load_module_dll(&rec, path.c_str()));
  EXPECT_EQ(rec.state(), sp::lib_loader::wrapped);
  i_shdll_mod* w = scom::find_module_by_handle(host, rec.handle());
  ASSERT_TRUE(w);
  EXPECT_STREQ(w->name(), path.c_str());
  EXPECT_STREQ(w->ns_name(), "sr");
  EXPECT_EQ(w->prev(), host);
  EXPECT_TRUE(host->find_wrapper(w));
  auto answer = reinterpret_cast<int (*)()>(w->query_if("plain_answer", true));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(reinterpret_cast<int (*)()>(rec.get_proc("plain_answer")), answer);

  // Loading it again finds the wrapper by its handle and registers nothing.
  sp::lib_loader again;
  ASSERT_TRUE(load_module_dll(&again, path.c_str()));
  EXPECT_EQ(again.state(), sp::lib_loader::loaded);
  EXPECT_EQ(scom::find_module_by_handle(host, again.handle()), w);
  EXPECT_EQ(ring_size(host), before + 1);
  EXPECT_EQ(reinterpret_cast<int (*)()>(get_proc(&again, "plain_answer")), answer);
  EXPECT_TRUE(unload_module_dll(&again));

  HMODULE h = rec.handle();
  EXPECT_TRUE(rec.unload());
  EXPECT_EQ(scom::find_module_by_handle(host, h), nullptr);
  EXPECT_EQ(ring_size(host), before);
  EXPECT_FALSE(unload_module_dll(nullptr));
  EXPECT_EQ(get_proc(&rec, "plain_answer"), nullptr);  // nothing loaded
}

TEST(LoadModuleDll, MissingFileKeepsTheErrorText) {
  sp::lib_loader rec;
  EXPECT_FALSE(load_module_dll(&rec, (std::string(VEK_TEST_BIN_DIR) + "/libnosuch.so").c_str()));
  EXPECT_EQ(rec.state(), sp::lib_loader::empty);
  EXPECT_EQ(rec.last_error(), "scom: Load module failed, err = " + std::to_string(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(load_module_dll(&rec, nullptr));
  EXPECT_FALSE(load_module_dll(nullptr, plugin_path("plain").c_str()));
}

TEST(LoadModuleDll, MissingExportKeepsTheErrorText) {
  sp::lib_loader rec;
  EXPECT_EQ(rec.get_proc("anything"), nullptr);  // no handle: nothing asked
  ASSERT_TRUE(load_module_dll(&rec, plugin_path("plain").c_str()));
  EXPECT_EQ(rec.get_proc("nosuch"), nullptr);
  EXPECT_EQ(rec.last_error(), "scom: Load module failed, err = " + std::to_string(ERROR_PROC_NOT_FOUND));
}

TEST(Getters, FillFromTheRingAndRetryWhileEmpty) {
  scom::shdll_mod_base* host = scom::main_module();
  ASSERT_EQ(scom::this_module(), host);
  struct Case {
    void** (*get)();
    const char* name;
  } cases[] = {
      {pexa::get_res_pack_mngr, "SRes_Pack_Mngr"},
      {pexa::get_cfg_holder, "cfg_holder"},
      {pexa::get_srconf, "srconf"},
      {pexa::get_cfg_mngr, "orvo_cfg_mngr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(*c.get(), nullptr);
    int service;
    test_module provider;
    provider.init(nullptr, "provider", "sr", host);
    provider.add_if(c.name, &service, 1);
    void** holder = c.get();
    EXPECT_EQ(*holder, &service);
    EXPECT_EQ(c.get(), holder);
    provider.detach();
    EXPECT_EQ(*holder, nullptr);
    EXPECT_EQ(*c.get(), nullptr);
  }
}

TEST(ErrorText, CodeWithoutSystemText) {
  EXPECT_EQ(scom::error_text(12345), "scom: Load module failed, err = 12345");
}

}  // namespace
