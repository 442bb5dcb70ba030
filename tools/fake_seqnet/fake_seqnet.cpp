// A stand-in for the neural library's exports (see CMakeLists.txt): tasks complete when pushed.
#include <cmath>
#include <cstring>
#include <deque>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct record {
  bool done;
};
struct handle {
  // Records are only appended, and push_back on a deque leaves earlier elements where they are, so
  // each id handed out by SeqnetPushTask stays valid until the handle is destroyed. A vector would
  // move them.
  std::deque<record> records;
};
}  // namespace

FAKE_EXPORT int SeqnetInitialize(void*) { return 0; }
FAKE_EXPORT int SeqnetUninitialize() { return 0; }
FAKE_EXPORT int SeqnetCreate(handle** out) {
  *out = new handle;
  return 0;
}
FAKE_EXPORT int SeqnetDestroy(handle* h) {
  delete h;
  return 0;
}
FAKE_EXPORT int SeqnetParameterSet(handle*, const char*, const char*) { return 0; }
FAKE_EXPORT int SeqnetParameterGet(handle*, const char*, char* buffer, int length) {
  // With a length of 0 or less the buffer is left untouched, yet the answer is still 0.
  if (length > 0) buffer[0] = '\0';
  return 0;
}
FAKE_EXPORT int SeqnetStart(handle*, const void*, int) { return 0; }
FAKE_EXPORT int SeqnetStop(handle*) { return 0; }
FAKE_EXPORT int SeqnetReset(handle*) { return 0; }
FAKE_EXPORT int SeqnetPushTask(handle* h, const float* in, float* out, void** id) {
  out[0] = in[0];
  // A NaN as the first input stores a task that is not done. Nothing changes that later, so
  // SeqnetWaitComplete answers 0 for it.
  h->records.push_back(record{!std::isnan(in[0])});
  *id = &h->records.back();
  return 0;
}
FAKE_EXPORT int SeqnetFlushTask(handle*) { return 0; }
FAKE_EXPORT unsigned char SeqnetWaitComplete(handle*, void* id, int) { return static_cast<record*>(id)->done ? 1 : 0; }
FAKE_EXPORT int SeqnetGetOutputFeatureSize(handle*) { return 0; }
FAKE_EXPORT int SeqnetGetWindSize(handle*) { return 0; }
FAKE_EXPORT int SeqnetCalcuSoftMax(handle*, void**, int, int) { return 17016; }
