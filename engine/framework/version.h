#pragma once
// Version strings of the suite's binaries. The build embeds them in every engine library and
// program that links the framework, as an ELF note (owner "Vek"; "key=value" texts).
#include <string>

namespace scom {

// The "ProductVersion" text of a file (null = the running program); empty when the file is
// missing, is a folder, is not an ELF file or carries no version note.
std::string product_version(const char* path);
// Any embedded version text by key ("ProductVersion", "FileVersion", "ProductName",
// "LegalCopyright", "CompanyName"), empty when absent.
std::string embedded_version(const char* path, const char* key);

}  // namespace scom
