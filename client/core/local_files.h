#pragma once
// Files and folders on the local disk: whether they exist, making folders, sizes and whole texts.
#include <string>

#include "platform/mfc/cstring.h"

namespace LocalFiles {

// The file-system path of a client path; a program written as "X.exe" is the file "X" when only
// that exists.
std::string NativePath(const CString& path);

bool FileExists(const CString& path);

bool DirectoryExists(const CString& path);

bool CreateDirectoryTree(const CString& path);

bool MakeDir(const CString& path);

int GetFileSize(const CString& path);

// The file's bytes up to the first zero byte; empty, with the ERROR line "Open file fail", when it
// cannot be opened (a caller to whom a missing file is a normal state asks FileExists first).
CString ReadFileText(const CString& path);

}  // namespace LocalFiles
