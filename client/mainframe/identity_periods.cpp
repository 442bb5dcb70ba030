// The identity page's periods.
#include "client/mainframe/identity_periods.h"

// A count of 3 builds primary, middle and high; any other count, even 0, builds two. The chosen
// number isn't reset here, so check it with Has after a rebuild.
void IdentityPeriods::Build(int periodCount) {
  names_.clear();
  pictures_.clear();
  static const char* const kThree[] = {"Identify//Icon_Primary.png", "Identify//Icon_Middle.png", "Identify//Icon_High.png"};
  static const char* const kTwo[] = {"Identify//Icon_Middle.png", "Identify//Icon_High.png"};
  const bool three = periodCount == 3;
  const char* const* pictures = three ? kThree : kTwo;
  for (int n = 1; n <= (three ? 3 : 2); ++n) {
    names_[n].Format("OpPeriod%d", n);
    // Periods count from 1, the array from 0: in a two-period list, period 2 takes pictures[1].
    pictures_[n] = pictures[n - 1];
  }
}

CString IdentityPeriods::GradePrefix(int period) const {
  if (!Has(period)) return {};
  CString prefix;
  prefix.Format("%s_", OptionName(period).GetString());
  return prefix;
}

// Adds no key, since Has goes by the keys.
CString IdentityPeriods::Find(const std::map<int, CString>& map, int period) {
  const auto found = map.find(period);
  return found != map.end() ? found->second : CString();
}
