/*
 * Exercises encryption of stored values under a key file kept in a per-user folder. Each test
 * points the key folder into its own scratch directory; Protect creates the key there on first
 * use, and later calls read it back. Values are then opened in binary and text form, through the
 * strict Unprotect calls and through UnprotectOrPlain, which also passes old plain values along.
 * The remaining tests spoil the blob, the key or the folder and expect an empty result with an
 * error.
 */
#include "platform/crypt/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/platform/win/testutil/scratch.h"

namespace fs = std::filesystem;

namespace {

class ProtectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty root the key folder would become "/user-a", outside the scratch directory.
    ASSERT_FALSE(root_.empty());
    UseKeyFolder("user-a");
  }
  // The key folder is held outside the fixture, so without this it would still name the deleted
  // scratch directory in the next test.
  void TearDown() override { secret::SetKeyFolder(""); }
  std::string UseKeyFolder(const std::string& name) {
    std::string folder = root_ + "/" + name;
    secret::SetKeyFolder(folder);
    return folder;
  }
  static std::string ReadAll(const std::string& path) { return testutil::ReadText(path); }

  // Must stay declared before root_, which is initialized from its path.
  testutil::ScratchDir scratch_{"/tmp/vek-protect-test-XXXXXX"};
  std::string root_ = scratch_.path();
};

TEST_F(ProtectTest, RoundTripsBinaryAndTextForms) {
  // The explicit length 4 keeps the embedded zero byte and what follows it; built from the bare
  // literal, the string would end after "a".
  const std::string values[] = {"", "token-123", "口令 密码", std::string("a\0b\xff", 4), std::string(100000, 'z')};
  for (const std::string& v : values) {
    std::string error = "stale";
    std::string blob = secret::Protect(v, &error);
    ASSERT_FALSE(blob.empty()) << error;
    // Success has to clear the old error text, since callers may reuse one string for several
    // calls.
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(secret::IsProtected(blob));
    EXPECT_EQ(blob.find("token-123"), std::string::npos);
    std::string back;
    ASSERT_TRUE(secret::Unprotect(blob, &back, &error)) << error;
    EXPECT_EQ(back, v);

    std::string text = secret::ProtectText(v, &error);
    EXPECT_EQ(text.rfind(secret::kTextPrefix, 0), 0u) << text;
    EXPECT_TRUE(secret::IsProtectedText(text));
    ASSERT_TRUE(secret::UnprotectText(text, &back, &error)) << error;
    EXPECT_EQ(back, v);
    EXPECT_EQ(secret::UnprotectOrPlain(text, &error), v);
    EXPECT_EQ(secret::UnprotectOrPlain(blob, &error), v);
  }
  // A fresh nonce each time: the same value never gives the same blob.
  EXPECT_NE(secret::Protect("same"), secret::Protect("same"));
}

