/*
 * Exercises the registry calls against file-backed stores kept in a scratch folder. The fixture
 * points the user and machine stores there through environment variables, so a test writes through
 * a key handle, closes it, and reads back through a new one or inspects the store file itself. Key
 * and value names match without regard to case, and results come as return codes. The tests also
 * cover access rights, damaged stores, writers on several threads, and the installed machine
 * store, which is chosen apart from the environment.
 */
#include "platform/win/registry.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/platform/win/testutil/winsys.h"

using namespace winsys_test;

namespace {

// Member order matters: dir_ is built first because the two variables take their paths from it,
// and it is destroyed last, after both variables' scopes have ended.
class Registry : public ::testing::Test {
 protected:
  ScratchDir dir_;
  ScopedEnv user_{"XDG_DATA_HOME", dir_ / "data"};
  ScopedEnv machine_{"VEK_HKLM_DIR", dir_ / "hklm"};
};

// The size includes the terminating NUL, so the 19 characters of "2024-05-01 08:00:00" are stored
// as 20 bytes.
LONG SetString(HKEY k, const char* name, const std::string& value) {
  return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
}

LONG SetDword(HKEY k, const char* name, DWORD value) {
  return RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Reads a string value, or the default when the key or value is missing.
std::string ReadString(HKEY root, const char* subKey, const char* name, const std::string& def) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, subKey, 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return def;
  // A value that does not fit in 260 bytes with its terminator makes the query fail, and the
  // caller then gets def, as it does for a value that is not REG_SZ.
  char buf[260] = {};
  DWORD size = sizeof buf;
  DWORD type = 0;
  LONG rc = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : def;
}

}  // namespace

TEST_F(Registry, StringAndDwordRoundTripIgnoringCase) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &k, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetString(k, "InstallDate", "2024-05-01 08:00:00"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(k, "Runs", 3), ERROR_SUCCESS);
  // The store is line-based text that uses % for escapes, so a line break or % in a name or value
  // has to be escaped on writing and restored on reading.
  EXPECT_EQ(SetString(k, "Name with %, blanks\nand 中文", "值 % \n x"), ERROR_SUCCESS);
  RegCloseKey(k);

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\vekkey", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no buffer, the query succeeds and reports just the type and the size needed.
  ASSERT_EQ(RegQueryValueEx(k, "installdate", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 20u);
  char small[4];
  // The size is both input and output: it now holds 20 from the last query and must be set to the
  // real buffer size before each call.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(k, "InstallDate", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  // Even when the buffer is too small, the size comes back as the full 20 bytes, so a caller can
  // allocate and retry.
  EXPECT_EQ(size, 20u);
  DWORD runs = 0;
  size = sizeof runs;
  EXPECT_EQ(RegQueryValueEx(k, "RUNS", nullptr, &type, reinterpret_cast<BYTE*>(&runs), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(runs, 3u);
  RegCloseKey(k);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, "Software\\VEKKey", "Name with %, blanks\nand 中文", ""), "值 % \n x");

  // Creating a key that exists opens it, here under another spelling, and the disposition tells
  // the two cases apart.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\vekkey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
  EXPECT_EQ(win::RegistryFile(HKEY_LOCAL_MACHINE), dir_ / "hklm/machine.reg");
}

TEST_F(Registry, MissingKeysAndValuesGiveErrorsAndDefaults) {
  HKEY k = nullptr;
  // A marker value, so that a call which sets the last error can be noticed below.
  SetLastError(ERROR_TIMEOUT);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);  // answered by the result, the last error untouched
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\Nobody", "x", "default"), "default");
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Vek", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\Vek", "Missing", "default"), "default");
  // The user and machine stores are separate; classes live under the user's Software\Classes.
  EXPECT_EQ(SetString(k, "Where", "user"), ERROR_SUCCESS);
  // The same path and name in the machine store must not see what was just written for the user.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, "Software\\Vek", "Where", "none"), "none");
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "VEK", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The empty name is the key's default value; the read below reaches the same value with a null
  // name.
  EXPECT_EQ(SetString(k, "", "URL:VEK Protocol"), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\Classes\\Vek", nullptr, ""), "URL:VEK Protocol");
  EXPECT_EQ(win::RegistryFile(HKEY_CURRENT_USER), dir_ / "data/Vek/registry/user.reg");
}

