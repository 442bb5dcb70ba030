#pragma once
// Conversions between the engine's GBK text and UTF-8 or UTF-16LE, each one iconv call over the
// whole input into a buffer sized in advance. All three return 0, or -1 when the converter cannot
// be opened or the input holds an invalid or incomplete sequence or a character the target lacks;
// out is replaced only on success and ends at the first zero byte of the converted text. A null
// input makes only the converter's reset call (empty out, 0). Diagnostics go to standard output.
#include <cstddef>
#include <string>

// UTF-8 to GBK ("utf8togbk iconv_open UTF8->GBK failed!", "utf8togbk iconv UTF8->GBK failed!").
int utf8togbk(const char* input, std::size_t length, std::string* out);
// GBK to UTF-8; a failed conversion prints the error's name only.
int gbk2utf8(const char* input, std::size_t length, std::string* out);
// UTF-16LE (length in bytes) to GBK; a failed conversion prints the error's name, then
// "wchar2gbk iconv WCHAR_T->GBK failed!".
int wchar2gbk(const char* input, std::size_t length, std::string* out);
