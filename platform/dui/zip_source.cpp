/*
 * Serves files out of a zip archive held in memory, reading it through minizip with callbacks that
 * treat a byte string as the file. Install indexes the entries, Resolve turns a relative name into
 * a prefixed archive name, and ReadFile unpacks the entry of that name, or reads the disk for a
 * name without the prefix. The one archive is shared between threads under g_lock.
 */
#include "platform/dui/zip_source.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace DuiLib {
namespace zipsource {

namespace {

// An archive entry larger than this is not read (a skin picture is far smaller).
constexpr uLong kMaxEntry = 64u * 1024 * 1024;

struct Archive {
  std::string bytes;
  std::map<std::string, std::string> names;  // lower-case '/' name -> the entry's own name
};

vek::Mutex g_lock;
Archive g_archive GUARDED_BY(g_lock);
bool g_installed GUARDED_BY(g_lock) = false;

// minizip reading from a byte string.
struct MemoryStream {
  // Not owned: the string must stay put until the unzFile opened on it is closed.
  const std::string* bytes;
  ZPOS64_T position = 0;
};

voidpf OpenStream(voidpf opaque, const void*, int) { return opaque; }
uLong ReadStream(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<MemoryStream*>(stream);
  // Reads at the end come back short: with 100 bytes and position 90, a request for 16 gives 10.
  const ZPOS64_T left = s->position < s->bytes->size() ? s->bytes->size() - s->position : 0;
  const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(left, size));
  std::memcpy(buf, s->bytes->data() + s->position, n);
  s->position += n;
  return n;
}
uLong WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T TellStream(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }
long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->bytes->size();
  // The end itself is a valid position; a seek past it fails and leaves the position as it was.
  if (base + offset > s->bytes->size()) return -1;
  s->position = base + offset;
  return 0;
}
int CloseStream(voidpf, voidpf) { return 0; }
int ErrorStream(voidpf, voidpf) { return 0; }

unzFile OpenArchive(MemoryStream* stream) {
  zlib_filefunc64_def funcs{};
  funcs.zopen64_file = OpenStream;
  funcs.zread_file = ReadStream;
  funcs.zwrite_file = WriteStream;
  funcs.ztell64_file = TellStream;
  funcs.zseek64_file = SeekStream;
  funcs.zclose_file = CloseStream;
  funcs.zerror_file = ErrorStream;
  funcs.opaque = stream;
  return unzOpen2_64("memory", &funcs);
}

std::string Key(std::string name) {
  // For example ".\Skin\Main.XML" becomes "skin/main.xml".
  std::replace(name.begin(), name.end(), '\\', '/');
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool ReadEntry(const Archive& archive, const std::string& entry, std::string* out) {
  MemoryStream stream{&archive.bytes};
  unzFile zip = OpenArchive(&stream);
  if (zip == nullptr) return false;
  bool ok = false;
  unz_file_info64 info{};
  // The 1 asks for an exact-case match, so entry must be the archive's own spelling and not a Key.
  if (unzLocateFile(zip, entry.c_str(), 1) == UNZ_OK &&
      unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      info.uncompressed_size <= kMaxEntry && unzOpenCurrentFile(zip) == UNZ_OK) {
    std::string data;
    data.reserve(static_cast<std::size_t>(info.uncompressed_size));
    char buffer[16384];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
      data.append(buffer, static_cast<std::size_t>(got));
      // The size in the header is only a claim, so the limit is checked while unpacking too; got
      // is still positive here, which makes the read fail.
      if (data.size() > kMaxEntry) break;
    }
    // Closing checks the entry's CRC: a damaged entry reads as missing.
    ok = got == 0 && unzCloseCurrentFile(zip) == UNZ_OK && data.size() == info.uncompressed_size;
    if (ok) *out = std::move(data);
  }
  unzClose(zip);
  return ok;
}

}  // namespace

bool Install(const void* data, std::size_t size) {
  if (data == nullptr || size == 0) {
    Uninstall();
    return true;
  }
  Archive archive;
  archive.bytes.assign(static_cast<const char*>(data), size);
  MemoryStream stream{&archive.bytes};
  unzFile zip = OpenArchive(&stream);
  if (zip == nullptr) return false;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    // minizip ends the name with a zero only when there is room for it; the last byte, kept from
    // it below, does so for longer names, which are cut.
    char name[1024] = {};
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    const std::string entry = name;
    if (entry.empty() || entry.back() == '/') continue;
    // When two entries differ only in case or slashes, the first keeps the key.
    archive.names.emplace(Key(entry), entry);
  }
  unzClose(zip);
  vek::MutexLock lock(g_lock);
  // Swapped in only after unzClose, as the stream points at the local copy. Bytes that do not open
  // leave the installed archive in place.
  g_archive = std::move(archive);
  g_installed = true;
  return true;
}

void Uninstall() {
  vek::MutexLock lock(g_lock);
  g_archive = Archive{};
  g_installed = false;
}

bool Installed() {
  vek::MutexLock lock(g_lock);
  return g_installed;
}

std::string Resolve(const std::string& relative) {
  vek::MutexLock lock(g_lock);
  auto it = g_archive.names.find(Key(relative));
  // An entry "Res/Main.xml" asked for as "res\MAIN.XML" gives "zip:Res/Main.xml".
  return it == g_archive.names.end() ? std::string() : kPrefix + it->second;
}

bool ReadFile(const std::string& resolved, std::string* out) {
  if (!IsArchiveName(resolved)) return win::IsRegularFile(resolved) && win::ReadFileBytes(resolved, out);
  // Held for the whole read, since minizip works on g_archive's bytes in place and Install or
  // Uninstall would replace them.
  vek::MutexLock lock(g_lock);
  if (!g_installed) return false;
  return ReadEntry(g_archive, resolved.substr(std::strlen(kPrefix)), out);
}

}  // namespace zipsource
}  // namespace DuiLib
