#pragma once
// Packs and unpacks the text payloads of window messages by the kind the message table gives
// each message (PayloadOf in window_messages.h): a text copy (char[] by new[]) or a text object
// (a heap CString). Senders and receivers both go through these, so they cannot disagree on
// the kind; the typed forms refuse at compile time a message that carries no text. Drain frees
// every kind of the table for a message its window never received.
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

// Frees the heap payloads of a message that was posted to a window of class receiverClass and
// never delivered (the window was destroyed first), by the kinds of its row in the message
// table; a message without a row is left alone. The window system's drain hook.
void Drain(HWND hwnd, const char* receiverClass, UINT message, WPARAM wParam, LPARAM lParam);
// Installs Drain as the window system's drain hook (again is harmless). The client does it at
// start-up and when the main window is made.
void InstallDrain();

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
