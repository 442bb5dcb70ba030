// The decoding module object over scripted sub-modules: init with the configuration, readiness,
// the setters that keep the shared record in step, fini; the manager's handle table.
#include "engine/decode/decinvoke/decoder_invoking.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"

namespace {

using decinvoke_test::world;
using strings = std::vector<std::string>;

// The order of the members matters: m is built with a factory that points into w.s, so w must be
// constructed before m and destroyed after it. The list is put into the configuration here, before
// a test calls init, which is when the module reads it.
struct module_world {
  explicit module_world(const std::string& list) {
    w.set("sub_module", "value", list);
    m.set_cfg_units(w.cfg.own, &w.cfg.common);
    m.set_data(static_cast<eva_data_mgr_i*>(&w.tree));
  }
  world w;
  decinvoke::decoder_invoking m{
      std::make_unique<decinvoke::decinvoke_business>(std::make_unique<decinvoke_test::scripted_factory>(&w.s))};
};

TEST(DecinvokeModule, InitLoadsTheConfigurationAndHandsTheFlowItsReferences) {
  module_world c("a|b");
  // Plain local ints serve as callback and owner because only their addresses are compared.
  int owner = 0, callback = 0;
  c.m.set_callback(&callback);
  c.m.set_callback_context(&owner);
  ASSERT_EQ(c.m.init(), 0);
  EXPECT_STREQ(c.m.name(), "decinvoke");
  EXPECT_EQ(c.w.s.journal, (strings{"a:init", "b:init"}));
  const decinvoke::submod_data& d = *c.m.proxy().data();
  // The record points at the module's own configuration object, not at a copy.
  EXPECT_EQ(d.params, &c.m.config());
  EXPECT_EQ(d.this_eva_data, static_cast<eva_data_mgr_i*>(&c.w.tree));
  EXPECT_EQ(d.proc_unit, c.w.cfg.own);
  EXPECT_EQ(d.callback, &callback);
  EXPECT_EQ(d.owner, &owner);
  EXPECT_EQ(d.value_heap, &c.m.pools());
  EXPECT_EQ(c.m.config().sub_module.value, "a|b");
}

// This configuration has the sub_module value but lacks the tree_maker key. Init returns 23 while
// still loading the configuration, so the flow has produced nothing and no sub-module has been
// called.
TEST(DecinvokeModule, AMissingKeyFailsInitBeforeAnySubModule) {
  module_world c("a");
  pexapi_test::test_log log;
  decinvoke_test::units bare("[sub_module]\nvalue = a\n");
  c.m.set_cfg_units(bare.own, &bare.common);
  EXPECT_EQ(c.m.init(), 23);
  EXPECT_EQ(c.m.proxy().factory().count(), 0u);
  EXPECT_TRUE(c.w.s.journal.empty());
  EXPECT_NE(log.text().find("reg_cfg_var1 cannot find cfg \"sub_module\" - \"tree_maker\""), std::string::npos);
}

TEST(DecinvokeModule, ReadyFollowsTheFirstSubModule) {
  struct row {
    const char* list;
    int first_ready;
    bool ready;
  } rows[] = {
      {"a|b", 0, true},
      {"a|b", 5, false},
      {"", 0, true},  // no sub-module: nothing to wait for
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.list) + " " + std::to_string(r.first_ready));
    module_world c(r.list);
    c.w.s.answers["a:ready"] = r.first_ready;
    ASSERT_EQ(c.m.init(), 0);
    // The call itself returns 0 even when the sub-module answers 5; whether the module is ready is
    // told only by is_ready().
    EXPECT_EQ(c.m.ready(), 0);
    EXPECT_EQ(c.m.is_ready(), r.ready);
  }
}

