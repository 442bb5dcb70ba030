#pragma once
// Whole files, test.ini values, file lists and zip archives.
#include <vector>

#include "platform/mfc/cstring.h"

class CFileUtil {
 public:
  // Writes the text unchanged; 0 when written, -1 when nothing could be written.
  static int SaveResultXml(const CString& path, const CString& text);
  // A calloc'ed, zero-terminated buffer with the file's bytes (a leading UTF-8 byte-order mark
  // skipped); a one-byte empty buffer when the file cannot be read. The caller frees it.
  static char* ReadWholeFile(const CString& path);
  // 0 copied with equal digests (source deleted when asked), -1 unequal after two attempts,
  // -2 no source.
  static int CopyFileVerified(const CString& source, const CString& target, bool deleteSource);
  // Appends folder + "\" + name for every file whose name equals (mode 0) or contains (mode 1)
  // the pattern, walking sub-folders not starting with ".".
  static void ListFiles(const CString& folder, const CString& pattern, int mode, std::vector<CString>& list);
  // The key's value (trimmed, UTF-8 to the client's code page); "" when the file is missing.
  static CString GetTestIniString(const CString& path, const CString& section, const CString& key,
                                  const CString& defaultValue);
  // Each line of the section split at every "="; an empty path is the program folder's test.ini.
  static std::vector<std::vector<CString>> ReadIniSection(const CString& path, const CString& section);
};

// The file's size (low 32 bits), 0 when it cannot be read.
int GetFileSizeByPath(const CString& path);

class CZipUnzipUtil {
 public:
  // Unpacks every entry of the archive into the destination folder, opening it with the
  // password (empty: none). 0 on success; otherwise the zip library's error code (an entry with
  // an absolute path or a ".." part fails as UNZ_BADZIPFILE), "unzip fail" logged and the
  // destination folder removed. The process's current folder is never changed.
  static int Unzip(const CString& archive, const CString& destination, const CString& password);
};
