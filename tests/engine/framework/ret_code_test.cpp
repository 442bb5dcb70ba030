#include "engine/framework/ret_code.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/text.h"
#include "platform/win/module.h"

namespace {

TEST(RetCode, FirstTextStaysAndCodeComesBackUnchanged) {
  EXPECT_EQ(scom::ret_code(0x4242, "first"), 0x4242);
  EXPECT_EQ(scom::ret_code(0x4242, "second"), 0x4242);
  std::string t;
  ASSERT_TRUE(scom::recorded_text(0x4242, &t));
  EXPECT_EQ(t, "first");
  EXPECT_FALSE(scom::recorded_text(0x4243, &t));

  EXPECT_EQ(scom::ret_code(scom::ec::ok), 0);
  ASSERT_TRUE(scom::recorded_text(0, &t));
  EXPECT_EQ(t, "OK");
  std::int32_t fail = scom::ret_code(scom::ec::fail);
  EXPECT_EQ(fail, -2147483648LL);
  ASSERT_TRUE(scom::recorded_text(fail, &t));
  EXPECT_EQ(t, "FAIL");
}

TEST(RetCode, TextsAreRecordedInGbk) {
  const std::string invalid = scom::ec::invalid_arg.text;
  EXPECT_EQ(invalid, "\xCE\xDE\xD0\xA7\xB2\xCE\xCA\xFD");
  struct Case {
    scom::result r;
    std::u16string text;
  } cases[] = {
      {scom::ec::invalid_arg, u"无效参数"},
      {scom::ec::ex_no_speech, u"无语音,或音量太小"},                      // ASCII comma
      {scom::ec::ex_no_input, u"没有输入，请检测录音设备是否连接正常"},  // full-width comma
      {scom::ec::instance_capacity_zero, u"实例容量为零"},
      {scom::ec::instance_limit_reached, u"实例数量已达上限"},
      {scom::ec::data_not_found, u"找不到数据"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r.code);
    EXPECT_EQ(scom::a2w(c.r.text), c.text);
    EXPECT_STREQ(scom::standard_text(c.r.code), c.r.text);
  }
  EXPECT_EQ(scom::standard_text(0x12345), nullptr);
}

TEST(RetCode, TableHasOneTextPerCodeAndEveryTextConverts) {
  std::set<std::int32_t> codes;
  for (const scom::result& r : scom::k_code_table) {
    SCOPED_TRACE(r.code);
    EXPECT_TRUE(codes.insert(r.code).second);
    EXPECT_FALSE(scom::a2w(r.text).empty());
  }
}

TEST(RetCode, ConcurrentRegistrationLeavesOneTextPerCode) {
  constexpr int kThreads = 8, kCodes = 500;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ready] {
      std::string text = "thread" + std::to_string(t);
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int c = 0; c < kCodes; ++c) EXPECT_EQ(scom::ret_code(0x10000 + c, text.c_str()), 0x10000 + c);
    });
  }
  for (auto& th : threads) th.join();
  for (int c = 0; c < kCodes; ++c) {
    std::string t;
    ASSERT_TRUE(scom::recorded_text(0x10000 + c, &t));
    EXPECT_EQ(t.rfind("thread", 0), 0u);
  }
}

TEST(RetCode, EachLibraryKeepsItsOwnTable) {
  using ret_fn = int (*)(int, const char*);
  using rec_fn = int (*)(int, char*, int);
  std::string dir = VEK_TEST_BIN_DIR;
  HMODULE a = LoadLibrary((dir + "/libtest_mod_alpha.so").c_str());
  HMODULE b = LoadLibrary((dir + "/libtest_mod_beta.so").c_str());
  ASSERT_TRUE(a && b);
  auto a_ret = reinterpret_cast<ret_fn>(GetProcAddress(a, "test_ret_code"));
  auto a_rec = reinterpret_cast<rec_fn>(GetProcAddress(a, "test_recorded"));
  auto b_ret = reinterpret_cast<ret_fn>(GetProcAddress(b, "test_ret_code"));
  auto b_rec = reinterpret_cast<rec_fn>(GetProcAddress(b, "test_recorded"));
  EXPECT_EQ(a_ret(0x7777, "in alpha"), 0x7777);
  char buf[64];
  ASSERT_EQ(a_rec(0x7777, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "in alpha");
  EXPECT_EQ(b_rec(0x7777, buf, sizeof buf), -1);
  EXPECT_FALSE(scom::recorded_text(0x7777, nullptr));
  EXPECT_EQ(b_ret(0x7777, "in beta"), 0x7777);
  ASSERT_EQ(b_rec(0x7777, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "in beta");
  FreeLibrary(a);
  FreeLibrary(b);
}

}  // namespace
