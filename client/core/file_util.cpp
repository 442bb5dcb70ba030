/*
 * Reads, writes, copies and searches files for the client and unpacks its zip archives. Paths
 * arrive in the client's backslash form and are resolved to system paths before the file calls.
 * Failures come back as return values, and the meaning of an empty or zero result differs by
 * method. Unzip walks the archive entry by entry, checks each name before writing, and sends
 * encrypted entries through a separate path that decrypts, inflates and verifies them in memory.
 * The first entry that fails ends the run and removes the destination folder.
 */
#include "client/core/file_util.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <array>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "platform/win/file.h"
#include "client/core/zip_crypt.h"

namespace {

std::string SystemPath(const CString& path) { return win::ResolvePath(path.GetString()); }

}  // namespace

int CFileUtil::SaveResultXml(const CString& path, const CString& text) {
  VEK_LOG(LOG_INFO, "SaveResultXml begin, %s", path.GetString());
  int result = -1;
  // The result folder the client makes is userdata\XML; callers name it in another case.
  FILE* file = std::fopen(win::ResolveForCreate(path.GetString()).c_str(), "w+b");
  if (file == nullptr) {
    VEK_LOG(LOG_ERROR, "err in saveresultxml, errcode=%d", errno);
  } else {
    size_t length = static_cast<size_t>(text.GetLength());
    bool written = std::fwrite(text.GetString(), 1, length, file) == length;
    // The call stands left of the && so that flushing and closing happen even after a failed
    // write. Data still buffered may fail only at these steps, so all three must succeed for a
    // result of 0.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written) {
      result = 0;
    } else {
      VEK_LOG(LOG_ERROR, "err in saveresultxml, errcode=%d", errno);
    }
  }
  VEK_LOG(LOG_INFO, "SaveResultXml end");
  return result;
}

// The buffer comes from calloc and belongs to the caller, who releases it with free. A file that
// cannot be opened gives an empty string, just as an empty file does; null means that memory ran
// out.
char* CFileUtil::ReadWholeFile(const CString& path) {
  FILE* file = std::fopen(SystemPath(path).c_str(), "rb");
  if (file == nullptr) return static_cast<char*>(std::calloc(1, 1));
  unsigned char bom[3] = {0, 0, 0};
  size_t got = std::fread(bom, 1, 3, file);
  // Without a full UTF-8 byte order mark, reading restarts at 0, which also covers files shorter
  // than three bytes.
  if (!(got == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF)) std::fseek(file, 0, SEEK_SET);
  long start = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  long length = std::ftell(file);
  std::fseek(file, start, SEEK_SET);
  if (length < 0) length = 0;
  // Sized for the whole file plus a terminating zero. For a 10-byte file with a mark, 11 zeroed
  // bytes are reserved and 7 are read, so the text is always terminated.
  char* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
  if (buffer != nullptr) std::fread(buffer, 1, static_cast<size_t>(length - start), file);
  std::fclose(file);
  return buffer;
}

// Returns 0 when the copy is proven, -2 when the source is not a regular file and -1 when two
// attempts did not produce equal digests.
int CFileUtil::CopyFileVerified(const CString& source, const CString& target, bool deleteSource) {
  std::string from = SystemPath(source);
  if (!win::IsRegularFile(from)) return -2;
  std::string to = win::ResolvePath(target.GetString());
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string bytes;
    if (win::ReadFileBytes(from, &bytes)) win::WriteFileBytes(to, bytes);
    std::string a = CFileHash::FileMD5(from);
    std::string b = CFileHash::FileMD5(to);
    // Results of the read and write are not looked at; the digests decide. The empty test matters
    // because two files that both gave no digest would compare equal. The source is removed only
    // after a match.
    if (!a.empty() && a == b) {
      if (deleteSource) win::RemoveFile(from);
      return 0;
    }
  }
  return -1;
}

// Appends to the list without clearing it and goes down into subfolders. Folders are never listed
// themselves, and those whose name starts with a dot are not entered.
void CFileUtil::ListFiles(const CString& folder, const CString& pattern, int mode, std::vector<CString>& list) {
  std::string dir = SystemPath(folder);
  for (const std::string& name : win::ListFolder(dir, "*")) {
    if (name == "." || name == "..") continue;
    std::string full = dir + "/" + name;
    if (win::IsDirectory(full)) {
      if (name[0] != '.') ListFiles(folder + "\\" + name.c_str(), pattern, mode, list);
      continue;
    }
    // Mode 0 wants the exact file name, any other mode a name containing the pattern; an empty
    // pattern then matches every file.
    bool match = mode == 0 ? name == pattern.GetString() : name.find(pattern.GetString()) != std::string::npos;
    if (match) list.push_back(folder + "\\" + name.c_str());
  }
}

