// Fuzz target: a WM_COPYDATA payload as the engine host reads it - the request, the content of a
// scoring task, and the reply printed back from what was read.
#include <cstdint>
#include <string>

#include "evalhost/task_json.h"
#include "platform/win/copydata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  COPYDATASTRUCT cds;
  cds.cbData = static_cast<DWORD>(size);
  cds.lpData = const_cast<uint8_t*>(data);
  EvalHostTask task;
  const TaskParseOutcome outcome = ParseTaskRequest(win::CopyDataText(&cds), &task);
  if (outcome.result != TaskParse::Ok) return 0;
  MarkContent content;
  ParseMarkContent(task.Content, &content);
  // What was read prints back as a message, and that message reads back the same.
  const std::string printed = PrintTask(task);
  if (printed.empty()) __builtin_trap();
  EvalHostTask again;
  if (ParseTaskRequest(printed, &again).result != TaskParse::Ok) __builtin_trap();
  if (again.TaskID != task.TaskID || again.TaskName != task.TaskName || again.TaskSender != task.TaskSender ||
      again.CanCancel != task.CanCancel)
    __builtin_trap();
  return 0;
}
