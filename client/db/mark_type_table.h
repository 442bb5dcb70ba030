#pragma once
// SpecMarkType: the mark type of each item of a set, keyed by the set's publish number, the item
// key ("<entity id>_<order>"), the entity id and the order.
#include "platform/mfc/cstring.h"

class CSpecMarkTypeTable {
 public:
  // Stamps the current time and updates the row with the same four keys, else inserts one.
  static int saveMarkType(const CString& pubNo, const CString& itemKey, const CString& entityId, int order,
                          const CString& markType);
  // The mark type stored for the item key of the set; "" when none.
  static CString getMarkType(const CString& pubNo, const CString& itemKey);
};
