// Base64Text: base64 of the client's texts.
#include "client/core/base64_text.h"

#include <algorithm>
#include <string>

#include "platform/crypt/base64.h"

CString Base64Text::Base64EncodeString(const CString& text) {
  // The length is passed along, so a zero byte inside the text does not end it.
  return CString(secret::Base64Encode(std::string(text.GetString(), text.GetLength())));
}

unsigned char* Base64Text::Base64DecodeString(const CString& text, int& count) {
  std::string out;
  if (!secret::Base64DecodeLenient(std::string(text.GetString(), text.GetLength()), &out)) return nullptr;
  // At least one byte is allocated, so an empty result is still an array the caller must delete[].
  auto* bytes = new unsigned char[out.empty() ? 1 : out.size()];
  std::copy(out.begin(), out.end(), bytes);
  count = static_cast<int>(out.size());
  return bytes;
}

CString Base64Text::Base64DecodeToString(const CString& text, int& count) {
  unsigned char* bytes = Base64Text::Base64DecodeString(text, count);
  // The empty text also stands for a valid empty input; only count, unchanged here, may tell them
  // apart.
  if (bytes == nullptr) return "";
  CString result(reinterpret_cast<const char*>(bytes), count);
  delete[] bytes;
  return result;
}
