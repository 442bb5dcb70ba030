#pragma once
// Resource helpers of the client: the kind of a paper by its resource entry and whether a
// module type may be opened with the active resource.
#include "platform/mfc/cstring.h"

class CResourceUtil {
 public:
  // True when the ResourceDetail row of the publish number has Type "4" (respectively "5");
  // false without a row (client/db/parse_paper.cpp).
  static bool IsPaperType4(const CString& publishNo);
  static bool IsPaperType5(const CString& publishNo);
  // Whether a module type (a level-2 column id) may be opened: the set-column check of the
  // active resource.
  static bool CheckResource(const CString& typeCode);
};
