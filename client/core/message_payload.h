#pragma once
// Packs and unpacks the text payloads of window messages by the kind the message table gives
// each message (PayloadOf in window_messages.h): a text copy (char[] by new[]) or a text object
// (a heap CString). Senders and receivers both go through these, so they cannot disagree on
// the kind; the typed forms refuse at compile time a message that carries no text. Drain frees
// every kind of the table for a message its window never received.
//
// Every heap payload the client posts goes through Post: the payload is handed over
// as a unique_ptr of the type its row in the table names (checked at compile time), the receiver
// owns it once the post succeeded, and when there is no target or the post fails it is freed
// here by its kind, follow-ups included (docs/conventions.md, "Window messages").
#include <cassert>
#include <memory>
#include <string_view>
#include <vector>

#include "client/core/window_messages.h"
#include "platform/mfc/cstring.h"

struct MainWndMsgParam;
struct MainWndMsgExtra;
struct PageJumpRequest;
struct MainWndTwoTexts;
struct WriteJumpRequest;
struct MSG_Detail;
struct EduExtLoginParam;
struct SymbolItemPick;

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
// sent (and 0 returned) without a target; a window that is gone, or goes before it handles the
// message, leaves the payload here, where it is freed (0 returned).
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
bool PostText(HWND target, std::string_view text, LPARAM lParam = 0) {
  static_assert(IsText(PayloadOf(Message)), "the message carries no text payload");
  return PostText(target, Message, text, lParam);
}
template <UINT Message>
LRESULT SendText(HWND target, std::string_view text, LPARAM lParam) {
  static_assert(IsText(PayloadOf(Message)), "the message carries no text payload");
  return SendText(target, Message, text, lParam);
}

// ---- heap payloads of every kind ----

// The kind of the table that a payload type is.
template <class T> struct KindOf { static constexpr Payload value = Payload::kNone; };
template <> struct KindOf<char[]> { static constexpr Payload value = Payload::kTextCopy; };
template <> struct KindOf<CString> { static constexpr Payload value = Payload::kTextObject; };
template <> struct KindOf<std::vector<CString>> { static constexpr Payload value = Payload::kTextList; };
template <> struct KindOf<MainWndMsgParam> { static constexpr Payload value = Payload::kRequest; };
template <> struct KindOf<MainWndMsgExtra> { static constexpr Payload value = Payload::kExtra; };
template <> struct KindOf<PageJumpRequest> { static constexpr Payload value = Payload::kPageJump; };
template <> struct KindOf<MainWndTwoTexts> { static constexpr Payload value = Payload::kTwoTexts; };
template <> struct KindOf<WriteJumpRequest> { static constexpr Payload value = Payload::kWriteJump; };
template <> struct KindOf<MSG_Detail> { static constexpr Payload value = Payload::kNotification; };
template <> struct KindOf<EduExtLoginParam> { static constexpr Payload value = Payload::kPartnerLogin; };
template <> struct KindOf<int> { static constexpr Payload value = Payload::kInt; };
template <> struct KindOf<bool> { static constexpr Payload value = Payload::kBool; };
template <> struct KindOf<float> { static constexpr Payload value = Payload::kFloat; };
template <> struct KindOf<SymbolItemPick> { static constexpr Payload value = Payload::kItemPick; };

// A row's kind admits a payload of that kind (the two kinds that depend on the other parameter
// admit what they may be); kNone admits a plain value.
constexpr bool Admits(Payload row, Payload given) {
  if (row == given) return true;
  if (row == Payload::kRowKey) return given == Payload::kTextObject || given == Payload::kTextCopy;
  if (row == Payload::kFailedPapers) return given == Payload::kTextList || given == Payload::kNone;
  return false;
}
// Some row of the message carries these kinds.
constexpr bool Carries(UINT message, Payload wParam, Payload lParam) {
  for (const PayloadRow& row : kPayloadRows) {
    if (row.message == message && Admits(row.wParam, wParam) && Admits(row.lParam, lParam)) return true;
  }
  return false;
}

// Posts message with the payloads (0 for none) of the kinds given; false when there is no target
// or the post fails, and then both are freed by their kinds. The typed forms below call it.
bool PostOwned(HWND target, UINT message, Payload wKind, WPARAM wParam, Payload lKind, LPARAM lParam);
// Frees a payload of that kind that nobody took (a request's follow-up too).
void Free(Payload kind, WPARAM value);

// wParam a heap payload, lParam a plain value.
template <UINT Message, class W>
bool Post(HWND target, std::unique_ptr<W> wParam, LPARAM lParam = 0) {
  constexpr Payload kind = KindOf<W>::value;
  static_assert(kind != Payload::kNone, "not a payload type of the message table");
  static_assert(Carries(Message, kind, Payload::kNone), "the message's row in kPayloadRows carries another payload");
  return PostOwned(target, Message, kind, reinterpret_cast<WPARAM>(wParam.release()), Payload::kNone, lParam);
}
// Both parameters heap payloads.
template <UINT Message, class W, class L>
bool Post(HWND target, std::unique_ptr<W> wParam, std::unique_ptr<L> lParam) {
  constexpr Payload wKind = KindOf<W>::value;
  constexpr Payload lKind = KindOf<L>::value;
  static_assert(wKind != Payload::kNone && lKind != Payload::kNone, "not a payload type of the message table");
  static_assert(Carries(Message, wKind, lKind), "the message's row in kPayloadRows carries other payloads");
  return PostOwned(target, Message, wKind, reinterpret_cast<WPARAM>(wParam.release()), lKind,
                   reinterpret_cast<LPARAM>(lParam.release()));
}
// The forms for a message chosen at run time (a helper that posts one of several page
// requests): the row is checked when the post is made.
template <class W>
bool Post(HWND target, UINT message, std::unique_ptr<W> wParam, LPARAM lParam = 0) {
  constexpr Payload kind = KindOf<W>::value;
  static_assert(kind != Payload::kNone, "not a payload type of the message table");
  assert(Carries(message, kind, Payload::kNone) && "the message's row in kPayloadRows carries another payload");
  return PostOwned(target, message, kind, reinterpret_cast<WPARAM>(wParam.release()), Payload::kNone, lParam);
}
template <class W, class L>
bool Post(HWND target, UINT message, std::unique_ptr<W> wParam, std::unique_ptr<L> lParam) {
  constexpr Payload wKind = KindOf<W>::value;
  constexpr Payload lKind = KindOf<L>::value;
  static_assert(wKind != Payload::kNone && lKind != Payload::kNone, "not a payload type of the message table");
  assert(Carries(message, wKind, lKind) && "the message's row in kPayloadRows carries other payloads");
  return PostOwned(target, message, wKind, reinterpret_cast<WPARAM>(wParam.release()), lKind,
                   reinterpret_cast<LPARAM>(lParam.release()));
}

// A message without a heap payload (plain values; a message that can carry one goes without it,
// wParam 0); false without a target or when the post fails. The main window's handle is the one
// the caller was handed (WindowOpeners::MainWindow, JobServices::MainWindow).
template <UINT Message>
bool Post(HWND target, WPARAM wParam = 0, LPARAM lParam = 0) {
  assert((PayloadOf(Message) == Payload::kNone || wParam == 0) && "a heap payload is posted typed");
  return PostOwned(target, Message, Payload::kNone, wParam, Payload::kNone, lParam);
}

}  // namespace msgpayload
