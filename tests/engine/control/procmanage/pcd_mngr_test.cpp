// The procedure manager over a scripted procedure maker and a parameter store of this program's
// ring: initialisation, the capacity, procedures whose modules failed, destruction and fini.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/procmanage/pcd_mngr.h"
#include "tests/engine/data/datatrees/testutil/category_store.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/getters.h"
#include "engine/framework/module.h"

namespace {

// A procedure that records its configuration and answers load_modules as told.
struct test_procedure final : pcd::procedure_i {
  int load_code = 0;
  int unloads = 0;
  cfgunit* unit = nullptr;
  int open() override { return 0; }
  int close() override { return 0; }
  int reset() override { return 0; }
  int load_modules(const pcd_set*) override { return load_code; }
  int module_count() override { return 0; }
  int unload_modules() override {
    ++unloads;
    return 0;
  }
  void set_config(cfgunit* u) override { unit = u; }
  void set_data(void*) override {}
  int process(int, int) override { return 0; }
  void set_finished(bool) override {}
  bool is_finished() override { return true; }
  void set_callback(pcd::step_callback) override {}
  void set_callback_context(void*) override {}
  int reserved_14(int, int, int) override { return 0; }
};

// The maker: capacity and calls on record, procedures by handle.
struct test_maker final : pcd::pcd_maker_i {
  int init_code = 0, create_code = 0, load_code = 0;
  std::uint32_t capacity = 0;
  int inits = 0, finis = 0;
  std::vector<std::uint32_t> destroyed;
  std::map<std::uint32_t, std::unique_ptr<test_procedure>> made;
  std::uint32_t next = 0x100001;

  int init(std::uint32_t max) override {
    ++inits;
    capacity = max;
    return init_code;
  }
  int fini() override {
    ++finis;
    return 0;
  }
  int create(std::uint32_t* out, void*) override {
    if (create_code) return create_code;
    auto p = std::make_unique<test_procedure>();
    p->load_code = load_code;
    *out = next;
    made[next++] = std::move(p);
    return 0;
  }
  int destroy(std::uint32_t h, void*) override {
    destroyed.push_back(h);
    return made.erase(h) ? 0 : 259;
  }
  pcd::procedure_i* get(std::uint32_t h) override {
    auto it = made.find(h);
    return it == made.end() ? nullptr : it->second.get();
  }
};

// The step-procedure library inside this program, serving the maker.
struct maker_module final : pcd::pcd_foundry_i {
  test_maker maker;
  int releases = 0;
  scom::shdll_mod<scom::module_of_unknown> module;
  maker_module() {
    module.init(nullptr, "stepper_eval_maker", "sr", scom::main_module());
    module.add_if(scom::k_foundry_name, static_cast<pcd::pcd_foundry_i*>(this), 1);
  }
  ~maker_module() { module.detach(); }
  int create(const char* name, void** out) override {
    if (!name || std::strcmp(name, "pcd_maker") != 0) return -1;
    *out = static_cast<pcd::pcd_maker_i*>(&maker);
    return 0;
  }
  int release(const char* name, void*) override {
    ++releases;
    return name && std::strcmp(name, "pcd_maker") == 0 ? 0 : -1;
  }
};

class PcdMngr : public ::testing::Test {
 protected:
  void SetUp() override {
    scom::main_module();
    store.category("read_sentence", {""});
    store.category("read_word", {""});
    set_modules("read_sentence");
    set_modules("read_word");
    *pexa::get_cfg_mngr() = static_cast<orvo_cfg_mngr*>(&store);
  }
  void TearDown() override { *pexa::get_cfg_mngr() = nullptr; }
  void set_modules(const char* category) {
    const pcd_set modules{{"empty"}, std::string(category) + "\\module"};
    ASSERT_EQ(put_private_value(&heap, store.find_node(category), "module", modules, 0x101), 0);
  }

