// A small library that the module-loading tests load by its system name ("VekTestMod.dll").
#include "platform/base/export.h"

VEK_EXTERN_C int VekTestModAnswer() { return 42; }

static int g_counter = 0;
VEK_EXTERN_C int VekTestModNext() { return ++g_counter; }
