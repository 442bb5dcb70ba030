#pragma once
// Log lines of the scoring routes name their source unit ("AICloud\TaskMgr") rather than their
// file. A source file defines SCORING_LOG_SOURCE before it includes this header.
#include "client/core/log.h"
#include "vek_paths.h"

#define SCORING_LOG(level, ...)                                                                  \
  do {                                                                                           \
    if ((level) >= g_vekLogThreshold)                                                            \
      VekLogWrite((level), VEK_SOURCE_DIR "/" SCORING_LOG_SOURCE, __LINE__, __VA_ARGS__);        \
  } while (0)
