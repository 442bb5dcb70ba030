// A task message of the telemetry relay: a WM_COPYDATA payload read as UTF-16 or ANSI JSON within
// its size, and a line of the relay's spool.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "telemetry/relay/tlm_task.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> bytes(data, data + size);
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(bytes.size());
  cds.lpData = bytes.empty() ? nullptr : bytes.data();
  TLMTaskInfo task;
  if (ReadTaskPayload(&cds, &task) == TaskRead::kTask) {
    BuildReply(std::to_string(task.logid), "tlmlog_end", "0", task.msgtype, task.sender);
    TLMTaskInfo back;
    if (!ReadSpoolLine(SpoolLine(task), &back) || back.eventid != task.eventid || back.eventmsg != task.eventmsg) {
      __builtin_trap();
    }
  }
  TLMTaskInfo line;
  ReadSpoolLine(std::string(bytes.begin(), bytes.end()), &line);
  return 0;
}
