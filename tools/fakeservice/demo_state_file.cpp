/*
 * Turns a phone into a file name, then reads, replaces or deletes files under one folder. The name
 * from NameOf is what Read and Write expect; they join it to the folder unchecked, so an empty
 * result has to be caught before either is called. Nothing but the folder's path is held between
 * calls, and no lock is taken here. Failures come back as text through the caller's string.
 */
#include "tools/fakeservice/demo_state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fake {

namespace fs = std::filesystem;
using demo_school::Json;

namespace {

constexpr const char* kPrefix = "student-";
constexpr const char* kSuffix = ".json";

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes all of the text to the descriptor; false on an error.
bool WriteAll(int fd, const std::string& text) {
  // A write may take fewer bytes than asked, so the loop resumes at the first unwritten one: if 10
  // bytes are due and 4 go out, the next call starts at offset 4 with 6 left. Empty text succeeds
  // without a write.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

DemoStateFile::DemoStateFile(std::string folder) : folder_(std::move(folder)) {}

std::string DemoStateFile::NameOf(const std::string& phone) {
  if (phone.empty() || phone.size() > 64) return "";
  for (char c : phone) {
    // Dots and slashes fail this test, so "../x" yields "" while "a-1" yields "student-a-1.json".
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    if (!plain) return "";
  }
  return kPrefix + phone + kSuffix;
}

Json DemoStateFile::Read(const std::string& name, std::string* message) const {
  message->clear();
  const std::string path = PathOf(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Json(nullptr, &cJSON_Delete);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  in.close();
  const std::string text = bytes.str();
  Json state(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
  std::string why;
  if (!state) {
    why = "it is not JSON";
  } else if (!cJSON_IsObject(state.get())) {
    // The version is looked up only once the root is known to be an object.
    why = "it is not a JSON object";
  } else if (demo_school::Number(state.get(), "version") != kVersion) {
    why = "it is not of version " + std::to_string(kVersion);
  }
  if (why.empty()) return state;
  // Kept aside, so that nothing is lost; the student starts afresh.
  const std::string aside = path + ".bad";
  std::error_code ec;
  fs::rename(path, aside, ec);
  *message = "the kept progress " + path + " is not readable (" + why + "): the student starts afresh" +
             (ec ? " (the file could not be moved aside: " + ec.message() + ")" : ", the file kept as " + aside);
  return Json(nullptr, &cJSON_Delete);
}

// The text is stored unchecked; Read later moves it aside unless it is an object with the current
// version.
bool DemoStateFile::Write(const std::string& name, const std::string& text, std::string* error) const {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // An existing folder is no error, so the code is tested, not the call's result.
  if (ec) {
    *error = "cannot make " + folder_ + ": " + ec.message();
    return false;
  }
  const std::string path = PathOf(name);
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = Errno("cannot write " + temporary);
    return false;
  }
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  // The message is built before close, which may change errno.
  const std::string writeError = written ? "" : Errno("cannot write " + temporary);
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = written ? Errno("cannot rename " + temporary + " to " + path) : writeError;
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or flushed does not fail the write, as the file already has its
  // name.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool DemoStateFile::RemoveAll(std::string* error) const {
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return true;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    const std::string name = e.path().filename().string();
    const std::string suffix = kSuffix;
    // The size test keeps the subtraction below from wrapping. "student-1.json.bad" ends
    // differently and stays.
    const bool student = name.rfind(kPrefix, 0) == 0 && name.size() > suffix.size() &&
                         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!student && name != kStartName) continue;
    // A file already gone gives false without an error and is passed over.
    if (!fs::remove(e.path(), ec) && ec) {
      *error = "cannot remove " + e.path().string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) {
    *error = "cannot read " + folder_ + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace fake
