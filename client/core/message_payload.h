#pragma once
// Packs and unpacks the text payloads of window messages by the kind the message table gives
// each message (PayloadOf in window_messages.h): a text copy (char[] by new[]) or a text object
// (a heap CString). Senders and receivers both go through these, so they cannot disagree on
// the kind; the typed forms refuse at compile time a message that carries no text.
#include <string_view>

#include "client/core/window_messages.h"
#include "platform/mfc/cstring.h"

namespace msgpayload {

// The payload of message holding text, as the table says; 0 when the message carries no text.
WPARAM PackText(UINT message, std::string_view text);
// Takes over a text payload of message and frees it; the text, empty when wParam is 0.
CString TakeText(UINT message, WPARAM wParam);
// Frees a text payload of message that no window took.
void FreeText(UINT message, WPARAM wParam);
// Posts message with the text packed as wParam; false (and the payload freed) when there is no
// target or the post fails.
bool PostText(HWND target, UINT message, std::string_view text, LPARAM lParam);
// Sends message with the text packed as wParam; the receiver takes the payload over. Nothing is
// sent (and 0 returned) without a target.
LRESULT SendText(HWND target, UINT message, std::string_view text, LPARAM lParam);

constexpr bool IsText(Payload kind) { return kind == Payload::kTextCopy || kind == Payload::kTextObject; }

template <UINT Message>
WPARAM PackText(std::string_view text) {
  static_assert(IsText(PayloadOf(Message)), "the message carries no text payload");
  return PackText(Message, text);
}
template <UINT Message>
CString TakeText(WPARAM wParam) {
  static_assert(IsText(PayloadOf(Message)), "the message carries no text payload");
  return TakeText(Message, wParam);
}
template <UINT Message>
bool PostText(HWND target, std::string_view text, LPARAM lParam) {
  static_assert(IsText(PayloadOf(Message)), "the message carries no text payload");
  return PostText(target, Message, text, lParam);
}
template <UINT Message>
LRESULT SendText(HWND target, std::string_view text, LPARAM lParam) {
  static_assert(IsText(PayloadOf(Message)), "the message carries no text payload");
  return SendText(target, Message, text, lParam);
}

}  // namespace msgpayload
