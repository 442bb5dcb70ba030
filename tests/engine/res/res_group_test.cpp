/*
 * Creates resources through a group of foundries by name or type id, releases them through the
 * same group and checks its count of live objects. A new object carries neither name nor type, so
 * a test sets one of them before destroy_resource can find the foundry that claims it. Failures
 * return -1 and leave the output slot alone. The group also takes over the foundries in the list
 * it is given.
 */
#include "engine/res/res_group.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using sres::SRes_Resource;
using sres::aux::res_foundry;
using sres::aux::res_foundry_pending;
using sres::aux::res_foundry_t;
using sres::aux::res_group;

// Two interfaces without members give the resource classes distinct types, so dynamic_cast can
// tell which foundry made an object.
class word_i : public sres::res_if {};
class word_res : public sres::sr_res_if<word_i, sres::SRes_type_head_t> {};
class syllable_i : public sres::res_if {};
class syllable_res : public sres::sr_res_if<syllable_i, sres::SRes_type_head_t> {};

// A small foundry list: two types and a row whose type is not provided.
struct test_chain {
  res_foundry* list[3] = {new res_foundry_t<word_res>("binary_list", 16),
                          new res_foundry_t<syllable_res>("pinyin_res", 6),
                          new res_foundry_pending("occ_res", 3)};
  // Declared after list because it is built from that array and must end before it: on destruction
  // the group writes nulls into the slots.
  res_group group{list, 3};
};

TEST(ResGroup, CreatesByExactNameOrNonzeroId) {
  test_chain c;
  SRes_Resource* made = nullptr;
  ASSERT_EQ(c.group.create_from_name("binary_list", &made), 0);
  EXPECT_NE(dynamic_cast<word_res*>(made), nullptr);
  SRes_Resource* by_id = nullptr;
  ASSERT_EQ(c.group.create_from_id(6, &by_id), 0);
  EXPECT_NE(dynamic_cast<syllable_res*>(by_id), nullptr);
  EXPECT_EQ(c.group.live_count(), 2u);

  // A made-up address that is never dereferenced; it shows whether a failed call wrote to the
  // slot.
  auto* const sentinel = reinterpret_cast<SRes_Resource*>(0x1234);
  struct miss {
    const char* name;
    int id;
  } misses[] = {{"Binary_List", 0}, {"binary_list_res", 0}, {"", 0}, {nullptr, 0}, {"occ_res", 0},
                {nullptr, 0}, {nullptr, 3}, {nullptr, 99}, {nullptr, -16}};
  for (const auto& m : misses) {
    SRes_Resource* slot = sentinel;
    // A row with a nonzero id or a null name goes by id, the others by name. So {nullptr, 0} tries
    // id 0, and occ_res and 3 try the row whose type is not provided.
    const int rc = m.id || !m.name ? c.group.create_from_id(m.id, &slot) : c.group.create_from_name(m.name, &slot);
    EXPECT_EQ(rc, -1) << (m.name ? m.name : "(id)") << " " << m.id;
    EXPECT_EQ(slot, sentinel);  // untouched
  }
  EXPECT_EQ(c.group.create_from_name("binary_list", nullptr), -1);
  EXPECT_EQ(c.group.live_count(), 2u);

  // Fresh objects carry no name or type: the foundries are told which they are by loading; here
  // the name is set as a load would.
  made->set_name("binary_list");
  by_id->set_type(6);
  EXPECT_EQ(c.group.destroy_resource(made), 0);
  // The pointer dangles by now, so the group has to look the address up among its live objects
  // before it reads anything through it.
  EXPECT_EQ(c.group.destroy_resource(made), -1);  // already released
  EXPECT_EQ(c.group.destroy_resource(by_id), 0);
  EXPECT_EQ(c.group.destroy_resource(nullptr), -1);
  EXPECT_EQ(c.group.live_count(), 0u);
}

TEST(ResGroup, UnclaimedObjectStaysLive) {
  test_chain c;
  SRes_Resource* made = nullptr;
  ASSERT_EQ(c.group.create_from_name("pinyin_res", &made), 0);
  testing::internal::CaptureStdout();
  // With no name and no type set, no foundry claims the object. It stays live, and naming it
  // afterwards makes the release succeed.
  EXPECT_EQ(c.group.destroy_resource(made), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot find resource foundry!");
  EXPECT_TRUE(c.group.is_live(made));
  made->set_name("pinyin_res");
  EXPECT_EQ(c.group.destroy_resource(made), 0);
}

TEST(ResGroup, ClaimedObjectOfAnotherTypeIsDeletedNotLeaked) {
  test_chain c;
  SRes_Resource* made = nullptr;
  ASSERT_EQ(c.group.create_from_name("binary_list", &made), 0);
  made->set_name("pinyin_res");  // a head naming another registered type
  EXPECT_EQ(c.group.destroy_resource(made), 0);
  EXPECT_EQ(c.group.live_count(), 0u);  // LeakSanitizer fails the run if it was kept
}

TEST(ResGroup, ThreadsCreateAndDestroy) {
  test_chain c;
  std::vector<std::thread> threads;
  // Each thread writes its own element, so the counters need no lock; they are read after the
  // joins.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&c, &failures, t] {
      for (int i = 0; i < 200; ++i) {
        SRes_Resource* r = nullptr;
        // Odd rounds create by id and even rounds by name, so both lookups run against each other
        // and against the releases.
        if ((i % 2 ? c.group.create_from_id(16, &r) : c.group.create_from_name("binary_list", &r)) != 0 || !r) {
          ++failures[t];
          continue;
        }
        r->set_type(16);
        if (c.group.destroy_resource(r) != 0) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
  EXPECT_EQ(c.group.live_count(), 0u);
}

TEST(ResGroup, EndingWithLiveObjectsWarnsAndLeavesThem) {
  SRes_Resource* kept = nullptr;
  res_foundry* list[1] = {new res_foundry_t<word_res>("binary_list", 16)};
  {
    // The inner scope ends the group while stdout is being captured; kept lives outside it because
    // the object outlasts the group.
    res_group group(list, 1);
    ASSERT_EQ(group.create_from_id(16, &kept), 0);
    testing::internal::CaptureStdout();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "res_group::~res_group not all resource released!\n");
  EXPECT_EQ(list[0], nullptr);
  delete kept;  // still a valid object: the group did not delete it
}

}  // namespace
