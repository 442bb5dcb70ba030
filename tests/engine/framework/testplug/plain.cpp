// A library without a module object of its own.
#include "platform/base/export.h"

VEK_EXTERN_C int plain_answer() { return 42; }
