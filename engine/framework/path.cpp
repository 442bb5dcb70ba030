#include "engine/framework/path.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string_view>

#include "platform/win/file.h"
#include "platform/win/module.h"

namespace scom {
namespace {

// Copies text into a 260-byte buffer, cut to 259 characters.
char* copy_out(const std::string& text, char* buf) {
  std::size_t n = std::min(text.size(), k_max_path - 1);
  std::memmove(buf, text.data(), n);
  buf[n] = '\0';
  return buf;
}

std::string normalized(const char* path) {
  std::string p = path ? std::string(path).substr(0, k_max_path - 1) : std::string();
  normalize_path(p);
  return p;
}

std::size_t normalize_with(std::string& path, char sep) {
  std::string buf = path;
  buf.resize(path.size() + 2, '\0');
  const std::size_t n = normalize_path_sep(buf.data(), sep, buf.size());
  buf.resize(n);
  path = std::move(buf);
  return n;
}

// Appends name to the folder in dir (a 260-byte buffer), both normalised with sep: one sep
// between them, one leading sep of name dropped; an empty folder becomes name. Null when dir is
// null or the result would not fit (dir unchanged); a null name returns dir.
char* append_core(char* dir, const char* name, char sep) {
  if (!dir) return nullptr;
  if (!name) return dir;
  std::string d(dir, strnlen(dir, k_max_path - 1));
  normalize_with(d, sep);
  std::string n(name);
  normalize_with(n, sep);
  std::string joined;
  if (d.empty()) {
    joined = n;
  } else {
    if (!n.empty() && n[0] == sep) n.erase(0, 1);
    joined = d;
    if (joined.back() != sep) joined += sep;
    joined += n;
  }
  if (joined.size() + 1 > k_max_path) return nullptr;
  std::memcpy(dir, joined.c_str(), joined.size() + 1);
  return dir;
}

// Windows form of a real file path: '/' -> '\'.
std::string to_engine_form(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

void module_dir_anchor() {}

// The parent of the folder base (ending in '\\'): its last folder name dropped, or "..\\" added
// when that name is "..". A base of fewer than two characters gives path back.
std::string parent_of(const std::string& base, const char* path) {
  if (base.size() < 2) return path ? std::string(path) : std::string();
  const std::size_t last = base.back() == '\\' ? base.size() - 1 : base.size();
  const std::size_t prev = base.rfind('\\', last - 1);
  if (prev == std::string::npos) return base;
  const std::string name = base.substr(prev + 1, last - prev - 1);
  if (name == "..") return base + "..\\";
  return base.substr(0, prev) + "\\";
}

}  // namespace

std::size_t normalize_path_sep(char* path, char sep, std::size_t cap) {
  if (!path) return 0;
  const std::size_t len = std::strlen(path);
  std::string out;
  out.reserve(len + 1);
  for (std::size_t r = 0; r < len; ++r) {
    const char c = (path[r] == '/' || path[r] == '\\') ? sep : path[r];
    // Keep the second separator of a leading pair; collapse any other run.
    if (c == sep && !out.empty() && out.back() == sep && !(out.size() == 1 && r == 1)) continue;
    out += c;
  }
  // Only an absolute path is looked up: a relative one would depend on the current folder.
  if (!out.empty() && out[0] == sep && out.back() != sep && out.size() + 2 <= cap && win::IsDirectory(out))
    out += sep;
  if (out != std::string_view(path, len)) std::memcpy(path, out.c_str(), out.size() + 1);
  return out.size();
}

std::size_t normalize_path(char* path, std::size_t cap) { return normalize_path_sep(path, '\\', cap); }

std::size_t normalize_path(std::string& path) { return normalize_with(path, '\\'); }

char* path_append(const char* name, char* dir) { return append_core(dir, name, '\\'); }

char* path_append_sep(char* dir, const char* rel, char sep) {
  if (dir && rel && std::strlen(dir) + std::strlen(rel) > k_max_path) return nullptr;
  return append_core(dir, rel, sep);
}

std::string path_join(const std::string& dir, const std::string& name) { return path_join_sep(dir, name, '\\'); }

std::string path_join_sep(const std::string& dir, const std::string& name, char sep) {
  char buf[k_max_path];
  copy_out(dir, buf);
  if (!path_append_sep(buf, name.c_str(), sep)) return std::string();
  return buf;
}

std::string module_dir(HMODULE module) {
  std::string file;
  if (module == k_this_module) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&module_dir_anchor), &info) && info.dli_fname && info.dli_fname[0]) {
      char real[PATH_MAX];
      if (std::strchr(info.dli_fname, '/') && realpath(info.dli_fname, real)) file = real;
    }
    // The program itself: its loader record carries no usable path.
    if (file.empty()) file = win::ProgramPath();
  } else if (!module) {
    file = win::ProgramPath();
  } else {
    file = GetModuleFilePath(module);
  }
  if (file.empty()) return std::string();
  std::string p = to_engine_form(file);
  std::size_t cut = p.rfind('\\');
  if (cut == std::string::npos) return std::string();
  p.resize(cut + 1);
  normalize_path(p);
  return p;
}

bool is_existing_file(const std::string& path) {
  return !path.empty() && win::PathExists(path) && !win::IsDirectory(path);
}

std::string path_dir(const std::string& path) { return path_dir_sep(path, '\\'); }

std::string path_dir_sep(const std::string& path, char sep) {
  std::string p = path.substr(0, k_max_path - 1);
  normalize_with(p, sep);
  const std::size_t cut = p.rfind(sep);
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

char* path_dir(const char* path, char* buf) {
  if (!buf) return nullptr;
  return copy_out(path_dir(std::string(path ? path : "")), buf);
}

std::string path_file_name(const std::string& path) {
  std::string p = normalized(path.c_str());
  std::size_t cut = p.rfind('\\');
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

char* path_file_name(const char* path, char* buf) {
  if (!buf) return nullptr;
  return copy_out(path_file_name(std::string(path ? path : "")), buf);
}

std::string path_base_name(const char* path) {
  std::string f = path_file_name(std::string(path ? path : ""));
  std::size_t dot = f.rfind('.');
  if (dot != std::string::npos) f.resize(dot);
  return f;
}

char* path_base_name(const char* path, char* buf) {
  if (!buf) return nullptr;
  return copy_out(path_base_name(path), buf);
}

std::string path_parent(const char* path) {
  const bool own = !path || std::strcmp(path, ".") == 0;
  return parent_of(own ? module_dir(nullptr) : path_dir(std::string(path)), path);
}

std::string parent_dir(const char* path) {
  const bool own = !path || std::strcmp(path, ".") == 0;
  return parent_of(own ? module_dir(k_this_module) : path_dir(std::string(path)), path);
}

}  // namespace scom
