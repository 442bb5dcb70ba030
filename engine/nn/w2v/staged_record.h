#pragma once
// The record beside a staged copy of the weights ("<copy>.record", a few lines of text): which
// source weights file the copy was made from, that file's identity when it was last checked (its
// size, modification and change times, inode and device) and its SHA-256 then, and the verdict
// of that check. While the source's identity stays the recorded one, a start trusts the
// recorded SHA-256 instead of reading the source again; any change to the file (a new revision,
// a swap with another of the same size and time, kept with cp -p, rsync -a or tar) changes its
// change time or inode, and the source is checked in full again. A source found damaged is
// recorded as such, so a later start refuses it at once and says why.
#include <cstdint>
#include <string>

namespace w2v {

// What identifies a file's contents without reading them.
struct file_identity {
  std::uint64_t size = 0, inode = 0, device = 0;
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  bool operator==(const file_identity&) const = default;
};

struct staged_record {
  std::string source;  // the source weights file's canonical path
  file_identity identity;
  std::string sha256;    // the source's, at the check
  bool damaged = false;  // the source failed its check (reason says how)
  std::string reason;
  // The model folder the copy was made for (canonical), and the SHA-256 its weights file must have
  // there: the hub's name of its blob, or, for a file of a hub snapshot that is no blob of the
  // cache, the digest it had when it was first staged. Empty for a user's folder.
  std::string origin, pinned;
};

// The file's identity (links followed). False and *error when it cannot be had.
bool read_file_identity(const std::string& path, file_identity* out, std::string* error);

// The record's path beside a copy.
std::string staged_record_path(const std::string& copy_path);

// Reads a record; false when there is none or it is not one of this form.
bool read_staged_record(const std::string& path, staged_record* out);
// Writes a record through a temporary file renamed into place. False and *error otherwise.
bool write_staged_record(const std::string& path, const staged_record& record, std::string* error);

}  // namespace w2v
