#pragma once
// The three product texts that make up the window titles: the product name (the main window's
// title and the single-instance mutex's name), the short product name (without the school-level
// word) and the bare product name (without the maker word). Installation settings; other code and
// the companion programs find windows by the titles made of them.
#include "platform/mfc/cstring.h"

class ProductTexts {
 public:
  static CString Name();       // default "NorvaneVek中学"
  static CString ShortName();  // default "NorvaneVek"
  static CString BareName();   // default "Vek中学"
  // An empty text keeps the current one.
  static void Set(const CString& name, const CString& shortName, const CString& bareName);
  // The product name followed by a page suffix ("-启动").
  static CString PageTitle(const CString& suffix);
  static void ResetForTest();
};
