// Device id, install date, adapter MAC texts, the device change check and the URL protocol
// class, on scratch machine and user stores and a replaced adapter list.
#include "client/app/device_identity.h"

#include <gtest/gtest.h>

#include <optional>

#include "client/core/app_paths.h"
#include "client/core/md5.h"
#include "client/core/vek_global.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Pins down how the device id is made: a short MD5 over three registry texts joined without a
// separator, then a bar and the short MD5 of a MAC text if an adapter has one. The fixture points
// the registry stores at scratch folders through environment variables and swaps the adapter
// source for a fixed list. A test sets machine values and adapters first, then calls the client
// function and compares. The change check keeps the last id in the Config table of the test
// database. The adapter source is process-wide, so TearDown must take the test's list out again.
win::NetworkAdapter Adapter(const std::string& name, UINT type, std::vector<BYTE> mac) {
  win::NetworkAdapter a;
  a.name = name;
  a.type = type;
  a.mac = std::move(mac);
  return a;
}

// The second argument asks for the short form, 16 hex digits in capitals.
std::string Short(const std::string& text) { return Cmd5Util::MD5(text.c_str(), true); }

class DeviceIdentityTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    stores_.emplace("/tmp/vek-devid-XXXXXX");
    // The variables hold paths below the scratch folder, so stores_ has to exist first.
    hklm_.emplace("VEK_HKLM_DIR", stores_->path() + "/hklm");
    data_.emplace("XDG_DATA_HOME", stores_->path() + "/data");
    win::CreateDirectories(stores_->path() + "/hklm");
    // Starts with no adapters, so those of the machine running the test cannot get into an id.
    SetAdapters({});
  }
  void TearDown() override {
    win::SetNetworkAdapterSource(nullptr);
    // Undone in the reverse order of SetUp, so the variables go before the folder they point into.
    data_.reset();
    hklm_.reset();
    stores_.reset();
    DbFixture::TearDown();
  }
  void SetAdapters(std::vector<win::NetworkAdapter> adapters) {
    // The list is captured by copy because the source is called long after this method has
    // returned.
    win::SetNetworkAdapterSource([adapters] { return adapters; });
  }
  // withNul decides whether the stored length counts the terminator, so tests can lay down values
  // of either kind. A failed assertion leaves only this helper, not the calling test.
  static void WriteMachine(const char* subKey, const char* name, const std::string& value, bool withNul = true) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + (withNul ? 1 : 0)));
    RegCloseKey(key);
  }
  // Gives nullopt when the key or the value is missing, and also when the value does not fit the
  // buffer; an empty value gives an empty string.
  static std::optional<std::string> ReadText(HKEY root, const char* subKey, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    char data[600] = {};
    // One byte of the zeroed buffer is held back, so a value stored without a terminator still
    // ends in a zero.
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    // Closed before the result is looked at, so both ways out release the key.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return std::string(data);
  }
  void MachineValues(const std::string& productId, const std::string& guid, const std::string& date) {
    WriteMachine("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductId", productId);
    WriteMachine("SOFTWARE\\Microsoft\\Cryptography", "MachineGuid", guid);
    WriteMachine("SOFTWARE\\VEKKey", "InstallDate", date, false);
  }
  std::string StoredProductId() { return Text("select Value from Config where Section='System' and Entry='ProductID'"); }

  std::optional<testutil::ScratchDir> stores_;
  std::optional<testutil::ScopedEnv> hklm_, data_;
};

// The full digest of the empty text is D41D8CD98F00B204E9800998ECF8427E; the short form is its
// middle, digits 9 to 24. This fixed value anchors the other tests, which compute their expected
// ids with the same helper.
TEST_F(DeviceIdentityTest, ShortMd5OfTheEmptyText) { EXPECT_EQ(Short(""), "8F00B204E9800998"); }

