#pragma once
// The checks that a model's files are the ones the model hub published. The hub's cache keeps
// each file of a snapshot as a link to blobs/<name> of its repo folder: a large (LFS) file named
// by its SHA-256 (64 hex digits), any other by its git blob SHA-1 (40 hex digits: the SHA-1 of
// "blob <size>\0" and the bytes). Either name can be computed from the bytes and compared. A file
// of a snapshot that is not such a blob (a link that points elsewhere, a plain file) carries no
// name to check: it is treated as a file of a user's folder.
#include <string>

namespace w2v {

// The git blob SHA-1 of bytes, 40 small hex digits.
std::string git_blob_sha1(const std::string& bytes);

// The name of the blob of the hub's cache that path is (links followed), when folder is a
// snapshot of the cache and path lies, links followed, directly in that repo's blobs/ with a name
// of 40 or 64 small hex digits; empty for any other file.
std::string hub_blob_name(const std::string& folder, const std::string& path);

// Why the bytes read from file name of folder are not the hub's: the blob that file is names
// another digest. Empty when they match or the file is no blob of the cache. fetch is the command
// that fetches the model again (for the message; may be empty).
std::string hub_file_refusal(const std::string& folder, const std::string& name, const std::string& bytes,
                             const std::string& fetch);

// The message of a file of the hub found damaged: which digest it has, the one it was published
// with, what to do.
std::string damaged_hub_file(const std::string& name, const std::string& kind, const std::string& got,
                             const std::string& named, const std::string& path, const std::string& fetch);

// The message of a hub snapshot's file that is no blob of the cache (so the digest it had when
// first checked stands for the hub's name) and has changed since.
std::string changed_pinned_file(const std::string& name, const std::string& got, const std::string& pinned,
                                const std::string& path, const std::string& fetch);

}  // namespace w2v
