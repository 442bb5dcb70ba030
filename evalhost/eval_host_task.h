#pragma once
// One message of the task protocol between the client and the engine host, as the host keeps it:
// a request it read or a reply it writes.
#include <string>

struct EvalHostTask {
  std::string TaskID;        // "id"
  std::string TaskName;      // "task"
  std::string TaskSender;    // "sender"
  std::string TaskReceiver;  // "receiver": always the host's own title in a request
  std::string CanCancel;     // "cancancel"
  std::string Content;       // "content", as formatted JSON text
};

// The host's window title, and the receiver of every request it reads.
inline constexpr char kHostTitle[] = "RidiruVI";
