#pragma once
// Memory tracking of the exported calls: with the library log's level mask holding the info bit
// (8), every export but the wait is a tracked scope that records how much the process's working
// set (its resident pages, /proc/self/statm) grew while it ran, summed per call path (the scopes a
// thread is inside, outermost first). The report, one line per path with its call count and growth
// in KB (a nested path listed below its parent with one more hyphen), goes to the library log when
// the library releases its log (or is unloaded first); the tables are freed then. Nothing is made
// or written while the log is absent, off or without the info bit.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace seqnet {

// The working-set reader (tests install a scripted one; null: the process's resident bytes).
using working_set_reader = std::int64_t (*)();
void set_working_set_reader(working_set_reader reader);
std::int64_t working_set_bytes();

struct MlpMemScope {
  explicit MlpMemScope(const char* scope_name);
  ~MlpMemScope();
  MlpMemScope(const MlpMemScope&) = delete;
  MlpMemScope& operator=(const MlpMemScope&) = delete;
  const char* name;
  std::int64_t at_entry = 0;
  std::int64_t growth = 0;
  bool entered = false;
};

class MlpMemTrace {
 public:
  using path = std::deque<std::string>;
  struct entry {
    std::int32_t count = 0;
    std::int64_t growth = 0;
    std::string display;
  };
  // Whether tracking is on now (the library log is open, writes and has the info bit).
  static bool enabled();
  // The tracker, made by the first tracked call (null before, and after a report).
  static MlpMemTrace* current();
  static void enter(MlpMemScope* scope);
  static void leave(MlpMemScope* scope);
  // Writes the report and frees the tracker (nothing when there is none).
  static void report();

 private:
  std::map<std::thread::id, path> stacks_;
  std::map<path, entry> table_;
  std::deque<path> order_;
};

}  // namespace seqnet