CString CFileUtil::GetTestIniString(const CString& path, const CString& section, const CString& key,
                                    const CString& defaultValue) {
  std::string file = SystemPath(path);
  // A missing file gives an empty text, not defaultValue, which serves only a key the file lacks.
  if (!win::IsRegularFile(file)) return "";
  char buffer[1024] = {0};
  GetPrivateProfileString(section.GetString(), key.GetString(), defaultValue.GetString(), buffer, sizeof(buffer),
                          file.c_str());
  CString value = buffer;
  value.Trim();
  return CStringUtil::Utf8ToAnsiString(value.GetString());
}

std::vector<std::vector<CString>> CFileUtil::ReadIniSection(const CString& path, const CString& section) {
  CString iniPath = path.IsEmpty() ? CPathUtil::GetAppDirectory() + "\\test.ini" : path;
  std::vector<std::vector<CString>> entries;
  std::string file = SystemPath(iniPath);
  if (!win::IsRegularFile(file)) return entries;
  std::vector<char> buffer(10240, 0);
  DWORD length = GetPrivateProfileSection(section.GetString(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                          file.c_str());
  // The section arrives as zero-terminated lines followed by one more zero. For "a=1" and "bc=2"
  // the position goes 0, 4, 9, and 9 equals the returned length, so the loop ends.
  for (DWORD pos = 0; pos < length && buffer[pos] != 0;) {
    CString line = buffer.data() + pos;
    pos += static_cast<DWORD>(line.GetLength()) + 1;
    entries.push_back(CStringUtil::Split(line, "=", true));
  }
  return entries;
}

int GetFileSizeByPath(const CString& path) {
  auto size = win::FileSize(SystemPath(path));
  // A file whose size cannot be read gives 0, the same as an empty file.
  if (!size) return 0;
  return static_cast<int>(static_cast<std::uint32_t>(*size));
}

namespace {

// A wrong or missing password of an encrypted entry.
constexpr int kUnzBadPassword = -106;

// An entry name that would leave the target folder: absolute, a drive, or a ".." part.
bool IsUnsafeEntryName(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() > 1 && name[1] == ':') return true;
  size_t start = 0;
  // Splits at both kinds of slash and compares whole parts, so "a/../b" is refused while "a..b"
  // passes. A trailing slash leaves one empty last part, which is allowed.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Reads an encrypted entry (traditional zip encryption) raw, decrypts it with the password and
// inflates it; the library itself is built without decryption.
int ReadEncrypted(unzFile zip, const unz_file_info64& entry, const char* password, std::string& plain) {
  if (password == nullptr) return kUnzBadPassword;
  int method = 0, level = 0;
  // The final 1 asks for the stored bytes, neither inflated nor checked against the CRC, so both
  // steps are done below.
  int rc = unzOpenCurrentFile2(zip, &method, &level, 1);
  if (rc != UNZ_OK) return rc;
  std::string raw;
  char buffer[16384];
  int got = 0;
  while ((got = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0) raw.append(buffer, static_cast<size_t>(got));
  unzCloseCurrentFile(zip);
  if (got < 0) return got;
  // Traditional encryption puts a 12-byte header before the data, so anything shorter cannot be
  // valid.
  if (raw.size() < 12) return UNZ_BADZIPFILE;
  ZipCipher cipher(password);
  // The cipher's keys advance with each decoded byte, so decoding must start at the header and
  // keep the order.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>(cipher.Decode(static_cast<unsigned char>(raw[i])));
  // The header's last byte repeats a known value. With flag bit 3 set the CRC was not yet known
  // when the header was written, so the high byte of the time is used: dosDate 0x58A17B40 gives
  // 0x7B. Otherwise it is the CRC's top byte: 0xCBF43926 gives 0xCB.
  unsigned char check = (entry.flag & 8) ? static_cast<unsigned char>((entry.dosDate >> 8) & 0xff)
                                         : static_cast<unsigned char>((entry.crc >> 24) & 0xff);
  // One byte lets about 1 wrong password in 256 through; the size and CRC comparison at the end
  // catches those.
  if (static_cast<unsigned char>(raw[11]) != check) return kUnzBadPassword;
  raw.erase(0, 12);
  if (method == 0) {
    plain = raw;
  } else if (method == Z_DEFLATED) {
    z_stream stream{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return UNZ_INTERNALERROR;
    stream.next_in = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    int zrc = Z_OK;
    while (zrc == Z_OK) {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof(buffer);
      zrc = inflate(&stream, Z_NO_FLUSH);
      plain.append(buffer, sizeof(buffer) - stream.avail_out);
      if (zrc == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    // Data that stops before the end of the deflate stream is an error even if some output was
    // produced.
    if (zrc != Z_STREAM_END) return Z_DATA_ERROR;
  } else {
    return UNZ_BADZIPFILE;
  }
  if (plain.size() != entry.uncompressed_size ||
      crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())) != entry.crc) {
    return UNZ_CRCERROR;
  }
  return UNZ_OK;
}

int ExtractCurrent(unzFile zip, const unz_file_info64& entry, const std::string& target, const std::string& name,
                   const char* password) {
  std::string normalized = win::NormalizePath(name);
  std::string path = target + "/" + normalized;
  // A name ending in a slash is a folder entry: it has no data to write.
  if (!normalized.empty() && normalized.back() == '/') {
    return win::CreateDirectories(path) ? UNZ_OK : UNZ_ERRNO;
  }
  size_t slash = path.rfind('/');
  // An archive need not list its folders, or may list them after their files, so the parent is
  // made here.
  if (slash != std::string::npos) win::CreateDirectories(path.substr(0, slash));
  // The folders of the entry may exist in another letter case: write into those.
  path = win::ResolveForCreate(path);
  // Flag bit 0 marks an encrypted entry. It is written only after it has been decrypted and
  // verified in full.
  if (entry.flag & 1) {
    std::string plain;
    int rc = ReadEncrypted(zip, entry, password, plain);
    if (rc != UNZ_OK) return rc;
    return win::WriteFileBytes(path, plain) ? UNZ_OK : UNZ_ERRNO;
  }
  int rc = unzOpenCurrentFile(zip);
  if (rc != UNZ_OK) return rc;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    unzCloseCurrentFile(zip);
    return UNZ_ERRNO;
  }
  char buffer[16384];
  int got = 0;
  while ((got = unzReadCurrentFile(zip, buffer, sizeof(buffer))) > 0) {
    if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
      // A short write is stored as a negative code, so the test after closing returns it like a
      // read error.
      got = UNZ_ERRNO;
      break;
    }
  }
  std::fclose(out);
  // For a fully read entry, closing compares the CRC, so its result must be returned and not
  // dropped.
  int closeRc = unzCloseCurrentFile(zip);
  if (got < 0) return got;
  return closeRc;
}

}  // namespace

int CZipUnzipUtil::Unzip(const CString& archive, const CString& destination, const CString& password) {
  // An existing destination named in another letter case is the one meant.
  std::string target = win::ResolveForCreate(destination.GetString());
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const char* pw = password.IsEmpty() ? nullptr : password.GetString();
  int rc = UNZ_OK;
  unzFile zip = unzOpen64(SystemPath(archive).c_str());
  if (zip == nullptr) {
    rc = UNZ_ERRNO;
  } else {
    win::CreateDirectories(target);
    unz_global_info64 info{};
    rc = unzGetGlobalInfo64(zip, &info);
    for (ZPOS64_T i = 0; rc == UNZ_OK && i < info.number_entry; ++i) {
      // Opening the archive already stands on the first entry, so the step forward starts with the
      // second.
      if (i > 0) {
        rc = unzGoToNextFile(zip);
        if (rc != UNZ_OK) break;
      }
      unz_file_info64 entry{};
      char name[1024] = {0};
      // One byte less than the buffer is offered, so the zeroed last byte ends even a name that
      // fills it.
      rc = unzGetCurrentFileInfo64(zip, &entry, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
      if (rc != UNZ_OK) break;
      if (IsUnsafeEntryName(name)) {
        VEK_LOG(LOG_ERROR, "unzip refuses entry %s", name);
        rc = UNZ_BADZIPFILE;
        break;
      }
      rc = ExtractCurrent(zip, entry, target, name, pw);
      // An empty entry whose data the library cannot inflate is passed over.
      if (rc == Z_DATA_ERROR && entry.compressed_size == 0 && entry.uncompressed_size == 0) rc = UNZ_OK;
    }
    unzClose(zip);
  }
  if (rc != UNZ_OK) {
    VEK_LOG(LOG_ERROR, "unzip fail[%d], %s, [%s]", rc, archive.GetString(), destination.GetString());
    // Removes the whole destination, including files that were there before the call, so callers
    // should not unpack into a folder holding anything they need to keep.
    if (win::IsDirectory(target)) CPathUtil::DeleteDirectory(target.c_str());
  }
  return rc;
}
