#pragma once
// The relay's task messages and replies.
//
// A task is a WM_COPYDATA JSON object, UTF-16 or ANSI text within cbData, with nine members:
// "sender", "receiver", "logid", "msgtype", "eventid", "eventlabel", "eventmsg", "eventduration",
// "needfeedback" (a member of another type reads as "" or 0). A reply is compact JSON with the
// members "id", "task", "sender" ("TLMLOG"), "receiver", "cancancel" ("0") and "content"
// {"msgcode", "msgstr"}, in that order, in the ANSI code page.
#include <cstdint>
#include <string>

#include "platform/win/window.h"

struct TLMTaskInfo {
  std::string sender;
  std::string receiver;
  std::int32_t logid = 0;
  std::string msgtype;
  std::string eventid;
  std::string eventlabel;
  std::string eventmsg;
  std::int32_t eventduration = 0;
  std::string needfeedback;
};

enum class TaskRead { kTask, kNotJson, kMissingMember };

// Reads a JSON text (ANSI) into the task.
TaskRead ReadTaskText(const std::string& text, TLMTaskInfo* task);
// Reads a WM_COPYDATA payload: as UTF-16 first, then as ANSI; never beyond cbData.
TaskRead ReadTaskPayload(const COPYDATASTRUCT* data, TLMTaskInfo* task);

std::string BuildReply(const std::string& id, const std::string& task, const std::string& msgcode,
                       const std::string& msgstr, const std::string& receiver);

// One spool line of an acknowledged event ({"id","label","msg","dur"} and "\n"), and back.
std::string SpoolLine(const TLMTaskInfo& task);
bool ReadSpoolLine(const std::string& line, TLMTaskInfo* task);
