// The step-module shell: the module base's defaults and time statistics, its parameters and owned
// objects, the module manager's handle table with its reuse of instances, the foundry's one name
// and the module log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

struct probe final : pexa::module_base {
  probe() { set_name("probe"); }
  int fini_calls = 0;
  int fini() override {
    ++fini_calls;
    return module_base::fini();
  }
};
using probe_mngr = pexa::module_mngr_base<probe>;

// An owned object that reports its deletion.
struct token final : sr::if_base {
  explicit token(int* deleted) : deleted_(deleted) {}
  ~token() override { ++*deleted_; }
  int* deleted_;
};

TEST(ModuleBase, EstimatesFromTheChargedTimeAndAmount) {
  probe m;
  EXPECT_EQ(m.estimate_time(0), 10000000);
  EXPECT_EQ(m.estimate_time(30), 0);  // nothing charged yet
  EXPECT_EQ(m.add_amount(60), 60u);
  m.add_time(120.0);
  EXPECT_EQ(m.estimate_time(30), 60);
  EXPECT_EQ(m.estimate_time(0), 10000000);
  m.add_time(-300000.0);  // a run that reported has_run
  EXPECT_LT(m.estimate_time(30), 0);
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.estimate_time(30), 0);
}

TEST(ModuleBase, DefaultsAndTheLifeOfItsFields) {
  probe m;
  EXPECT_STREQ(m.name(), "probe");
  EXPECT_FALSE(m.is_ready());
  EXPECT_TRUE(m.last());
  for (int rc : {m.ready(), m.run(5), m.first_run(0), m.final_run(0), m.clear()}) EXPECT_EQ(rc, 0);
  EXPECT_TRUE(m.is_ready());
  int deleted = 0;
  m.own("a", new token(&deleted));
  m.own("a", new token(&deleted));  // replaces the first
  EXPECT_EQ(deleted, 1);
  int data = 0, ctx = 0;
  m.set_data(&data);
  m.set_callback(&data);
  m.set_callback_context(&ctx);
  auto* module_unit = reinterpret_cast<cfgunit*>(&data);
  auto* common_unit = reinterpret_cast<cfgunit*>(&ctx);
  m.set_cfg_units(module_unit, common_unit);
  ASSERT_EQ(m.set_param("k", "v"), 0);
  m.set_last(false);
  m.set_has_run(true);
  // init: ready, statistics, has-run, last and owned objects go back; parameters stay.
  ASSERT_EQ(m.init(), 0);
  EXPECT_FALSE(m.is_ready());
  EXPECT_TRUE(m.last());
  EXPECT_FALSE(m.has_run());
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(m.data(), &data);
  char out[8];
  int length = 0;
  EXPECT_EQ(m.get_param("k", out, &length), 0);
  // fini: data, module unit, callback and context go; the common unit stays.
  m.own("b", new token(&deleted));
  ASSERT_EQ(m.module_base::fini(), 0);
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(m.callback(), nullptr);
  EXPECT_EQ(m.callback_context(), nullptr);
  cfgunit* unit = common_unit;
  m.get_cfg_unit(&unit);
  EXPECT_EQ(unit, nullptr);
  EXPECT_EQ(m.total_amount(), 0.0);
}

TEST(ModuleBase, ParametersAreTrimmedAndCopiedWithoutATerminator) {
  probe m;
  EXPECT_EQ(m.set_param(nullptr, "v"), -1);
  EXPECT_EQ(m.set_param("k", nullptr), -1);
  ASSERT_EQ(m.set_param("  key \t", "value\t"), 0);
  ASSERT_EQ(m.set_param("gbk", "\xC4\xE3\xBA\xC3 "), 0);  // bytes of 0x80 and above are text
  char out[16];
  std::memset(out, '#', sizeof out);
  int length = 0;
  ASSERT_EQ(m.get_param(" key", out, &length), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(out, 5), "value");
  EXPECT_EQ(out[5], '#');
  ASSERT_EQ(m.get_param("gbk", out, &length), 0);
  EXPECT_EQ(length, 4);
  ASSERT_EQ(m.set_param("key", "other"), 0);  // replaces
  ASSERT_EQ(m.get_param("key", out, &length), 0);
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), "other");
  for (int rc : {m.get_param("Key", out, &length), m.get_param(nullptr, out, &length),
                 m.get_param("key", nullptr, &length), m.get_param("key", out, nullptr)})
    EXPECT_EQ(rc, -1);
}

