/*
 * Measures how much resident memory grows inside nested scopes and sums it per call path. A
 * MlpMemScope calls enter() on construction and leave() on destruction; between them its name sits
 * on the stack of its thread, and the whole stack is the key into the shared table. report() takes
 * the tracker away under the mutex and prints it afterwards, so the next tracked call starts with
 * empty tables.
 */
#include "engine/nn/seqnet/diag/mem_trace.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/framework/log.h"
#include "engine/nn/seqnet/seqnet_log.h"
#include "platform/base/mutex.h"

namespace seqnet {

namespace {

std::atomic<working_set_reader> g_reader{nullptr};
vek::Mutex g_mutex;  // guards the tracker and its tables
std::unique_ptr<MlpMemTrace> g_trace GUARDED_BY(g_mutex);

// The second field of statm is the resident size in pages, hence the multiplication: 2500 pages of
// 4096 bytes are 10240000 bytes. A failed open or parse gives 0.
std::int64_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Reports once at unload when the library's log was never released.
struct report_at_unload {
  ~report_at_unload() { MlpMemTrace::report(); }
};

}  // namespace

void set_working_set_reader(working_set_reader reader) { g_reader = reader; }

std::int64_t working_set_bytes() {
  working_set_reader r = g_reader.load();
  return r ? r() : resident_bytes();
}

bool MlpMemTrace::enabled() {
  scom::module_logger_guard guard(false);
  Log_Impl_T* logger = scom::module_logger();
  return logger && logger->settings().output() != 0 && (logger->settings().level() & LOG_LVL_INF) != 0;
}

MlpMemTrace* MlpMemTrace::current() {
  vek::MutexLock g(g_mutex);
  return g_trace.get();
}

MlpMemScope::MlpMemScope(const char* scope_name) : name(scope_name) { MlpMemTrace::enter(this); }
MlpMemScope::~MlpMemScope() { MlpMemTrace::leave(this); }

void MlpMemTrace::enter(MlpMemScope* scope) {
  if (!enabled()) return;
  scope->at_entry = working_set_bytes();
  scope->entered = true;
  const std::thread::id me = std::this_thread::get_id();
  vek::MutexLock g(g_mutex);
  if (!g_trace) {
    // Constructed on the first tracked call, so a process that never tracks anything registers no
    // report for unload.
    static report_at_unload at_unload;
    (void)at_unload;
    g_trace = std::make_unique<MlpMemTrace>();
  }
  path& stack = g_trace->stacks_[me];
  stack.emplace_back(scope->name);
  auto [it, added] = g_trace->table_.try_emplace(stack);
  ++it->second.count;
  if (!added) return;
  // Depth shows as hyphens: a scope at the top has none, one inside two others has two.
  it->second.display = std::string(stack.size() - 1, '-') + scope->name;
  // Directly after the parent path in the report, else at the end.
  path parent(stack.begin(), stack.end() - 1);
  auto& order = g_trace->order_;
  const auto at = std::find(order.begin(), order.end(), parent);
  // A new child goes right behind its parent and so ahead of earlier siblings: A, then A/B, then
  // A/C are listed as A, A/C, A/B. A top-level path has an empty parent and goes to the end.
  if (at == order.end() || parent.empty()) order.push_back(stack);
  else order.insert(at + 1, stack);
}

void MlpMemTrace::leave(MlpMemScope* scope) {
  if (!scope->entered || !enabled()) return;
  // Growth is inclusive: what a nested scope adds is also counted in the scopes around it. It is
  // negative when the resident set shrank.
  scope->growth = working_set_bytes() - scope->at_entry;
  vek::MutexLock g(g_mutex);
  // A report between entry and exit has taken the tables away, so this scope's growth is dropped.
  if (!g_trace) return;
  path& stack = g_trace->stacks_[std::this_thread::get_id()];
  if (stack.empty()) return;
  g_trace->table_[stack].growth += scope->growth;
  stack.pop_back();
}

void MlpMemTrace::report() {
  std::unique_ptr<MlpMemTrace> trace;
  {
    vek::MutexLock g(g_mutex);
    trace = std::move(g_trace);
  }
  if (!trace) return;
  for (const path& p : trace->order_) {
    entry& e = trace->table_[p];
    if (e.count <= 0) continue;
    // The name's column is "%- 40s" as the report has always been laid out (the space flag does
    // nothing on text).
    seqnet_log(LOG_LVL_INF, "%-40s%- 10d%- 15ldKB\n", e.display.c_str(), e.count, static_cast<long>(static_cast<std::int32_t>(e.growth >> 10)));
    e.count = 0;
  }
}

}  // namespace seqnet
