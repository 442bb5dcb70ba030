/*
 * Runs IsLoopbackUrl over a table of addresses: http or https in either letter case passes with
 * localhost, [::1] or a complete four-part 127 address, while user names, empty or non-numeric
 * ports, other schemes and look-alike host names fail.
 */
#include "platform/http/loopback_url.h"

#include <gtest/gtest.h>

TEST(LoopbackUrl, OnlyHttpAddressesOfThisMachine) {
  struct Case {
    const char* url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8080", true},          {"https://127.0.0.1/x", true},
      {"HTTP://LOCALHOST:9/path?q=1", true},    {"http://[::1]:80/", true},
      {"http://127.255.3.4", true},             {"http://localhost", true},
      {"http://127.0.0.1.example.cn/", false},  {"http://127.0.0.256/", false},
      {"http://127.0.0/", false},               {"http://10.0.0.1/", false},
      {"http://user@127.0.0.1/", false},        {"http://127.0.0.1:/", false},
      {"http://127.0.0.1:80x/", false},         {"ftp://127.0.0.1/", false},
      {"127.0.0.1:80", false},                  {"http://api.norvanevek.cn", false},
      {"", false},                              {"http://[::2]/", false},
  };
  // Streaming the URL names the failing row.
  for (const Case& c : cases) EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
}
