/*
 * Checks that fe_phone_id matches whole names exactly, including case and trailing spaces, and
 * gives 0 for the unknown names tried, the empty string and null.
 */
#include "engine/text/txtfe/phones.h"

#include <gtest/gtest.h>

namespace phones_test {

TEST(TxtfePhones, NamesGiveTheirCodes) {
  struct row {
    const char* name;
    int code;
  };
  const row rows[] = {{"aa", 28}, {"zh", 13}, {"dz", 50}, {"ts", 49}, {"s", 1},  {"ch", 2}, {"ax", 39},
                      {"oo", 32}, {"ng", 24}, {"y", 25},  {"el", 27}, {"ir", 43}, {"tr", 12},
                      {"", 0},    {"a", 0},   {"AA", 0},  {"zz", 0},  {"aaa", 0}, {"sh ", 0}};
  for (const row& r : rows) EXPECT_EQ(txtfe::fe_phone_id(r.name), r.code) << '"' << r.name << '"';
  EXPECT_EQ(txtfe::fe_phone_id(nullptr), 0);
}

}  // namespace phones_test
