#pragma once
// What the district-selection pop-up tells the window that opened it.
#include "platform/mfc/cstring.h"

class CDistrictSelectCallBack {
 public:
  virtual ~CDistrictSelectCallBack() = default;
  // Reported first with two texts; windows that do not need them ignore them.
  virtual void OnDistrictTexts(const CString& first, const CString& second) {
    (void)first;
    (void)second;
  }
  // The district the student chose.
  virtual void OnDistrictSelected(const CString& provinceId, const CString& cityId) = 0;
};