TEST_F(DeviceIdentityTest, DeviceIdIsTheMachineTextThenTheFirstSixByteMac) {
  MachineValues("00330-80000-00000-AA123", "4c4c4544-0042-3510-8052-b7c04f4d3132", "2023-05-06 07:08:09");
  // Product id, machine GUID and install date in that order, with nothing between them: "...AA123"
  // runs straight into "4c4c4544...".
  const std::string part1 =
      Short("00330-80000-00000-AA1234c4c4544-0042-3510-8052-b7c04f4d31322023-05-06 07:08:09");
  // With no adapter, or only a loopback without an address and a tunnel with four bytes, the id is
  // the first part alone, without a bar.
  struct Case {
    std::vector<win::NetworkAdapter> adapters;
    std::string expected;
  } cases[] = {
      {{}, part1},
      {{Adapter("lo", win::kAdapterLoopback, {}), Adapter("tun0", win::kAdapterOther, {1, 2, 3, 4})}, part1},
      // Any type counts for the id, the first one with six bytes wins.
      {{Adapter("docker0", win::kAdapterOther, {0x02, 0x42, 0xac, 0x11, 0x00, 0x02}),
        Adapter("eth0", win::kAdapterEthernet, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e})},
       part1 + "|" + Short("02-42-AC-11-00-02")},
  };
  for (const Case& c : cases) {
    SetAdapters(c.adapters);
    EXPECT_EQ(GetDeviceId(), c.expected);
  }
  // The log gathers over the loop: the failure comes from the cases without a usable address, the
  // address line from the last one.
  EXPECT_NE(Log().find("Fail to get Mac address"), std::string::npos);
  EXPECT_NE(Log().find("Mac address: 02-42-AC-11-00-02"), std::string::npos);
}

TEST_F(DeviceIdentityTest, SameRegistryValuesDifferentMacsShareThePartOne) {
  MachineValues("P", "G", "2020-01-01 00:00:00");
  SetAdapters({Adapter("eth0", win::kAdapterEthernet, {1, 2, 3, 4, 5, 6})});
  std::string a = GetDeviceId();
  SetAdapters({Adapter("eth0", win::kAdapterEthernet, {1, 2, 3, 4, 5, 7})});
  std::string b = GetDeviceId();
  // Sixteen digits, the bar at index 16 and sixteen more make 33 characters, so the second part
  // starts at 17.
  EXPECT_EQ(a.substr(0, 16), b.substr(0, 16));
  EXPECT_NE(a.substr(17), b.substr(17));
  EXPECT_EQ(a.size(), 33u);
}

TEST_F(DeviceIdentityTest, MachineTextStaysWithinItsBuffer) {
  // A ProductId that leaves no room for the others: the later values are left out.
  MachineValues(std::string(250, 'p'), "0123456789abcdef", "2020-01-01 00:00:00");
  // The 250 characters fit, but neither the 16 of the GUID nor the 19 of the date fit after them.
  // A value is dropped whole, not cut, or the hash would differ.
  EXPECT_EQ(GetDeviceId(), Short(std::string(250, 'p')));
  // A ProductId that does not fit at all is left out itself.
  MachineValues(std::string(300, 'p'), "G", "D");
  // Dropping the first value does not stop the later ones: "G" and "D" are still joined.
  EXPECT_EQ(GetDeviceId(), Short("GD"));
}