TEST(DecinvokeModule, SettersReplaceOnlyTheirReference) {
  module_world c("a");
  ASSERT_EQ(c.m.init(), 0);
  const decinvoke::submod_refs before = c.m.proxy().data()->refs();
  eva_data_mgr other;
  int callback = 0, owner = 0;
  struct row {
    const char* what;
    std::function<void()> set;
    std::function<void(decinvoke::submod_refs&)> expect;
  } rows[] = {
      {"data manager", [&] { c.m.set_data(static_cast<eva_data_mgr_i*>(&other)); },
       [&](decinvoke::submod_refs& r) { r.this_eva_data = &other; }},
      {"callback", [&] { c.m.set_callback(&callback); }, [&](decinvoke::submod_refs& r) { r.callback = &callback; }},
      {"owner", [&] { c.m.set_callback_context(&owner); }, [&](decinvoke::submod_refs& r) { r.owner = &owner; }},
  };
  // Expectations build up from row to row. Each step changes one member and then compares all
  // seven, so a setter that undid an earlier one would show up as well.
  decinvoke::submod_refs expected = before;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    r.set();
    r.expect(expected);
    const decinvoke::submod_refs now = c.m.proxy().data()->refs();
    EXPECT_EQ(now.params, expected.params);
    EXPECT_EQ(now.this_eva_data, expected.this_eva_data);
    EXPECT_EQ(now.module_unit, expected.module_unit);
    EXPECT_EQ(now.proc_unit, expected.proc_unit);
    EXPECT_EQ(now.callback, expected.callback);
    EXPECT_EQ(now.owner, expected.owner);
    EXPECT_EQ(now.value_heap, expected.value_heap);
  }
  EXPECT_EQ(c.m.data(), &other);
}

// run marks the module as having run even when a sub-module fails with 9, and so does first_run,
// but final_run leaves the mark untouched. Clear passes on the sub-module's code 4, whereas fini
// hides the 3, returns 0 and drops the data manager.
TEST(DecinvokeModule, RunsAreTimeExemptAndFiniAlwaysSucceeds) {
  module_world c("a");
  ASSERT_EQ(c.m.init(), 0);
  c.w.s.answers["a:run"] = 9;
  c.m.set_has_run(false);
  EXPECT_EQ(c.m.run(1), 9);
  EXPECT_TRUE(c.m.has_run());
  c.m.set_has_run(false);
  EXPECT_EQ(c.m.first_run(1), 0);
  EXPECT_TRUE(c.m.has_run());
  c.m.set_has_run(false);
  EXPECT_EQ(c.m.final_run(1), 0);
  EXPECT_FALSE(c.m.has_run());
  c.w.s.answers["a:clear"] = 4;
  EXPECT_EQ(c.m.clear(), 4);
  c.w.s.answers["a:fini"] = 3;
  EXPECT_EQ(c.m.fini(), 0);
  EXPECT_EQ(c.m.data(), nullptr);
}

// A handle carries its slot in the bits from 20 up, and the rest tells successive uses of that
// slot apart. After destroy and create the slot and the object are the same but the handle
// differs, so the old one is refused with 259 instead of reaching the new user.
TEST(DecinvokeModule, TheManagerHoldsAtMost1024Instances) {
  decinvoke::decinvoke_mngr mngr;
  std::vector<std::uint32_t> handles(1024);
  for (std::uint32_t& h : handles) ASSERT_EQ(mngr.create(&h, nullptr), 0);
  std::uint32_t extra = 0;
  EXPECT_EQ(mngr.create(&extra, nullptr), 2309);
  // The pointer is fetched before destroy, since the old handle gives null afterwards; it is
  // needed below to show that the same object is handed out again.
  pexa::module_i* freed = mngr.get(handles[5]);
  ASSERT_NE(freed, nullptr);
  EXPECT_STREQ(freed->name(), "decinvoke");
  EXPECT_EQ(mngr.destroy(handles[5], nullptr), 0);
  EXPECT_EQ(mngr.get(handles[5]), nullptr);
  ASSERT_EQ(mngr.create(&extra, nullptr), 0);
  EXPECT_NE(extra, handles[5]);
  EXPECT_EQ(extra >> 20, handles[5] >> 20);  // the freed slot, its object kept for reuse
  EXPECT_EQ(mngr.get(extra), freed);
  EXPECT_EQ(mngr.destroy(handles[5], nullptr), 259);
  EXPECT_EQ(mngr.get(0), nullptr);
  // Shifted right by 20 this handle gives 1024, one past the last index of a table of 1024 counted
  // from zero, and the lookup answers null.
  EXPECT_EQ(mngr.get(0x40000000u), nullptr);
  EXPECT_EQ(mngr.fini(), 0);
}

}  // namespace
