#include "telemetry/relay/task_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

bool TaskSpool::Append(const std::vector<TLMTaskInfo>& events) {
  if (events.empty()) return true;
  std::string text;
  for (const TLMTaskInfo& e : events) text += SpoolLine(e);
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool ok = written == text.size() && ::fdatasync(fd) == 0;
  ::close(fd);
  return ok;
}

std::vector<TLMTaskInfo> TaskSpool::Load() const {
  std::vector<TLMTaskInfo> events;
  std::ifstream in(path_);
  std::string line;
  while (std::getline(in, line)) {
    TLMTaskInfo t;
    if (ReadSpoolLine(line, &t)) events.push_back(std::move(t));
  }
  return events;
}

void TaskSpool::Remove() { ::unlink(path_.c_str()); }
