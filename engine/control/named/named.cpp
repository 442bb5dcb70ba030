/*
 * Times intervals on the monotonic clock, keeps the foundry cell of the "pcd_mngr" module, and
 * runs papers through a parser bound at run time. parse_paper_with_context fills a context and
 * passes it to run_paper_parser, which calls whatever set_paper_parser last stored in one
 * process-wide atomic. A parser therefore has to be bound before the first paper, or the call ends
 * with the not_supported code.
 */
#include "engine/control/named/named.h"

#include <time.h>

#include <atomic>

#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"

namespace {

constexpr std::int64_t k_counter_frequency = 1000000000;  // the monotonic clock counts nanoseconds

// On a clock failure *now keeps its old value, which the stopwatch methods rely on.
bool counter_now(std::int64_t* now) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *now = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

// The function-local static exists from the first call on, so a parser can be bound even during
// another file's static initialisation.
std::atomic<pxe_utility::paper_parser>& bound_parser() {
  static std::atomic<pxe_utility::paper_parser> parser{nullptr};
  return parser;
}

}  // namespace

stopwatch::stopwatch() : frequency_(k_counter_frequency), start_(0) { counter_now(&start_); }

void stopwatch::restart() { counter_now(&start_); }

double stopwatch::elapsed() {
  // Cleared first, so a failed clock read reports 0 and not the previous measurement. Otherwise
  // ticks are scaled by 1e9 / frequency_; at 1000000000 ticks a second, 2500 ticks give 2500 ns.
  elapsed_ = 0;
  std::int64_t now = 0;
  if (counter_now(&now))
    elapsed_ = static_cast<double>(now - start_) * 1e9 / static_cast<double>(frequency_);
  return elapsed_;
}

namespace scom {

void** pcd_mngr_foundry() {
  // One cell serves all calls, so acquiring and releasing the interface go through the same
  // foundry pointer.
  static void* cell = nullptr;
  return module_foundry(&cell, pexa::k_pcd_mngr_module);
}

}  // namespace scom

namespace pxe_utility {

void set_paper_parser(paper_parser parser) { bound_parser().store(parser); }

int run_paper_parser(paper_parse_context* context, const char* text, int length, const char* category, char* out1,
                     int* out1_size, char* out2, int* out2_size) {
  // Loaded once, so the pointer tested is the pointer called even if another thread rebinds the
  // parser in between.
  paper_parser parser = bound_parser().load();
  if (!parser) {
    log_error("pxe_utility::parse_paper | no paper parser is bound.");
    return scom::ret_code(scom::ec::not_supported);
  }
  return parser(context, text, length, category, out1, out1_size, out2, out2_size);
}

}  // namespace pxe_utility

int parse_paper_with_context(const char* text, int length, char* out1, int* out1_size, char* out2, int* out2_size,
                             const char* category, const paper_parse_parts& parts) {
  // The context lives on this stack frame: the parser must not keep its address after returning.
  // Fields not set below start at their defaults.
  paper_parse_context context;
  context.heap = parts.heap;
  context.data_mgr = parts.data_mgr;
  context.textproc = parts.textproc;
  context.vars = parts.vars;
  context.package = parts.package;
  return pxe_utility::run_paper_parser(&context, text, length, category, out1, out1_size, out2, out2_size);
}
