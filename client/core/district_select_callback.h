#pragma once
// What the district-selection panel tells the window that opened it.
#include "platform/mfc/cstring.h"

class CDistrictSelectCallBack {
 public:
  virtual ~CDistrictSelectCallBack() = default;
  // Two texts; the panel never reports them and windows that do not need them ignore them.
  virtual void OnDistrictTexts(const CString& first, const CString& second) {
    (void)first;
    (void)second;
  }
  // The district the student chose, with the names the panel showed. By default the ids go on
  // to the ids-only form below.
  virtual void OnDistrictSelected(const CString& provinceId, const CString& cityId, const CString& provinceName,
                                  const CString& cityName) {
    (void)provinceName;
    (void)cityName;
    OnDistrictSelected(provinceId, cityId);
  }
  // The ids alone, for windows that keep no names.
  virtual void OnDistrictSelected(const CString& provinceId, const CString& cityId) {
    (void)provinceId;
    (void)cityId;
  }
};
