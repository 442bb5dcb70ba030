// Process guards and time-stamped names, cached interfaces, and UTF-8 to GBK conversion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "engine/text/paper/paper_guards.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "engine/text/textproc/utf8togbk.h"
#include "platform/win/sync.h"

namespace {

TEST(PaperGuards, SeedsOnceThenNamesTakeTurnsOnTheMutex) {
  // The generator as it would run unseeded by the guard.
  std::srand(1);
  const int first = std::rand();
  const int second = std::rand();
  std::srand(1);

  scom::process_guard* guard = scom::seed_rand_once();
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->name, "__ORVOE_PROCESS_MUTEX_PRODUCT_UNIQUE_STR__");
  ASSERT_NE(guard->mutex, nullptr);
  EXPECT_EQ(scom::seed_rand_once(), guard);

  const std::string name = make_time_stamp_name(guard);
  const std::regex shape(R"((\d{4})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d+)_(\d+)_(\d{4,})_(\d{4,}))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(name, m, shape)) << name;
  // The first name comes after the time seeding, not from the generator's earlier state.
  EXPECT_FALSE(std::stoi(m[9]) == second && std::stoi(m[10]) == first) << name;

  // While this thread holds the mutex, a second thread's name waits for it.
  ASSERT_EQ(WaitForSingleObject(guard->mutex, INFINITE), WAIT_OBJECT_0);
  std::atomic<bool> done{false};
  std::string other;
  std::thread t([&] {
    other = make_time_stamp_name(guard);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  ReleaseMutex(guard->mutex);
  t.join();
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(std::regex_match(other, shape)) << other;
  EXPECT_NE(other, name);

  // Without a guard the name is made without locking.
  EXPECT_TRUE(std::regex_match(make_time_stamp_name(nullptr), shape));
}

TEST(PaperGuards, OpeningTheMutexAgainReplacesTheHandle) {
  scom::process_guard g;
  EXPECT_EQ(scom::open_process_mutex(&g, "vek-paper-guard-test"), 0u);
  ASSERT_NE(g.mutex, nullptr);
  EXPECT_EQ(scom::open_process_mutex(&g, "vek-paper-guard-test"), 0u);
  ASSERT_NE(g.mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(g.mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(g.mutex);
  CloseHandle(g.mutex);
}

TEST(PaperGuards, CachedInterfacesAreLookedUpUntilFound) {
  paper_test::main_module();
  EXPECT_EQ(cfg_holder_instance(), nullptr);
  int holder_stand_in = 0;
  paper_test::publish("cfg_holder", &holder_stand_in);
  EXPECT_EQ(static_cast<void*>(cfg_holder_instance()), &holder_stand_in);
  int packages = 0;
  paper_test::publish("SRes_Pack_Mngr", &packages);
  EXPECT_EQ(static_cast<void*>(res_pack_mngr_instance()), &packages);
}

TEST(Utf8ToGbk, ConvertsOrFailsWithItsMessage) {
  std::string out = "kept";
  EXPECT_EQ(utf8togbk("", 0, &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(utf8togbk("Hello, world 12.", 16, &out), 0);
  EXPECT_EQ(out, "Hello, world 12.");
  EXPECT_EQ(utf8togbk("\xE4\xB8\xAD", 3, &out), 0);  // 中
  EXPECT_EQ(out, "\xD6\xD0");
  out = "kept";
  testing::internal::CaptureStdout();
  EXPECT_EQ(utf8togbk("ab\xE4\xB8", 4, &out), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "utf8togbk iconv UTF8->GBK failed!\n");
  EXPECT_EQ(out, "kept");
  // The converted text ends at its first zero byte.
  EXPECT_EQ(utf8togbk("a\0b", 3, &out), 0);
  EXPECT_EQ(out, "a");
}

}  // namespace