  heap_mgr heap;
  datatrees_test::category_store store;
  pcd::pcd_mngr mngr;
  const pcd_set flow{{"empty"}, "read_sentence\\module"};
};

TEST_F(PcdMngr, NothingBeforeInit) {
  pcd::procedure_i* out = nullptr;
  EXPECT_EQ(mngr.fini(), 1602);
  EXPECT_EQ(mngr.create_obj(&flow, &out, nullptr, 0), 1602);
  EXPECT_EQ(mngr.destroy_obj(&out), 1602);
  // Without the step-procedure library there is no maker.
  EXPECT_EQ(mngr.init(200), 1632);
  EXPECT_EQ(mngr.create_obj(&flow, &out, nullptr, 0), 1602);
}

TEST_F(PcdMngr, InitGivesTheMakerAtMost200AndChecksEveryCategory) {
  maker_module lib;
  // A category without a module list: init fails and may be called again.
  store.category("read_chapter", {""});
  EXPECT_EQ(mngr.init(500), 2055);
  EXPECT_EQ(lib.maker.capacity, 200u);
  pcd::procedure_i* out = nullptr;
  EXPECT_EQ(mngr.create_obj(&flow, &out, nullptr, 0), 1602);
  set_modules("read_chapter");
  ASSERT_EQ(mngr.init(120), 0);
  EXPECT_EQ(lib.maker.capacity, 120u);
  EXPECT_EQ(mngr.init(120), 1604);
  EXPECT_EQ(lib.maker.inits, 2);
  // Without the parameter store: 49.
  pcd::pcd_mngr other;
  *pexa::get_cfg_mngr() = nullptr;
  EXPECT_EQ(other.init(10), 49);
  // A maker that refuses its capacity leaves the manager uninitialised.
  pcd::pcd_mngr third;
  *pexa::get_cfg_mngr() = static_cast<orvo_cfg_mngr*>(&store);
  lib.maker.init_code = 0x1234;
  EXPECT_EQ(third.init(10), 0x1234);
  EXPECT_EQ(third.fini(), 1602);
  EXPECT_EQ(mngr.fini(), 0);
}

TEST_F(PcdMngr, ProceduresAreMadeHeldAndDestroyed) {
  maker_module lib;
  ASSERT_EQ(mngr.init(200), 0);
  cfgunit_ini unit("read_sentence", nullptr);
  pcd::procedure_i* out = reinterpret_cast<pcd::procedure_i*>(&unit);
  EXPECT_EQ(mngr.create_obj(&flow, &out, &unit, 1), 3);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(lib.maker.made.empty());

  ASSERT_EQ(mngr.create_obj(&flow, &out, &unit, 0), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(static_cast<test_procedure*>(out)->unit, static_cast<cfgunit*>(&unit));
  // A procedure whose modules failed to load is handed out and held all the same.
  lib.maker.load_code = 39;
  pcd::procedure_i* failed = nullptr;
  EXPECT_EQ(mngr.create_obj(&flow, &failed, &unit, 0), 39);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(mngr.procedure_count(), 2);
  EXPECT_EQ(mngr.destroy_obj(&failed), 0);
  EXPECT_NE(failed, nullptr);  // the caller's pointer is left as it was
  EXPECT_EQ(mngr.destroy_obj(&failed), 1603);
  EXPECT_EQ(mngr.procedure_count(), 1);

  // The maker's failure is passed on.
  lib.maker.create_code = 0x905;
  pcd::procedure_i* none = nullptr;
  EXPECT_EQ(mngr.create_obj(&flow, &none, &unit, 0), 0x905);
  lib.maker.create_code = 0;

  // fini destroys what is held and gives the maker back.
  const std::uint32_t kept = lib.maker.made.begin()->first;
  ASSERT_EQ(mngr.fini(), 0);
  EXPECT_EQ(lib.maker.destroyed.back(), kept);
  EXPECT_EQ(lib.maker.finis, 1);
  EXPECT_EQ(lib.releases, 1);
  EXPECT_EQ(mngr.procedure_count(), 0);
}

TEST_F(PcdMngr, AtMost200ProceduresExist) {
  maker_module lib;
  ASSERT_EQ(mngr.init(500), 0);
  std::vector<pcd::procedure_i*> held(200, nullptr);
  for (pcd::procedure_i*& p : held) ASSERT_EQ(mngr.create_obj(&flow, &p, nullptr, 0), 0);
  pcd::procedure_i* out = held[0];
  EXPECT_EQ(mngr.create_obj(&flow, &out, nullptr, 0), 1605);
  EXPECT_EQ(out, held[0]);  // untouched
  ASSERT_EQ(mngr.destroy_obj(&held[7]), 0);
  EXPECT_EQ(mngr.create_obj(&flow, &out, nullptr, 0), 0);
  EXPECT_EQ(mngr.fini(), 0);
}

}  // namespace