TEST_F(ProtectTest, KeyFileAndFolderArePrivate) {
  // Neither level exists yet, so the first Protect has to create the parent as well as the folder.
  std::string folder = UseKeyFolder("nested/deeper");
  ASSERT_FALSE(secret::Protect("x").empty());
  struct stat st;
  ASSERT_EQ(::stat((folder + "/protect.key").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The key persists: a second protection uses the same key file.
  std::string key = ReadAll(folder + "/protect.key");
  ASSERT_FALSE(secret::Protect("y").empty());
  EXPECT_EQ(ReadAll(folder + "/protect.key"), key);
}

TEST_F(ProtectTest, TamperedBlobGivesEmptyValueAndError) {
  const std::string blob = secret::Protect("secret-token");
  // Header, nonce, ciphertext and tag. The ciphertext is as long as the twelve characters of the
  // value, which makes 46 bytes; the indexes below rely on this: 0 to 5 are the header, 6 to 17
  // the nonce, 18 to 29 the ciphertext and 30 to 45 the tag.
  ASSERT_EQ(blob.size(), 6u + 12u + 12u + 16u);
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  } cases[] = {
      {"magic", [](std::string& b) { b[0] ^= 1; }},
      {"version", [](std::string& b) { b[4] = 2; }},
      {"reserved header byte", [](std::string& b) { b[5] = 1; }},
      {"nonce", [](std::string& b) { b[8] ^= 0x40; }},
      {"ciphertext", [](std::string& b) { b[20] ^= 0x01; }},
      {"tag", [](std::string& b) { b[b.size() - 1] ^= 0x80; }},
      {"truncated by one", [](std::string& b) { b.pop_back(); }},
      {"only header", [](std::string& b) { b.resize(6); }},
      {"byte appended", [](std::string& b) { b += 'x'; }},
  };
  for (const Case& c : cases) {
    std::string changed = blob;
    c.change(changed);
    std::string plain = "stale", error;
    EXPECT_FALSE(secret::Unprotect(changed, &plain, &error)) << c.what;
    EXPECT_TRUE(plain.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.find("secret-token"), std::string::npos);
    // A change that stops the blob from being recognized is left out here, because
    // UnprotectOrPlain would take it for an old plain value and return it as it is.
    if (secret::IsProtected(changed)) {
      // Stored in a text column, a damaged value reads as empty with an error, never as text.
      error.clear();
      EXPECT_EQ(secret::UnprotectOrPlain(secret::Base64Encode(changed), &error), "") << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

TEST_F(ProtectTest, AnotherUsersKeyCannotOpen) {
  const std::string text = secret::ProtectText("token-of-a");
  ASSERT_FALSE(text.empty());

  // User b has no key yet: opening fails and creates nothing.
  std::string folderB = UseKeyFolder("user-b");
  std::string plain = "stale", error;
  EXPECT_FALSE(secret::UnprotectText(text, &plain, &error));
  EXPECT_TRUE(plain.empty());
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folderB + "/protect.key"));

  // User b with a key of its own.
  ASSERT_FALSE(secret::Protect("b").empty());
  error.clear();
  EXPECT_EQ(secret::UnprotectOrPlain(text, &error), "");
  EXPECT_NE(error.find("another user's key"), std::string::npos) << error;

  // Switching back must pick up the first key again, so a key remembered from user-b's folder
  // would fail here.
  UseKeyFolder("user-a");
  EXPECT_EQ(secret::UnprotectOrPlain(text, &error), "token-of-a");
  EXPECT_TRUE(error.empty());
}

TEST_F(ProtectTest, LegacyPlainValuesReadBackUnchanged) {
  const std::string values[] = {
      "",
      "3f2a9c0d5e",             // an old stored token
      "aGVsbG8=",               // valid base64 of something else
      "VmtEUgEA",               // looks close to the prefix, other magic
      "VmtEU not base64",       // the prefix alone is not enough
      "口令",
  };
  for (const std::string& v : values) {
    std::string error = "stale";
    EXPECT_FALSE(secret::IsProtectedText(v)) << v;
    // The lenient call returns the value without an error, while the strict UnprotectText below
    // refuses the same input. Callers with old data need the first one.
    EXPECT_EQ(secret::UnprotectOrPlain(v, &error), v);
    EXPECT_TRUE(error.empty()) << v;
    std::string plain;
    EXPECT_FALSE(secret::UnprotectText(v, &plain, &error)) << v;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(ProtectTest, UnsafeKeyFileIsRefusedAndKept) {
  std::string folder = UseKeyFolder("user-a");
  // Made while the key is still good, so the failures below come from the state of the key file
  // and not from the blob.
  const std::string blob = secret::Protect("v");
  const std::string keyPath = folder + "/protect.key";
  const std::string key = ReadAll(keyPath);

  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"group readable", [&] { ::chmod(keyPath.c_str(), 0640); }},
      {"world readable", [&] { ::chmod(keyPath.c_str(), 0604); }},
      {"wrong size", [&] { std::ofstream(keyPath, std::ios::binary | std::ios::app) << "x"; }},
      {"symbolic link", [&] {
         // The link leads to the untouched key with its good size and mode, so the refusal can
         // come from the link alone.
         fs::rename(keyPath, folder + "/real.key");
         fs::create_symlink(folder + "/real.key", keyPath);
       }},
  };
  for (const Case& c : cases) {
    c.spoil();
    std::string error, plain;
    EXPECT_TRUE(secret::Protect("w", &error).empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    error.clear();
    EXPECT_FALSE(secret::Unprotect(blob, &plain, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // The key file is left for the user to repair, never replaced.
    EXPECT_TRUE(fs::exists(fs::symlink_status(keyPath))) << c.what;

    // Restore the good key for the next case.
    fs::remove(keyPath);
    // Removing keyPath deletes the link and not its target, so the renamed key has to go
    // separately. In the other cases it does not exist, and remove then just returns false.
    fs::remove(folder + "/real.key");
    {
      // The scope closes the stream, so the key is fully written before it is read again. A newly
      // created file gets its mode from the umask, hence the chmod that follows.
      std::ofstream(keyPath, std::ios::binary) << key;
    }
    ::chmod(keyPath.c_str(), 0600);
    // Proves the key file is good again, so the next case can fail just for its own damage.
    ASSERT_TRUE(secret::Unprotect(blob, &plain, &error)) << error;
  }
}

TEST_F(ProtectTest, DefaultKeyFolderIsTheUsersDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because a later setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  secret::SetKeyFolder("");
  EXPECT_EQ(secret::KeyFolder(), root_ + "/Vek");
  const std::string text = secret::ProtectText("t");
  EXPECT_TRUE(fs::exists(root_ + "/Vek/protect.key"));
  EXPECT_EQ(secret::UnprotectOrPlain(text), "t");
  // A variable that was unset is removed again instead of being left as an empty string, which is
  // a different state for later tests.
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
