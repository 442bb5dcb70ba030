#pragma once
// Text conversions between the "ANSI" code page, UTF-8, UTF-16 and GBK, over iconv.
//
// The "ANSI" code page (CP_ACP) is a setting of the process: UTF-8 unless set to GBK (936).
// Wide text is UTF-16 in char16_t. Conversions are strict: invalid input (a broken UTF-8 or GBK
// sequence, an unpaired surrogate) gives an error (0 or an empty result, last error
// ERROR_NO_UNICODE_TRANSLATION) instead of replacement characters. Only WideCharToMultiByte to
// GBK substitutes the default character for a valid character that GBK cannot represent, as the
// system call does, and reports it through usedDefaultChar.
#include <string>
#include <string_view>

#include "platform/win/types.h"

using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_GBK = 936;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// srcLen -1: src is NUL-terminated and the NUL is converted too. dstLen 0: returns the size
// needed (in char16_t / bytes). Returns 0 on error (ERROR_NO_UNICODE_TRANSLATION,
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER for an unknown code page or bad arguments).
VEK_EXPORT int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, char16_t* dst,
                                   int dstLen);
VEK_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* src, int srcLen, char* dst,
                                   int dstLen, const char* defaultChar, BOOL* usedDefaultChar);
// The current "ANSI" code page (CP_UTF8 or CP_GBK).
VEK_EXPORT UINT GetACP();

namespace win {

// Sets the "ANSI" code page: CP_UTF8 or CP_GBK; false (nothing changed) for any other value.
VEK_EXPORT bool SetAnsiCodePage(UINT codePage);

// Each gives the converted text, or an empty text with last error ERROR_NO_UNICODE_TRANSLATION
// when the input is invalid; on success the last error is ERROR_SUCCESS.
VEK_EXPORT std::u16string Utf8ToUtf16(std::string_view utf8);
VEK_EXPORT std::string Utf16ToUtf8(std::u16string_view utf16);
VEK_EXPORT std::string Utf8ToGbk(std::string_view utf8);
VEK_EXPORT std::string GbkToUtf8(std::string_view gbk);
VEK_EXPORT std::u16string GbkToUtf16(std::string_view gbk);
VEK_EXPORT std::string Utf16ToGbk(std::u16string_view utf16);
VEK_EXPORT std::string AnsiToUtf8(std::string_view ansi);
VEK_EXPORT std::string Utf8ToAnsi(std::string_view utf8);
VEK_EXPORT std::u16string AnsiToUtf16(std::string_view ansi);
VEK_EXPORT std::string Utf16ToAnsi(std::u16string_view utf16);

// Whole-text conversion between two code pages (CP_ACP, CP_UTF8, CP_GBK); false on invalid input.
VEK_EXPORT bool ConvertCodePage(UINT from, UINT to, std::string_view in, std::string* out);

}  // namespace win
