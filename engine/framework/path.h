#pragma once
// Path helpers of the engine. Engine paths are narrow texts in the '\' form with a 260-byte
// limit; the platform layer maps them at every file-system call.
#include <cstddef>
#include <string>

#include "platform/win/types.h"

namespace scom {

constexpr std::size_t k_max_path = 260;

// Stands for "the library that contains the calling code" in module_dir.
inline HMODULE const k_this_module = reinterpret_cast<HMODULE>(static_cast<std::intptr_t>(-1));

// '/' -> '\', runs of separators collapse to one (a leading pair, as of \\server\share, stays);
// a '\' is appended when the path is absolute and names an existing folder. Works in a buffer of cap bytes
// (the '\' is appended only when it fits). Returns the new length.
std::size_t normalize_path(char* path, std::size_t cap = k_max_path);
std::size_t normalize_path(std::string& path);
// normalize_path with the separator to write ('\' or '/') as an argument: both '/' and '\'
// become sep. The text is rewritten only when something changed.
std::size_t normalize_path_sep(char* path, char sep, std::size_t cap = k_max_path);

// Appends name to the folder in dir (a 260-byte buffer): both normalised, one '\' between them,
// one leading '\' of name dropped; an empty folder becomes name. Returns dir, or null when dir
// is null or the result would not fit (dir then stays as it was). A null name returns dir.
char* path_append(const char* name, char* dir);
// path_append on a copy of dir (at most 259 characters kept); empty when the join is refused.
std::string path_join(const std::string& dir, const std::string& name);
// The same with sep as separator; path_append_sep also refuses (null, dir unchanged) when the
// folder's and the relative path's lengths add up to more than 260.
char* path_append_sep(char* dir, const char* rel, char sep);
std::string path_join_sep(const std::string& dir, const std::string& name, char sep);

// Folder (with its trailing '\') of a module's file: k_this_module = the library of the calling
// code, null = the program. Empty when unknown.
std::string module_dir(HMODULE module);

// True when the path exists and is not a folder.
bool is_existing_file(const std::string& path);

// The normalised path up to and including its last '\' (empty when it has none). buf may be path.
char* path_dir(const char* path, char* buf);
std::string path_dir(const std::string& path);
// path_dir with sep as separator (the path cut to 259 characters first).
std::string path_dir_sep(const std::string& path, char sep);
// The part of the normalised path after its last '\' (the whole path when it has none).
char* path_file_name(const char* path, char* buf);
std::string path_file_name(const std::string& path);
// path_file_name cut at its last '.'.
char* path_base_name(const char* path, char* buf);
std::string path_base_name(const char* path);
// Parent folder of the folder of path, ending in '\'; null or "." means the program's folder.
std::string path_parent(const char* path);
// The same, but null or "." means the folder of the library that contains this code (the module
// file's folder), not the program's.
std::string parent_dir(const char* path);

}  // namespace scom
