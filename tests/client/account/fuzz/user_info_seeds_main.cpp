// Writes the seeds of the fuzz target user_info with the stored user list's own writers:
//   build/tests/user_info_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/account/user_info_file.h"
#include "platform/crypt/protect.h"
#include "platform/win/file.h"

namespace {

// The parameters are the fields that differ between the sample users; fields not set here keep the
// defaults of UserRow.
UserRow Sample(const char* account, const char* name, const char* token, int grade) {
  UserRow row;
  row.Account = account;
  row.Name = name;
  row.Cover = "https://img.example/head.png";
  row.CoverID = "77";
  row.Token = token;
  row.Password = "";
  row.Mail = "student@example.org";
  row.School_year_id = 2024;
  row.Grade_id = grade;
  row.Province_id = 44;
  row.City_id = 4403;
  row.PrivacyVersion = "v3";
  return row;
}

// The path is printed only once the file is written, so the output lists the seeds that really
// exist.
bool Write(const std::filesystem::path& file, const CString& text) {
  if (!win::WriteFileBytes(file.string(), text.str())) return false;
  std::printf("%s\n", file.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: user_info_seeds <corpus folder>\n");
    // 2 means wrong usage, while 1 at the end means that a seed could not be written.
    return 2;
  }
  const std::filesystem::path out = std::filesystem::path(argv[1]) / "user_info";
  // Creates missing parent folders too, and an existing folder is no error.
  std::filesystem::create_directories(out);
  // Tokens are protected with a key made for the seeds only.
  const std::filesystem::path keys = std::filesystem::temp_directory_path() / "user_info_seeds_keys";
  // Must precede the first EncodeUsers, which protects the tokens.
  secret::SetKeyFolder(keys.string());
  bool ok = true;
  // The &= does not short-circuit, so the remaining seeds are still written after one fails. The
  // second user has an empty token, which covers that case too.
  ok &= Write(out / "users_two", CUserInfoFile::EncodeUsers({Sample("13800000001", "李雷", "token-a", 8),
                                                             Sample("13800000002", "Han Meimei", "", 9)}));
  ok &= Write(out / "users_none", CUserInfoFile::EncodeUsers({}));
  // The last row carries quotes, a backslash and an empty time, so the seed includes escaped text.
  ok &= Write(out / "config_rows",
              CUserInfoFile::EncodeConfig({{"System", "ActiveUser", "13800000001", "2026-01-02 03:04:05"},
                                           {"Translate", "Switch", "1", "2026-01-02 03:04:05"},
                                           {"Guide", "Translate", "\"quoted\" \\ text", ""}}));
  std::filesystem::remove_all(keys);
  return ok ? 0 : 1;
}
