// Stand-in for one build of the neural library: SeqnetInitialize and SeqnetUninitialize append
// "<build> initialize" and "<build> uninitialize" to the call record (FAKE_SEQNET_LOG) and answer
// FAKE_SEQNET_RESULT (0 unless set); the other entry points answer 0 and do nothing.
#include "platform/export.h"
#include "tools/fakelog/fake_call_log.h"

namespace {
int record(const char* what) {
  fake_log::append("FAKE_SEQNET_LOG", std::string(FAKE_SEQNET_BUILD) + " " + what);
  return fake_log::setting("FAKE_SEQNET_RESULT", 0);
}
}  // namespace

VEK_EXTERN_C int SeqnetInitialize(void*) { return record("initialize"); }
VEK_EXTERN_C int SeqnetUninitialize() { return record("uninitialize"); }
VEK_EXTERN_C int SeqnetCreate() { return 0; }
VEK_EXTERN_C int SeqnetDestroy() { return 0; }
VEK_EXTERN_C int SeqnetFlushTask() { return 0; }
VEK_EXTERN_C int SeqnetGetOutputFeatureSize() { return 0; }
VEK_EXTERN_C int SeqnetGetWindSize() { return 0; }
VEK_EXTERN_C int SeqnetParameterGet() { return 0; }
VEK_EXTERN_C int SeqnetParameterSet() { return 0; }
VEK_EXTERN_C int SeqnetPushTask() { return 0; }
VEK_EXTERN_C int SeqnetStart() { return 0; }
VEK_EXTERN_C int SeqnetStop() { return 0; }
VEK_EXTERN_C int SeqnetWaitComplete() { return 0; }
VEK_EXTERN_C int SeqnetCalcuSoftMax() { return 0; }
