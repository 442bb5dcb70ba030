/*
 * Keeps a small text record of a weights file's identity and check result, one "key value" pair a
 * line below a fixed first line. The writer flattens free text to single lines, and the reader
 * depends on that because it splits by line. Writing goes to a temporary file that is then
 * renamed, so readers see the old record or the whole new one.
 */
#include "engine/nn/w2v/staged_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace w2v {

namespace {

// Must match the first line exactly; changing it makes read_staged_record() refuse every record
// written before.
constexpr char k_form[] = "vek-w2v-record 1";

// A record's text value on one line: line breaks would end it early.
std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

bool read_file_identity(const std::string& path, file_identity* out, std::string* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "model.safetensors: cannot be read (" + std::string(errno ? std::strerror(errno) : "not a regular file") +
             "): " + path;
    return false;
  }
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->inode = static_cast<std::uint64_t>(st.st_ino);
  out->device = static_cast<std::uint64_t>(st.st_dev);
  // Seconds and nanoseconds in one number: 10 s and 5 ns give 10000000005.
  out->mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out->ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

std::string staged_record_path(const std::string& copy_path) { return copy_path + ".record"; }

bool read_staged_record(const std::string& path, staged_record* out) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != k_form) return false;
  staged_record r;
  bool has_sha = false, has_source = false;
  while (std::getline(in, line)) {
    // Only the first space separates, so a path containing spaces stays whole in value.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    std::istringstream v(value);
    // Lines may come in any order, and unknown keys are skipped.
    if (key == "source") has_source = !(r.source = value).empty();
    else if (key == "size") v >> r.identity.size;
    else if (key == "mtime_ns") v >> r.identity.mtime_ns;
    else if (key == "ctime_ns") v >> r.identity.ctime_ns;
    else if (key == "inode") v >> r.identity.inode;
    else if (key == "device") v >> r.identity.device;
    else if (key == "sha256") has_sha = !(r.sha256 = value).empty();
    else if (key == "verdict") r.damaged = value == "damaged";
    else if (key == "reason") r.reason = value;
    else if (key == "origin") r.origin = value;
    else if (key == "pinned") r.pinned = value;
  }
  // The source and the digest are required. Without them the record is refused and *out is left
  // untouched.
  if (!has_source || !has_sha) return false;
  *out = r;
  return true;
}

bool write_staged_record(const std::string& path, const staged_record& r, std::string* error) {
  // The process id keeps two processes from writing the same temporary file, and staying in the
  // same folder lets rename replace the record in one step.
  const std::string temp = path + ".part-" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    out << k_form << "\nsource " << one_line(r.source) << "\nsize " << r.identity.size << "\nmtime_ns "
        << r.identity.mtime_ns << "\nctime_ns " << r.identity.ctime_ns << "\ninode " << r.identity.inode
        << "\ndevice " << r.identity.device << "\nsha256 " << r.sha256 << "\nverdict "
        << (r.damaged ? "damaged" : "good") << "\n";
    if (r.damaged) out << "reason " << one_line(r.reason) << "\n";
    if (!r.origin.empty()) out << "origin " << one_line(r.origin) << "\n";
    if (!r.pinned.empty()) out << "pinned " << one_line(r.pinned) << "\n";
    // Flushed before the test, so that a failure to write buffered text, such as on a full disk,
    // is noticed.
    out.flush();
    if (!out) {
      *error = "the record of the staged weights cannot be written: " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    *error = "the record of the staged weights cannot be written (" + std::string(std::strerror(errno)) + "): " + path;
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace w2v
