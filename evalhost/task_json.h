#pragma once
// The JSON texts of the task protocol: reading a request and the content of a scoring task, and
// writing replies. Every text the host writes is the JSON library's formatted print (members one
// a line, tab indents, a tab after each colon), every value a string.
#include <string>

#include "evalhost/eval_host_task.h"

enum class TaskParse {
  Ok,
  NotJson,  // the payload is not JSON (read twice)
  Details,  // a member is missing or not of its kind
};

struct TaskParseOutcome {
  TaskParse result = TaskParse::NotJson;
  bool senderRead = false;  // "sender" was read before the outcome was known
};

// Reads a request: "id", "task", "sender" and "cancancel" must be strings, "content" any value
// (printed back to formatted text). The receiver is always the host's title. The task holds what
// was read, also when a later member fails.
TaskParseOutcome ParseTaskRequest(const std::string& payload, EvalHostTask* task);

// The content of a scoring task: four strings.
struct MarkContent {
  std::string pprfile;
  std::string wavefile;
  std::string category;
  std::string region;
};
// False unless the text is an object with the four strings; then *problem (when given) is the
// reply's message: "Content cJSON_Parse raise exception" for a text that is not JSON, followed
// by ": " and what is wrong for one that is (not an object, a member missing or not a string).
bool ParseMarkContent(const std::string& content, MarkContent* out, std::string* problem = nullptr);

// {"msgcode", "msgstr"} of an immediate reply, and "notice" after them when one is given (the
// start reply's note of what the engine lacks, such as the command that fetches its speech model;
// the client's reply reader passes over members it does not read).
std::string ImmediateContent(const std::string& msgcode, const std::string& msgstr, const std::string& notice = "");
// {"resultxml", "resultfs", "category", "region", "msgcode", "msgstr"} of a result reply.
std::string ResultContent(const std::string& resultXml, const std::string& resultFs, const std::string& category,
                          const std::string& region, const std::string& msgcode, const std::string& msgstr);
// The whole message: "id", "task", "sender", "receiver", "cancancel", then "content" turned back
// into an object (an empty object when the text is not JSON). Empty when the library fails.
std::string PrintTask(const EvalHostTask& task);
