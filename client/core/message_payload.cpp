#include "client/core/message_payload.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "client/core/main_wnd_records.h"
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
    // Every other kind carries no text (or, for the row key, a text whose form the other
    // parameter gives): nothing is packed.
    default:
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
    // Every other kind is no text of this message: the payload is not this function's to free
    // or read, and the text is empty.
    default:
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
    // Every other kind is no text of this message: nothing is freed (the payload is its owner's).
    default:
      break;
  }
}

namespace {

// Frees one payload of the given kind. The two kinds that depend on the other parameter are
// resolved by Drain before this.
void FreeKind(Payload kind, std::uintptr_t value) {
  if (value == 0) return;
  switch (kind) {
    case Payload::kNone:
    case Payload::kRowKey:
    case Payload::kFailedPapers:
      break;
    case Payload::kTextCopy:
      delete[] reinterpret_cast<char*>(value);
      break;
    case Payload::kTextObject:
      delete reinterpret_cast<CString*>(value);
      break;
    case Payload::kTextList:
      delete reinterpret_cast<std::vector<CString>*>(value);
      break;
    case Payload::kRequest: {
      // Its follow-up's record would never reach its window either.
      auto* request = reinterpret_cast<MainWndMsgParam*>(value);
      FreeUndeliveredFollowUp(*request);
      delete request;
      break;
    }
    case Payload::kExtra:
      delete reinterpret_cast<MainWndMsgExtra*>(value);
      break;
    case Payload::kPageJump:
      delete reinterpret_cast<PageJumpRequest*>(value);
      break;
    case Payload::kTwoTexts:
      delete reinterpret_cast<MainWndTwoTexts*>(value);
      break;
    case Payload::kWriteJump:
      delete reinterpret_cast<WriteJumpRequest*>(value);
      break;
    case Payload::kNotification:
      delete reinterpret_cast<MSG_Detail*>(value);
      break;
    case Payload::kPartnerLogin:
      delete reinterpret_cast<EduExtLoginParam*>(value);
      break;
    case Payload::kInt:
      delete reinterpret_cast<int*>(value);
      break;
    case Payload::kBool:
      delete reinterpret_cast<bool*>(value);
      break;
    case Payload::kFloat:
      delete reinterpret_cast<float*>(value);
      break;
    case Payload::kItemPick:
      delete reinterpret_cast<SymbolItemPick*>(value);
      break;
  }
}

}  // namespace

void Drain(HWND, const char* receiverClass, UINT message, WPARAM wParam, LPARAM lParam) {
  const PayloadRow* row = PayloadRowFor(message, receiverClass);
  if (row == nullptr) return;
  Payload wKind = row->wParam;
  Payload lKind = row->lParam;
  if (wKind == Payload::kRowKey) wKind = lParam == kPaperRowKeyMark ? Payload::kTextObject : Payload::kTextCopy;
  if (lKind == Payload::kFailedPapers) {
    // As the main window reads it: the list comes with the step "endProgress" only.
    const auto* step = reinterpret_cast<const char*>(wParam);
    lKind = step != nullptr && ::strcasecmp(step, "endProgress") == 0 ? Payload::kTextList : Payload::kNone;
  }
  FreeKind(lKind, static_cast<std::uintptr_t>(lParam));
  FreeKind(wKind, static_cast<std::uintptr_t>(wParam));
}

void InstallDrain() { win::SetDrainHook(&Drain); }

void Free(Payload kind, WPARAM value) { FreeKind(kind, static_cast<std::uintptr_t>(value)); }

bool PostOwned(HWND target, UINT message, Payload wKind, WPARAM wParam, Payload lKind, LPARAM lParam) {
  if (target != nullptr && PostMessage(target, message, wParam, lParam)) return true;
  FreeKind(lKind, static_cast<std::uintptr_t>(lParam));
  FreeKind(wKind, static_cast<std::uintptr_t>(wParam));
  return false;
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
  const WPARAM payload = PackText(message, text);
  LRESULT result = 0;
  if (!win::SendMessageDelivered(target, message, payload, lParam, &result)) FreeText(message, payload);
  return result;
}

}  // namespace msgpayload