TEST(ModuleManager, HandlesReuseSlotsAndObjects) {
  probe_mngr mngr;
  ASSERT_EQ(mngr.init(1024), 0);
  std::uint32_t h1 = 0, h2 = 0;
  ASSERT_EQ(mngr.create(&h1, nullptr), 0);
  EXPECT_LT(h1, 0x40000000u);
  EXPECT_NE(h1 & 0xFFFFFu, 0u);
  pexa::module_i* first = mngr.get(h1);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name(), "probe");
  ASSERT_EQ(mngr.destroy(h1, nullptr), 0);
  EXPECT_EQ(static_cast<probe*>(first)->fini_calls, 1);
  EXPECT_EQ(mngr.get(h1), nullptr);
  EXPECT_EQ(mngr.destroy(h1, nullptr), 259);  // twice
  ASSERT_EQ(mngr.create(&h2, nullptr), 0);
  EXPECT_EQ(h2 >> 20, h1 >> 20);                    // the same slot
  EXPECT_EQ(h2 & 0xFFFFFu, (h1 & 0xFFFFFu) + 1);    // the next sequence
  EXPECT_EQ(mngr.get(h2), first);                    // the same object
  EXPECT_EQ(mngr.destroy(0x40000000u | (h2 & 0xFFFFFu), nullptr), 259);
  EXPECT_EQ(mngr.destroy(h2, nullptr), 0);

  // Capacity: 1024 instances at most, fewer after init with a smaller maximum.
  std::vector<std::uint32_t> handles(1024);
  for (std::uint32_t& h : handles) ASSERT_EQ(mngr.create(&h, nullptr), 0);
  std::uint32_t extra = 7;
  EXPECT_EQ(mngr.create(&extra, nullptr), 2309);
  EXPECT_EQ(extra, 7u);
  for (std::uint32_t h : handles) ASSERT_EQ(mngr.destroy(h, nullptr), 0);
  ASSERT_EQ(mngr.init(2), 0);
  ASSERT_EQ(mngr.create(&h1, nullptr), 0);
  ASSERT_EQ(mngr.create(&h2, nullptr), 0);
  EXPECT_EQ(mngr.create(&extra, nullptr), 2309);
  ASSERT_EQ(mngr.init(5000), 0);  // leaves the limit as it was
  EXPECT_EQ(mngr.create(&extra, nullptr), 2309);
  // fini deletes every object; the next instance is a new one.
  ASSERT_EQ(mngr.fini(), 0);
  EXPECT_EQ(mngr.get(h1), nullptr);
}

TEST(ModuleManager, ASequenceWrapsToOne) {
  sp::inst_mngr<probe, sp::smutex, void*, 4, 0xFFFFEu, sp::sink_null<probe>> table;
  table.set_delete_on_release(false);
  probe* a = nullptr;
  void* h = nullptr;
  ASSERT_EQ(table.alloc_inst(&a, &h, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h) & 0xFFFFFu, 0xFFFFFu);
  ASSERT_EQ(table.release_inst(h), 0);
  probe* b = nullptr;
  ASSERT_EQ(table.alloc_inst(&b, &h, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h) & 0xFFFFFu, 1u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(table.release_inst(h), 0);
  EXPECT_EQ(table.release_inst(h), 259);
}

TEST(ModuleManager, TheFoundryServesOnlyModuleMngr) {
  scom::if_foundry_impl<scom::if_singleton<pexa::module_mngr_i, probe_mngr>> foundry;
  void* out = nullptr;
  ASSERT_EQ(foundry.create("module_mngr", &out), 0);
  EXPECT_EQ(out, static_cast<pexa::module_mngr_i*>(&scom::singleton<probe_mngr>::instance()));
  void* none = &out;
  for (const char* name : {"module_mngr ", "module_mng", "MODULE_MNGR", "pcdmgmt"}) {
    EXPECT_EQ(foundry.create(name, &none), -1) << name;
    EXPECT_EQ(foundry.supports(name), -1) << name;
  }
  EXPECT_EQ(none, &out);
  EXPECT_EQ(foundry.supports("module_mngr"), 0);
}

TEST(ModuleManager, OpensTheModuleLogFromTheHolder) {
  testutil::ScratchDir dir("/tmp/vek-module-XXXXXX");
  const std::filesystem::path root(dir.path());
  std::filesystem::create_directories(root / "lib");
  const std::filesystem::path log_file = root / "module.log";
  // Only the general logger unit: the step module falls back to it.
  std::ofstream(root / "lib" / "pexa.cfu") << "[architecture\\logger]\nfile = " << log_file.string()
                                           << "\nlevel = all\n";
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(root.c_str(), false, "lib", false), 0);
  *pexa::get_cfg_holder() = static_cast<cfg_holder*>(&holder);
  {
    probe_mngr mngr;
    ASSERT_EQ(mngr.init(4), 0);
    log_error("module shell %d", 7);
    ASSERT_EQ(mngr.fini(), 0);
    log_error("after fini");
  }
  *pexa::get_cfg_holder() = nullptr;
  const std::string text = testutil::ReadText(log_file.string());
  EXPECT_NE(text.find("module shell 7"), std::string::npos) << text;
  EXPECT_EQ(text.find("after fini"), std::string::npos) << text;
}

}  // namespace