TEST_F(DeviceIdentityTest, InstallDateIsWrittenOnceWithoutTerminator) {
  EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", "InstallDate").has_value());
  EnsureInstallDate();
  std::optional<std::string> first = ReadText(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", "InstallDate");
  ASSERT_TRUE(first.has_value());
  // Nineteen characters is the length of a text like 2001-02-03 04:05:06, with a dash at index 4
  // and a colon at 13.
  ASSERT_EQ(first->size(), 19u);
  EXPECT_EQ((*first)[4], '-');
  EXPECT_EQ((*first)[13], ':');
  // A date far in the past replaces the fresh one, so a second write by either call below would
  // show.
  WriteMachine("SOFTWARE\\VEKKey", "InstallDate", "2001-02-03 04:05:06", false);
  EnsureInstallDate();
  GetDeviceId();
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", "InstallDate"), "2001-02-03 04:05:06");
}

TEST_F(DeviceIdentityTest, WithoutMachineGuidTheSystemMachineIdStandsIn) {
  WriteMachine("SOFTWARE\\VEKKey", "InstallDate", "D", false);
  std::string machineId = testutil::ReadText("/etc/machine-id");
  while (!machineId.empty() && machineId.back() == '\n') machineId.pop_back();
  // The missing product id adds nothing, so the text is the machine id, without its line end,
  // followed by the date.
  EXPECT_EQ(GetDeviceId(), Short(machineId + "D"));
}

// One shared part is enough to count as the same device, wherever it stands: "B|A" and "A" match
// through A. The comparison is case-sensitive, so "A|B" and "a|b" count as changed, while a first
// run without a stored id does not.
TEST_F(DeviceIdentityTest, DeviceChangeComparesTheParts) {
  struct Case {
    const char* stored;  // null: no row
    const char* current;
    bool changed;
  } cases[] = {
      {nullptr, "A|B", false}, {"A|B", "A|B", false}, {"A|B", "A|C", false}, {"A|B", "C|D", true},
      {"A", "A|C", false},     {"B|A", "A", false},   {"A|B", "a|b", true},
  };
  for (const Case& c : cases) {
    Exec("delete from Config where Section='System' and Entry='ProductID'");
    if (c.stored) CConfigTable::SetValueNow("System", "ProductID", c.stored);
    EXPECT_EQ(CheckDeviceChanged(c.current), c.changed) << (c.stored ? c.stored : "-") << " -> " << c.current;
    // The current id is stored whatever the answer, replacing the old row, so a change is reported
    // only once.
    EXPECT_EQ(StoredProductId(), c.current);
    EXPECT_EQ(Int("select count(*) from Config where Section='System' and Entry='ProductID'"), 1);
  }
}

TEST_F(DeviceIdentityTest, UrlProtocolIsRegisteredOnceAndAnExistingKeyIsLeftAlone) {
  RegisterUrlProtocol();
  std::string program = dir_ + "\\Vek.exe";
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, "VEK", "URL Protocol"), program);
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, "VEK\\DefaultIcon", ""), program + ",1");
  // Both the program and the %1 argument are in quotes, so a path or link with spaces stays one
  // argument.
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, "VEK\\shell\\open\\command", ""), "\"" + program + "\" \"%1\"");
  // The class is the user's: it sits in the user store.
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Classes\\VEK", "URL Protocol"), program);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "VEK", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const std::string old = "C:\\Old\\Vek.exe";
  RegSetValueEx(key, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()), old.size());
  RegCloseKey(key);
  // With another app directory a second registration would write a different path, so finding the
  // old value proves the key was left alone.
  AppPaths::SetAppDirectoryForTest("/elsewhere");
  RegisterUrlProtocol();
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, "VEK", "URL Protocol"), old);
}

// Stricter than the device id, which takes any adapter type: docker0 has six bytes but is passed
// over. Between wireless and Ethernet the list order decides, so wlan0 wins by standing before
// eth0.
TEST_F(DeviceIdentityTest, MacAddressTakesEthernetOrWirelessOnly) {
  struct Case {
    std::vector<win::NetworkAdapter> adapters;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{Adapter("docker0", win::kAdapterOther, {1, 2, 3, 4, 5, 6})}, ""},
      {{Adapter("docker0", win::kAdapterOther, {1, 2, 3, 4, 5, 6}),
        Adapter("wlan0", win::kAdapterWireless, {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}),
        Adapter("eth0", win::kAdapterEthernet, {9, 9, 9, 9, 9, 9})},
       "DE-AD-BE-EF-00-01"},
  };
  for (const Case& c : cases) {
    SetAdapters(c.adapters);
    EXPECT_EQ(SystemInfo::GetMacAddress(), c.expected);
  }
}

TEST_F(DeviceIdentityTest, SystemFacts) {
  EXPECT_FALSE(SystemInfo::GetSystemName().empty());
  int bits = SystemInfo::GetOSBits();
  EXPECT_TRUE(bits == 32 || bits == 64);
  // The 64-bit registry view must be asked for exactly when the system is 64-bit.
  EXPECT_EQ(bits == 64, RegistryViewFlag() == KEY_WOW64_64KEY);
  int major = 0, minor = 0;
  EXPECT_FALSE(SystemInfo::GetWkstaVersion(major, minor));
  GetNativeSystemInfoSafe(nullptr);  // nothing for a null argument
}

}  // namespace
