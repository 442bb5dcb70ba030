// The fifteen exports of libseqnet.so and libseqnet_avx2.so (SEQNET_AVX2 set); each forwards to
// the core's operation, and no C++ exception leaves them: memory exhaustion answers 17015.
#include <new>

#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/seqnet_lib.h"
#include "engine/nn/seqnet/seqnet_log.h"

#ifdef SEQNET_AVX2
constexpr bool k_avx2_build = true;
// SeqnetInitialize hands this table to the core, so the instruction set is fixed when the library
// is compiled.
const seqnet::kernel_set& build_kernels() { return seqnet::kernels_avx2::table(); }
#else
constexpr bool k_avx2_build = false;
const seqnet::kernel_set& build_kernels() { return seqnet::kernels_sse::table(); }
#endif

namespace {
// Runs f before returning, so the lambdas below may capture their export's parameters by
// reference. The return type is f's own, which lets one wrapper serve int, unsigned char and void
// exports.
template <class F>
auto guarded(const char* name, F f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    seqnet::seqnet_log(LOG_LVL_CRT, "%s | out of memory. %s = %d", name, "SEQNET_ERROR_NO_ENOUGH_BUFFER",
                       SEQNET_ERROR_NO_ENOUGH_BUFFER);
  } catch (...) {
    // An int export answers the same code here as for exhausted memory; only the log line tells
    // the two apart.
    seqnet::seqnet_log(LOG_LVL_CRT, "%s | unexpected failure", name);
  }
  // The fallback is chosen from f's return type at compile time, so a void export never meets a
  // return with a value.
  if constexpr (std::is_same_v<decltype(f()), void>) return;
  else if constexpr (std::is_same_v<decltype(f()), unsigned char>) return 0;
  else return SEQNET_ERROR_NO_ENOUGH_BUFFER;
}
}  // namespace

extern "C" {

// The pointer argument is ignored. A call while already initialised returns 0 and changes nothing.
int SeqnetInitialize(void*) { return guarded("SeqnetInitialize", [] { return seqnet::initialize(k_avx2_build, &build_kernels()); }); }
int SeqnetUninitialize() { return guarded("SeqnetUninitialize", [] { return seqnet::uninitialize(); }); }
int SeqnetCreate(SeqnetHandle* out) { return guarded("SeqnetCreate", [&] { return seqnet::create(out); }); }
void SeqnetDestroy(SeqnetHandle h) { guarded("SeqnetDestroy", [&] { seqnet::destroy(h); }); }
int SeqnetParameterSet(SeqnetHandle h, const char* name, const char* value) {
  return guarded("SeqnetParameterSet", [&] { return seqnet::parameter_set(h, name, value); });
}
int SeqnetParameterGet(SeqnetHandle h, const char* name, char* buffer, int length) {
  return guarded("SeqnetParameterGet", [&] { return seqnet::parameter_get(h, name, buffer, length); });
}
int SeqnetStart(SeqnetHandle h, const SeqnetResEntry* entries, int count) {
  return guarded("SeqnetStart", [&] { return seqnet::start(h, entries, count); });
}
int SeqnetStop(SeqnetHandle h) { return guarded("SeqnetStop", [&] { return seqnet::stop(h); }); }
void SeqnetReset(SeqnetHandle h) { guarded("SeqnetReset", [&] { seqnet::reset(h); }); }
// The core stores the completion record in *record before it queues the task, since a worker may
// finish the task before this call returns.
int SeqnetPushTask(SeqnetHandle h, const float* input, void* output, void** record) {
  return guarded("SeqnetPushTask", [&] { return seqnet::push_task(h, input, output, record); });
}
int SeqnetFlushTask(SeqnetHandle h) { return guarded("SeqnetFlushTask", [&] { return seqnet::flush_task(h); }); }
// Answers 1 only for a scored task; its record then goes back to the pool and must not be waited
// on again. A null argument, a timeout or a failed task gives 0, and a negative timeout waits
// without limit.
unsigned char SeqnetWaitComplete(SeqnetHandle h, void* record, int timeout_ms) {
  return guarded("SeqnetWaitComplete", [&] { return seqnet::wait_complete(h, record, timeout_ms); });
}
// Reads 0 until a start has bound a model; a stop leaves the last size readable.
int SeqnetGetOutputFeatureSize(SeqnetHandle h) {
  return guarded("SeqnetGetOutputFeatureSize", [&] { return seqnet::output_feature_size(h); });
}
int SeqnetGetWindSize(SeqnetHandle h) { return guarded("SeqnetGetWindSize", [&] { return seqnet::wind_size(h); }); }
int SeqnetCalcuSoftMax(SeqnetHandle h, void** scores, int frames, int dim) {
  return guarded("SeqnetCalcuSoftMax", [&] { return seqnet::calcu_soft_max(h, scores, frames, dim); });
}

}  // extern "C"
