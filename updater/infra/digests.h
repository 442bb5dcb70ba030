#pragma once
// Digests and encodings of the updater: MD5 as 32 lower-case hexadecimal digits, of a text (the
// request sign) or of a file (package checks), and standard base64.
#include <string>

namespace vekupdate {

std::string Md5String(const std::string& text);
// The digest of the file's bytes, read in 64 KiB pieces (a package of hundreds of megabytes is
// not held in memory). False when the file cannot be opened or read.
bool FileMd5(const std::string& path, std::string* digest);
// True when the file's digest equals the expected text exactly (case-sensitive).
bool VerifyFileMd5(const std::string& expected, const std::string& path);
// RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks.
std::string Base64Encode(const std::string& bytes);

}  // namespace vekupdate
