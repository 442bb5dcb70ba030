/*
 * Translates module names between their Windows form and the files on disk, then loads a test
 * library by its Windows name and follows the handle through entry lookup, path queries and
 * release. A library exists under two names: the file libVekTestMod.so is loaded, found and
 * reported as VekTestMod.dll. The last test covers failed loads and the null handle, which stands
 * for the running program.
 */
#include "platform/win/module.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ModuleNames, MappedBothWays) {
  struct Case {
    std::string (*fn)(const std::string&);
    const char* in;
    const char* out;
  } cases[] = {
      {win::DllNameToFile, "Pexapi.dll", "libPexapi.so"},
      {win::DllNameToFile, "C:\\a\\Pexapi.DLL", "C:\\a\\libPexapi.so"},
      {win::DllNameToFile, "libx.so", "libx.so"},
      {win::DllNameToFile, ".dll", ".dll"},
      {win::FileNameToDll, "/opt/libPexapi.so", "/opt/Pexapi.dll"},
      {win::FileNameToDll, "Pexapi.so", "Pexapi.so"},
      {win::ExeNameToFile, "bin\\EvalHost.exe", "bin\\EvalHost"},
      {win::ExeNameToFile, "EvalHost", "EvalHost"},
      {win::FileNameToExe, "/stage/EvalHost", "/stage/EvalHost.exe"},
      {win::FileNameToExe, "/stage.d/run.sh", "/stage.d/run.sh"},
  };
  // Names that do not fit the pattern come back unchanged, such as ".dll" with no stem or
  // "Pexapi.so" without the lib prefix.
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

TEST(Module, LoadsLibraryBySystemNameInAnyCase) {
  std::string dir = VEK_TEST_BIN_DIR;
  HMODULE m = LoadLibrary((dir + "\\vektestmod.DLL").c_str());
  ASSERT_NE(m, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(m, "VekTestModAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // A second load gives the same module and the same globals.
  HMODULE again = LoadLibrary((dir + "/VekTestMod.dll").c_str());
  EXPECT_EQ(again, m);
  auto next = reinterpret_cast<int (*)()>(GetProcAddress(again, "VekTestModNext"));
  // The counter goes on from 1 to 2 across calls.
  EXPECT_EQ(next(), 1);
  EXPECT_EQ(next(), 2);

  EXPECT_EQ(GetModuleHandle("VekTestMod.dll"), m);
  EXPECT_EQ(GetModuleHandleFromAddress(reinterpret_cast<const void*>(answer)), m);
  char name[4096];
  DWORD n = GetModuleFileName(m, name, sizeof name);
  EXPECT_EQ(std::string(name, n), dir + "/VekTestMod.dll");
  EXPECT_EQ(GetModuleFilePath(m), dir + "/libVekTestMod.so");
  char tiny[5];
  // Five bytes hold four characters and the terminator at index 4; the full buffer size is
  // returned to signal the cut.
  EXPECT_EQ(GetModuleFileName(m, tiny, sizeof tiny), sizeof tiny);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tiny[4], 0);

  // Two loads were made, so two releases are due.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(m));
}

TEST(Module, MissingLibraryAndProgramModule) {
  EXPECT_EQ(LoadLibrary("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(GetModuleHandle("NoSuchLibrary.dll"), nullptr);

  EXPECT_EQ(GetModuleFilePath(nullptr), win::ProgramPath());
  char name[4096];
  DWORD n = GetModuleFileName(nullptr, name, sizeof name);
  // The reported name gains ".exe", which the file itself lacks.
  EXPECT_EQ(std::string(name, n), win::ProgramPath() + ".exe");
  EXPECT_EQ(win::ProgramFolder(), std::filesystem::path(win::ProgramPath()).parent_path().string());
}
