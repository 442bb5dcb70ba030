#include "engine/framework/su_lib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string plain_path() { return std::string(VEK_TEST_BIN_DIR) + "/libtest_mod_plain.so"; }

// A binding of the plain test library's one entry point.
struct plain_lib final : sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
  plain_lib() : su_lib("test_mod_plain.dll") {}
  int bind_procs() override {
    ++binds;
    answer = reinterpret_cast<int (*)()>(get_proc("plain_answer"));
    return answer ? 0 : 7;
  }
  int (*answer)() = nullptr;
  int binds = 0;
};

TEST(SuLib, LoadBindUnload) {
  plain_lib lib;
  EXPECT_EQ(lib.load(plain_path().c_str()), 0);
  ASSERT_NE(lib.answer, nullptr);
  EXPECT_EQ(lib.answer(), 42);
  EXPECT_EQ(lib.load_count(), 1);
  EXPECT_EQ(lib.last_error(), 0u);
  EXPECT_EQ(lib.loaded_name(), plain_path());
  EXPECT_EQ(lib.file_name(), plain_path());  // the path given replaces the configured name
  EXPECT_EQ(lib.unload(), 0);
  EXPECT_EQ(lib.load_count(), 0);
  EXPECT_EQ(lib.module(), nullptr);
  EXPECT_EQ(lib.get_proc("plain_answer"), nullptr);

  // A failed load keeps the system's error and binds nothing.
  const int binds = lib.binds;
  EXPECT_EQ(lib.load((std::string(VEK_TEST_BIN_DIR) + "/libnosuch.so").c_str()), -1);
  EXPECT_EQ(lib.last_error(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(lib.binds, binds);
  // The bind result is the load's result.
  struct none final : sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
    int bind_procs() override { return get_proc("nosuch") ? 0 : 5; }
  } other;
  EXPECT_EQ(other.load(plain_path().c_str()), 5);
  EXPECT_NE(other.module(), nullptr);
}

TEST(SuLib, AnAttachedHandleIsNeverFreedHere) {
  HMODULE h = LoadLibrary(plain_path().c_str());
  ASSERT_NE(h, nullptr);
  {
    plain_lib lib;
    EXPECT_EQ(lib.attach(nullptr, true), -1);
    EXPECT_EQ(lib.attach(h, true), 0);
    EXPECT_TRUE(lib.attached());
    EXPECT_EQ(lib.answer(), 42);
    EXPECT_EQ(lib.load_count(), 0);
  }
  // Still loaded: the handle is the caller's.
  EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(h, "plain_answer"))(), 42);
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
