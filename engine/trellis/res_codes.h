#pragma once
// Result codes of the Trellisres builders and exports (0 = success).
#include <cstdint>

namespace trellisres {

enum : int32_t {
  kOk = 0,
  kFormat = -1,          // format error or inconsistency in a text, a blob or the tree
  kNoPhoneMap = 1,       // dictionary phone-name map not built
  kNullHandle = 2,
  kBadSize = 3,          // bad blob size, empty text or bad append arguments
  kNoLoadForm1 = 4,      // the decoder dictionary form cannot be loaded
  kIncomplete = 514,     // handle lacks a part
  kNullArg = 515,
  kBufferSmall = 516,    // dictionary or language-model buffer too small
  kTreeSize = 517,       // lexicon buffer or blob too small
  kOpenFailed = 769,
  kReadFailed = 770,
  kNoInput = 1025,       // phone table or dictionary missing in a builder
  kBadInput = 1026,      // size <= 0, bad phone table, missing tables, text source exhausted
  kNotReady = 1027,
  kNoDict = 1028,
};

}  // namespace trellisres
