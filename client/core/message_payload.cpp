#include "client/core/message_payload.h"

#include <cstring>

#include "platform/win/window.h"

namespace msgpayload {

WPARAM PackText(UINT message, std::string_view text) {
  switch (PayloadOf(message)) {
    case Payload::kTextCopy: {
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.data(), text.size());
      copy[text.size()] = '\0';
      return reinterpret_cast<WPARAM>(copy);
    }
    case Payload::kTextObject:
      return reinterpret_cast<WPARAM>(new CString(text));
    case Payload::kNone:
      break;
  }
  return 0;
}

CString TakeText(UINT message, WPARAM wParam) {
  if (wParam == 0) return CString();
  switch (PayloadOf(message)) {
    case Payload::kTextCopy: {
      char* copy = reinterpret_cast<char*>(wParam);
      CString text(copy);
      delete[] copy;
      return text;
    }
    case Payload::kTextObject: {
      auto* object = reinterpret_cast<CString*>(wParam);
      CString text = std::move(*object);
      delete object;
      return text;
    }
    case Payload::kNone:
      break;
  }
  return CString();
}

void FreeText(UINT message, WPARAM wParam) {
  if (wParam == 0) return;
  switch (PayloadOf(message)) {
    case Payload::kTextCopy:
      delete[] reinterpret_cast<char*>(wParam);
      break;
    case Payload::kTextObject:
      delete reinterpret_cast<CString*>(wParam);
      break;
    case Payload::kNone:
      break;
  }
}

bool PostText(HWND target, UINT message, std::string_view text, LPARAM lParam) {
  if (target == nullptr) return false;
  const WPARAM payload = PackText(message, text);
  if (PostMessage(target, message, payload, lParam)) return true;
  FreeText(message, payload);
  return false;
}

LRESULT SendText(HWND target, UINT message, std::string_view text, LPARAM lParam) {
  if (target == nullptr) return 0;
  return SendMessage(target, message, PackText(message, text), lParam);
}

}  // namespace msgpayload
