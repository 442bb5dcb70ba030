// The registry store: one text file per root, read and rewritten whole under a file lock.
//
// File format (UTF-8 text, one record a line):
//   VEKREG1
//   K :<key path>                  a key; path from the root, names joined with '\'
//   V :<name> <type> <hex data>    a value of the key above
// Fields start with ':' and escape '%', blanks and bytes outside printable ASCII as %XX.
#include "platform/win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/errmap.h"
#include "platform/win/file.h"
#include "platform/win/file_internal.h"
#include "platform/win/module.h"

namespace {

// kInstalled is the machine store of the installation itself: the same store HKEY_LOCAL_MACHINE
// names by default, never moved by the environment.
enum class Hive { kUser, kMachine, kInstalled };

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// A key owns its subkeys through unique_ptr, so a Key* stays good while other keys are added;
// Parse relies on this for its current key. The map key is the Lower form used for lookup, while
// name keeps the spelling the key was first created with, which is what gets written back.
struct Key {
  std::string name;
  std::vector<Value> values;
  std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
};

std::string Lower(const std::string& s) {
  std::string out = s;
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Value* FindValue(Key& k, const std::string& name) {
  for (auto& v : k.values) {
    if (win::EqualsIgnoreCase(v.name, name)) return &v;
  }
  return nullptr;
}

// ---- file format ----------------------------------------------------------------------------
const char kHeader[] = "VEKREG1";

// The leading ':' keeps the field non-empty even for an empty name. Blanks and line breaks are
// escaped because Parse cuts on them. Example: "a b%" becomes ":a%20b%25".
std::string Escape(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = ":";
  for (unsigned char c : s) {
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& field, std::string* out) {
  if (field.empty() || field[0] != ':') return false;
  out->clear();
  for (size_t i = 1; i < field.size(); ++i) {
    if (field[i] != '%') {
      out->push_back(field[i]);
      continue;
    }
    if (i + 2 >= field.size()) return false;
    int hi = HexDigit(field[i + 1]);
    int lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string ToHex(const std::string& data) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : data) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out.empty() ? std::string("-") : out;
}

bool FromHex(const std::string& s, std::string* out) {
  out->clear();
  if (s == "-") return true;
  if (s.size() % 2 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigit(s[i]);
    int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// Empty names are dropped, so leading, trailing and doubled separators do not matter:
// "\Software\\Classes\" gives Software and Classes. An empty path gives no parts, which Walk takes
// as the root itself.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Without create this returns null at the first missing name; with create it adds each missing
// one. *created is set to true when something was added and is otherwise left as it was, so the
// caller must start it at false. The result points into root's tree and dies with it.
Key* Walk(Key& root, const std::vector<std::string>& path, bool create, bool* created = nullptr) {
  Key* k = &root;
  for (const auto& name : path) {
    auto it = k->children.find(Lower(name));
    if (it == k->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = name;
      it = k->children.emplace(Lower(name), std::move(child)).first;
      if (created) *created = true;
    }
    k = it->second.get();
  }
  return k;
}

// On false the root may already hold part of the store, so the caller must discard it. Repeated K
// lines for one path lead to the same key, and a repeated V line replaces the earlier value.
bool Parse(const std::string& text, Key* root) {
  size_t pos = 0;
  bool first = true;
  Key* current = nullptr;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> fields;
    size_t i = 0;
    while (i <= line.size()) {
      size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      fields.push_back(line.substr(i, j - i));
      i = j + 1;
    }
    if (fields[0] == "K" && fields.size() == 2) {
      std::string path;
      if (!Unescape(fields[1], &path)) return false;
      current = Walk(*root, SplitPath(path), true);
    } else if (fields[0] == "V" && fields.size() == 4 && current) {
      Value v;
      char* end = nullptr;
      unsigned long type = std::strtoul(fields[2].c_str(), &end, 10);
      // strtoul accepts an empty string and a number with a tail, hence the tests on the field and
      // on *end. unsigned long may be wider than DWORD, hence the range test before the cast.
      if (!Unescape(fields[1], &v.name) || fields[2].empty() || *end != 0 || type > 0xFFFFFFFFul ||
          !FromHex(fields[3], &v.data)) {
        return false;
      }
      v.type = static_cast<DWORD>(type);
      if (Value* old = FindValue(*current, v.name)) {
        *old = v;
      } else {
        current->values.push_back(v);
      }
    } else {
      return false;
    }
  }
  return true;
}

// Writes a key, then its values, then its subkeys, so each V line follows the K line it belongs
// to. The root has the empty path and is written as "K :".
void SerializeKey(const Key& k, const std::string& path, std::string* out) {
  *out += "K " + Escape(path) + "\n";
  for (const auto& v : k.values) {
    *out += "V " + Escape(v.name) + " " + std::to_string(v.type) + " " + ToHex(v.data) + "\n";
  }
  for (const auto& [lower, child] : k.children) {
    SerializeKey(*child, path.empty() ? child->name : path + "\\" + child->name, out);
  }
}

std::string Serialize(const Key& root) {
  std::string out = std::string(kHeader) + "\n";
  SerializeKey(root, "", &out);
  return out;
}

// ---- files and locking ----------------------------------------------------------------------
vek::Mutex g_installedLock;
std::string g_installedFolder GUARDED_BY(g_installedLock);  // set by the program; empty: beside the program's folder

std::string InstalledFolder() {
  {
    vek::MutexLock lock(g_installedLock);
    if (!g_installedFolder.empty()) return g_installedFolder;
  }
  return win::InstalledStoreFolderOf(win::ProgramFolder());
}

std::string HiveFolder(Hive hive, bool create) {
  if (hive == Hive::kUser) {
    std::string data = win::UserDataFolder();
    if (data.empty()) return {};
    std::string dir = data + "/registry";
    if (create && !win::EnsurePrivateFolder(dir)) return {};
    return dir;
  }
  std::string dir;
  const char* env = hive == Hive::kMachine ? std::getenv("VEK_HKLM_DIR") : nullptr;
  if (env && env[0] == '/') {
    dir = win::NormalizePath(env);
  } else {
    dir = InstalledFolder();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (create && !win::CreateDirectories(dir)) return {};
  return dir;
}

std::string HiveFile(Hive hive, bool create) {
  std::string dir = HiveFolder(hive, create);
  if (dir.empty()) return {};
  return dir + (hive == Hive::kUser ? "/user.reg" : "/machine.reg");
}

// Holds a flock on a companion file for the object's lifetime. The store itself is replaced by a
// rename when saved, so a lock on it would stay with the old file and not stop a process that
// opens the new one.
class HiveLock {
 public:
  HiveLock(const std::string& file, bool exclusive) {
    std::string path = file + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // flock needs no write access, so a user who cannot write an existing lock file can still lock
    // it through a read-only descriptor.
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ >= 0) {
      while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);  // drops the lock
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

 private:
  int fd_ = -1;
};

// Runs op on the parsed store of a hive. With write set, a change op reports through *changed
// is saved before the lock is released.
// Keeps the caller's last error: registry calls answer with their result only.
class KeepLastError {
 public:
  KeepLastError() : saved_(GetLastError()) {}
  ~KeepLastError() { SetLastError(saved_); }

 private:
  DWORD saved_;
};

// The tree is read afresh for each call and destroyed on return, so op must copy out what it needs
// and keep no Key or Value pointer. A change is saved only if op returns ERROR_SUCCESS, so an op
// that fails leaves the file as it was.
template <class Op>
LONG WithHive(Hive hive, bool write, Op op) {
  // Declared first, so it is destroyed last and puts the caller's last error back after the file
  // calls below have set their own.
  KeepLastError keep;
  std::string file = HiveFile(hive, write);
  if (file.empty()) {
    if (write) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // With no folder to read, op sees an empty store: opening the root succeeds and a key below it
    // gives ERROR_FILE_NOT_FOUND.
    Key empty;
    bool changed = false;
    return op(empty, &changed);
  }
  // Taken before the read and held through the write, to keep another process's change from
  // falling between the two and being lost.
  HiveLock lock(file, write);
  Key root;
  std::string text;
  if (win::ReadFileBytes(file, &text)) {
    if (!text.empty() && !Parse(text, &root)) return static_cast<LONG>(ERROR_BADDB);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    return static_cast<LONG>(ERROR_ACCESS_DENIED);
  }
  bool changed = false;
  LONG rc = op(root, &changed);
  if (rc == static_cast<LONG>(ERROR_SUCCESS) && write && changed && !win::WriteFileBytes(file, Serialize(root))) {
    return static_cast<LONG>(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
  }
  return rc;
}

// ---- handles --------------------------------------------------------------------------------
struct KeyHandle {
  Hive hive;
  // A handle stores where the key is, not a pointer to it, because the tree lives for one call.
  // Each use walks the path again, so a key deleted in the meantime shows up as ERROR_KEY_DELETED
  // in the value calls.
  std::vector<std::string> path;
  REGSAM access;
};

vek::Mutex g_keysLock;
std::map<std::uintptr_t, KeyHandle> g_keys GUARDED_BY(g_keysLock);
// Numbers go 0x1000, 0x1004, 0x1008 and so on. Closing a key does not free its number for the next
// one, so a stale handle is not taken for a newer key.
std::uintptr_t g_nextKey GUARDED_BY(g_keysLock) = 0x1000;

bool Predefined(HKEY key, KeyHandle* out) {
  if (key == HKEY_CURRENT_USER) {
    *out = {Hive::kUser, {}, KEY_ALL_ACCESS};
  } else if (key == HKEY_LOCAL_MACHINE) {
    *out = {Hive::kMachine, {}, KEY_ALL_ACCESS};
  } else if (key == win::HKEY_INSTALLED_MACHINE) {
    *out = {Hive::kInstalled, {}, KEY_ALL_ACCESS};
  } else if (key == HKEY_CLASSES_ROOT) {
    *out = {Hive::kUser, {"Software", "Classes"}, KEY_ALL_ACCESS};
  } else {
    return false;
  }
  return true;
}

// Copies the entry out, so the file work that follows runs without g_keysLock and a RegCloseKey on
// another thread cannot pull the path away from it.
bool FindKeyHandle(HKEY key, KeyHandle* out) {
  if (Predefined(key, out)) return true;
  vek::MutexLock lock(g_keysLock);
  auto it = g_keys.find(reinterpret_cast<std::uintptr_t>(key));
  if (it == g_keys.end()) return false;
  *out = it->second;
  return true;
}

HKEY AddKeyHandle(KeyHandle h) {
  vek::MutexLock lock(g_keysLock);
  std::uintptr_t v = g_nextKey;
  g_nextKey += 4;
  g_keys.emplace(v, std::move(h));
  return reinterpret_cast<HKEY>(v);
}

constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);
LONG Err(DWORD e) { return static_cast<LONG>(e); }

// The path of subKey below a handle; false for a malformed name.
bool SubPath(const KeyHandle& base, const char* subKey, std::vector<std::string>* path) {
  *path = base.path;
  if (!subKey) return true;
  for (auto& part : SplitPath(subKey)) {
    if (part.size() > 255) return false;
    path->push_back(part);
  }
  return true;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return Err(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  KeyHandle base;
  if (!FindKeyHandle(key, &base)) return Err(ERROR_INVALID_HANDLE);
  // The view flags are dropped because both views are one store. The remaining rights are just
  // recorded here; the value calls test them.
  KeyHandle h{base.hive, {}, access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)};
  if (!SubPath(base, subKey, &h.path)) return Err(ERROR_INVALID_PARAMETER);
  LONG rc = WithHive(h.hive, false, [&](Key& root, bool*) {
    return Walk(root, h.path, false) ? kOk : Err(ERROR_FILE_NOT_FOUND);
  });
  if (rc == kOk) *result = AddKeyHandle(std::move(h));
  return rc;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*, PHKEY result,
                    DWORD* disposition) {
  if (!result) return Err(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  KeyHandle base;
  if (!FindKeyHandle(key, &base)) return Err(ERROR_INVALID_HANDLE);
  KeyHandle h{base.hive, {}, access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)};
  if (!SubPath(base, subKey, &h.path)) return Err(ERROR_INVALID_PARAMETER);
  bool created = false;
  // Looks under the shared lock first, so that opening an existing key needs no write permission
  // on the store.
  LONG rc = WithHive(h.hive, false, [&](Key& root, bool*) {
    return Walk(root, h.path, false) ? kOk : Err(ERROR_FILE_NOT_FOUND);
  });
  if (rc == Err(ERROR_FILE_NOT_FOUND)) {
    // The lock was released in between, so another process may have made the key by now. Walk then
    // adds nothing, created stays false, the file is not rewritten and the caller is told
    // REG_OPENED_EXISTING_KEY.
    rc = WithHive(h.hive, true, [&](Key& root, bool* changed) {
      Walk(root, h.path, true, &created);
      *changed = created;
      return kOk;
    });
  }
  if (rc != kOk) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = AddKeyHandle(std::move(h));
  return kOk;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  KeyHandle h;
  if (!FindKeyHandle(key, &h)) return Err(ERROR_INVALID_HANDLE);
  // Example: KEY_READ (0x20019) contains the bit 0x0001 and passes; KEY_WRITE (0x20006) does not
  // and is refused.
  if (!(h.access & KEY_QUERY_VALUE)) return Err(ERROR_ACCESS_DENIED);
  if (data && !dataSize) return Err(ERROR_INVALID_PARAMETER);
  std::string name = valueName ? valueName : "";
  return WithHive(h.hive, false, [&](Key& root, bool*) {
    Key* k = Walk(root, h.path, false);
    if (!k) return Err(ERROR_KEY_DELETED);
    Value* v = FindValue(*k, name);
    if (!v) return Err(ERROR_FILE_NOT_FOUND);
    if (type) *type = v->type;
    DWORD size = static_cast<DWORD>(v->data.size());
    if (!data) {
      if (dataSize) *dataSize = size;
      return kOk;
    }
    // *type is already set at this point. For an 8-byte value and *dataSize 4, data stays
    // untouched, *dataSize becomes 8 and the caller can retry with a larger buffer.
    if (*dataSize < size) {
      *dataSize = size;
      return Err(ERROR_MORE_DATA);
    }
    std::memcpy(data, v->data.data(), size);
    *dataSize = size;
    return kOk;
  });
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  KeyHandle h;
  if (!FindKeyHandle(key, &h)) return Err(ERROR_INVALID_HANDLE);
  if (!(h.access & KEY_SET_VALUE)) return Err(ERROR_ACCESS_DENIED);
  if ((!data && dataSize > 0) || (type == REG_DWORD && dataSize != 4) || (type == REG_QWORD && dataSize != 8)) {
    return Err(ERROR_INVALID_PARAMETER);
  }
  Value nv{valueName ? valueName : "", type, std::string(reinterpret_cast<const char*>(data), dataSize)};
  return WithHive(h.hive, true, [&](Key& root, bool* changed) {
    // Does not create the key: a set through a handle whose key is gone must fail rather than
    // bring the key back.
    Key* k = Walk(root, h.path, false);
    if (!k) return Err(ERROR_KEY_DELETED);
    if (Value* v = FindValue(*k, nv.name)) {
      v->type = nv.type;
      v->data = nv.data;
    } else {
      k->values.push_back(nv);
    }
    *changed = true;
    return kOk;
  });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
  KeyHandle h;
  if (!FindKeyHandle(key, &h)) return Err(ERROR_INVALID_HANDLE);
  if (!(h.access & KEY_SET_VALUE)) return Err(ERROR_ACCESS_DENIED);
  std::string name = valueName ? valueName : "";
  return WithHive(h.hive, true, [&](Key& root, bool* changed) {
    Key* k = Walk(root, h.path, false);
    if (!k) return Err(ERROR_KEY_DELETED);
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (win::EqualsIgnoreCase(it->name, name)) {
        k->values.erase(it);
        *changed = true;
        return kOk;
      }
    }
    return Err(ERROR_FILE_NOT_FOUND);
  });
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
  KeyHandle h;
  if (!FindKeyHandle(key, &h)) return Err(ERROR_INVALID_HANDLE);
  std::vector<std::string> path;
  // An equal length means subKey held no names, as in "" or "\". Refusing it protects the handle's
  // own key and makes path non-empty, which end() - 1 and back() below need.
  if (!subKey || !SubPath(h, subKey, &path) || path.size() == h.path.size()) return Err(ERROR_INVALID_PARAMETER);
  return WithHive(h.hive, true, [&](Key& root, bool* changed) {
    std::vector<std::string> parentPath(path.begin(), path.end() - 1);
    Key* parent = Walk(root, parentPath, false);
    if (!parent) return Err(ERROR_FILE_NOT_FOUND);
    auto it = parent->children.find(Lower(path.back()));
    if (it == parent->children.end()) return Err(ERROR_FILE_NOT_FOUND);
    if (!it->second->children.empty()) return Err(ERROR_ACCESS_DENIED);
    parent->children.erase(it);
    *changed = true;
    return kOk;
  });
}

LONG RegCloseKey(HKEY key) {
  KeyHandle h;
  // Closing a root handle has no effect and succeeds each time. For other handles a second close
  // finds no entry and gives ERROR_INVALID_HANDLE.
  if (Predefined(key, &h)) return kOk;
  vek::MutexLock lock(g_keysLock);
  return g_keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? kOk : Err(ERROR_INVALID_HANDLE);
}

namespace win {
std::string RegistryFile(HKEY root) {
  if (root == HKEY_CURRENT_USER) return HiveFile(Hive::kUser, false);
  if (root == HKEY_LOCAL_MACHINE) return HiveFile(Hive::kMachine, false);
  if (root == HKEY_INSTALLED_MACHINE) return HiveFile(Hive::kInstalled, false);
  return {};
}

std::string InstalledStoreFolderOf(const std::string& installationFolder) {
  std::string folder = NormalizePath(installationFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  // Replaces the last path component: "/opt/suite/app" gives "/opt/suite/registry". For "/opt" the
  // slash is at 0 and the parent is the root, so the prefix is empty and the result is
  // "/registry".
  return (slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash)) + "/registry";
}

// The folder is looked up again on each call, so a change also redirects keys that are already
// open on the installed store: their handles hold a hive and a path, not a file.
void SetInstalledStoreFolder(const std::string& folder) {
  vek::MutexLock lock(g_installedLock);
  g_installedFolder = folder.empty() ? std::string() : NormalizePath(folder);
}
}  // namespace win
