#pragma once
// IdentityPeriods: the school periods of the identity page and the one chosen last. Each period
// (numbered from 1 in the period list's order) has its option ("OpPeriod<n>"), the prefix of its
// grade options ("OpPeriod<n>_", the grades numbered from 1) and its picture: a list of three
// periods starts at primary, any other at middle school (two periods).
#include <map>

#include "platform/mfc/cstring.h"

class IdentityPeriods {
 public:
  // The periods of a list of that many (replaces the previous ones).
  void Build(int periodCount);
  // Whether the period number has an option (1 ... the count built).
  bool Has(int period) const { return names_.count(period) != 0; }
  // Its option's name, its grade options' prefix, its picture; empty for an unknown number.
  CString OptionName(int period) const { return Find(names_, period); }
  CString GradePrefix(int period) const;
  CString Picture(int period) const { return Find(pictures_, period); }

  // The period last chosen on the identity page (0 before any).
  int Selected() const { return selected_; }
  void Select(int period) { selected_ = period; }

 private:
  static CString Find(const std::map<int, CString>& map, int period);

  std::map<int, CString> names_;
  std::map<int, CString> pictures_;
  int selected_ = 0;
};
