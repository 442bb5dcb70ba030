#pragma once
// The envelope of a WM_COPYDATA reply from a companion program (the engine host, the telemetry
// relay): "id", "sender", "task" and "content"."msgcode" (a number or a decimal text; a
// non-numeric text counts as 0).
#include <string>

#include "platform/mfc/cstring.h"

struct CompanionReply {
  CString id;
  CString sender;
  CString task;
  int msgcode = 0;
  std::string printed;  // the whole object, printed again (for the log)
};

enum class CompanionReplyRead { kOk, kNotJson, kIncomplete };

// kNotJson when the text does not parse as an object, kIncomplete when a member is missing
// (content.msgcode only when withCode).
CompanionReplyRead ReadCompanionReply(const std::string& text, CompanionReply& out, bool withCode = true);