TEST_F(Registry, DeletesAndAccessRules) {
  HKEY k = nullptr;
  // One call makes the whole path, A and A\B included, which the deletes below rely on.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetDword(k, "v", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, "v"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "a\\b\\c"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(k, "v", 1), ERROR_KEY_DELETED);  // the open handle's key is gone
  RegCloseKey(k);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B\\C"), ERROR_FILE_NOT_FOUND);

  // Deleting C leaves its parent A\B in place, so this open succeeds.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(k, "v", 1), ERROR_ACCESS_DENIED);
  // Access is checked before the data: a REG_DWORD with no bytes is malformed too, yet the
  // read-only handle is what gets reported.
  EXPECT_EQ(RegSetValueEx(k, "v", 0, REG_DWORD, nullptr, 0), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  // k still holds the old handle value after the close; closing it again is reported as an error.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  DWORD three = 3;
  // A REG_DWORD must be exactly 4 bytes, so 3 are refused even with full access.
  EXPECT_EQ(RegSetValueEx(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 3), ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
}

TEST_F(Registry, CorruptStoreGivesErrorsAndIsKeptAsItIs) {
  std::string file = dir_ / "hklm/machine.reg";
  const char* bodies[] = {
      "not a registry file\n",
      "VEKREG1\nV :x 1 00\n",             // a value before any key
      "VEKREG1\nK :A\nV :x 1 0g\n",       // bad hex
      "VEKREG1\nK :A\nV :x one 00\n",     // bad type
      "VEKREG1\nK :A%4\n",                // cut escape
      "VEKREG1\nK :A\nX\n",               // unknown record
  };
  for (const char* body : bodies) {
    WriteText(file, body);
    HKEY k = nullptr;
    // One bad line spoils the whole store: key A is refused even where its own "K :A" line is well
    // formed.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &k), ERROR_BADDB) << body;
    // Creating must fail as well, since rewriting the store from a partial read would drop
    // whatever could not be parsed.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_BADDB)
        << body;
    EXPECT_EQ(ReadText(file), body);
  }
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
  // Each call reads and rewrites the whole store under the file lock.
  std::vector<std::thread> threads;
  // Four threads write 20 values each under distinct names, such as "t2-7". If two rewrites
  // overlapped, one would drop the other's value, and it would be missing among the 80 read below.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      HKEY k = nullptr;
      // Each thread opens its own handle; whichever comes first creates the key and the others
      // open it.
      RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Vek\\Stress", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
      for (int i = 0; i < 20; ++i) {
        std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
        SetDword(k, name.c_str(), static_cast<DWORD>(i));
      }
      RegCloseKey(k);
    });
  }
  for (auto& th : threads) th.join();
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Vek\\Stress", 0, KEY_READ, &k), ERROR_SUCCESS);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 20; ++i) {
      std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
      // 999 is outside the written range 0 to 19, so a value that was never filled in cannot pass
      // for a stored one.
      DWORD v = 999, size = sizeof v;
      EXPECT_EQ(RegQueryValueEx(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS)
          << name;
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  }
  RegCloseKey(k);
}

// The installation's own machine store is the one HKEY_LOCAL_MACHINE names by default, wherever
// $VEK_HKLM_DIR points: beside the program's folder, or the folder the program set for itself.
TEST_F(Registry, TheInstalledStoreIsNeverMovedByTheEnvironment) {
  EXPECT_EQ(win::RegistryFile(HKEY_LOCAL_MACHINE), dir_ / "hklm/machine.reg");
  EXPECT_EQ(win::RegistryFile(win::HKEY_INSTALLED_MACHINE),
            win::InstalledStoreFolderOf(win::ProgramFolder()) + "/machine.reg");
  // The store is a "registry" folder beside the program's: a trailing slash is ignored and
  // backslashes are read as slashes, so both spellings of /opt/vek give /opt/registry.
  EXPECT_EQ(win::InstalledStoreFolderOf("/opt/vek/"), "/opt/registry");
  EXPECT_EQ(win::InstalledStoreFolderOf("\\opt\\vek"), "/opt/registry");

  // Set before the first write through HKEY_INSTALLED_MACHINE, so that the key lands in the
  // scratch folder and not beside the test program.
  win::SetInstalledStoreFolder(dir_ / "installed");
  EXPECT_EQ(win::RegistryFile(win::HKEY_INSTALLED_MACHINE), dir_ / "installed/machine.reg");
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(win::HKEY_INSTALLED_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetString(k, "UpdaterPublicKey", "installed"), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                           nullptr),
            ERROR_SUCCESS);
  // The same key and value name gets a different text in each store, so the reads below show which
  // store answered.
  EXPECT_EQ(SetString(k, "UpdaterPublicKey", "redirected"), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadString(win::HKEY_INSTALLED_MACHINE, "SOFTWARE\\VEKKey", "UpdaterPublicKey", ""), "installed");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", "UpdaterPublicKey", ""), "redirected");
  {
    // Without the variable, HKEY_LOCAL_MACHINE is the installation's store.
    ScopedEnv none("VEK_HKLM_DIR", "");
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", "UpdaterPublicKey", ""), "installed");
  }
  win::SetInstalledStoreFolder("");
}
