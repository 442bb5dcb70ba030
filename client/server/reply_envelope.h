#pragma once
// The envelope of every signed service reply: {"code": n, "msg": "...", "body": ...}.
#include <cstddef>
#include <string>

// Deepest nesting of arrays and objects a reply may have; deeper replies are no envelope.
constexpr int kReplyDepthLimit = 512;

struct ReplyEnvelope {
  enum Fault { kNone, kNotJson, kNoEnvelope };
  Fault fault = kNone;
  int parseError = 0;     // the JSON parser's error, for kNotJson
  int code = 0;           // the reply's code; meaningful only without a fault
  std::string body;       // "body" as compact JSON text (a string stays quoted); empty without one
  bool hasMsg = false;    // the reply has a "msg" member
  bool msgIsText = false; // ... and it is a string
  std::string msg;        // that string
};

// Reads a reply. A reply that is not JSON, nests deeper than kReplyDepthLimit, is no object,
// or has no numeric "code" that fits an int, is a fault.
ReplyEnvelope ParseReplyEnvelope(const char* text, std::size_t length);

// True when no array or object in the JSON text nests deeper than `limit` (strings are skipped).
bool JsonDepthWithin(const char* text, std::size_t length, int limit);
