// The stream-scoring servers named by the installation's config.ini: absent keys, good host names,
// addresses and ports, and values that are none of them.
#include "client/scoring/stream_hosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/program_config.h"
#include "tests/client/core/testutil/jobs.h"

namespace {

// Writes one config.ini per table row into a scratch folder, reads it back with
// ReadConfigStreamSettings and compares the hosts, the port and the number of logged warnings. A
// value that fails its check leaves the built-in one standing and adds one warning; an absent or
// empty value leaves it standing without a warning. The stream settings are set for the whole
// process, so TearDown puts the defaults back for the next test.
class StreamHostsTest : public ::testing::Test {
 protected:
  void TearDown() override { livegrade::SetStreamSettings(livegrade::StreamSettings{}); }
  void Config(const std::string& text) { jobs_test::WriteFile(dir_.path() + "/config.ini", text); }
  jobs_test::Scratch dir_;
};

TEST_F(StreamHostsTest, ConfiguredHostsAndPortReplaceTheBuiltInOnesOnlyWhenValid) {
  // Default-built settings supply the expected hosts, so the table follows a change of the
  // defaults.
  const livegrade::StreamSettings builtIn;
  struct Case {
    const char* name;
    std::string ini;  // empty: no config.ini at all
    std::string test1, test2, production1, production2;
    std::uint16_t port;
    size_t warnings;
  };
  const std::string b1 = builtIn.test_host_1, b2 = builtIn.test_host_2, p1 = builtIn.production_host_1,
                    p2 = builtIn.production_host_2;
  // Warnings are counted per refused value: four bad hosts give 4, two bad hosts and a bad port
  // give 3. Port 65535 is taken and 65536 refused; an expected port of 0 means that no override
  // was set.
  const Case cases[] = {
      {"no config.ini", "", b1, b2, p1, p2, 0, 0},
      {"no [Stream] section", "[Web]\nOnlineScoreBaseUrl=http://127.0.0.1:1/\n", b1, b2, p1, p2, 0, 0},
      {"empty values", "[Stream]\nStreamTestHost1=\nStreamPort=\n", b1, b2, p1, p2, 0, 0},
      {"every key good",
       "[Stream]\nStreamTestHost1=127.0.0.1\nStreamTestHost2=::1\nStreamHost1=stream.school-a.example\n"
       "StreamHost2=  localhost  \nStreamPort=9410\n",
       "127.0.0.1", "::1", "stream.school-a.example", "localhost", 9410, 0},
      {"one host, the others built in", "[Stream]\nStreamHost2=10.0.0.7\nStreamPort=65535\n", b1, b2, p1, "10.0.0.7",
       65535, 0},
      {"a URL, a path, a space, hyphen edges",
       "[Stream]\nStreamTestHost1=http://127.0.0.1\nStreamTestHost2=127.0.0.1/x\nStreamHost1=a b\n"
       "StreamHost2=-a.example\n",
       b1, b2, p1, p2, 0, 4},
      {"empty label, bad address, port with letters", "[Stream]\nStreamTestHost1=a..example\nStreamTestHost2=1:2:3\nStreamPort=94x0\n",
       b1, b2, p1, p2, 0, 3},
      {"port zero", "[Stream]\nStreamPort=0\n", b1, b2, p1, p2, 0, 1},
      {"port above the range", "[Stream]\nStreamPort=65536\n", b1, b2, p1, p2, 0, 1},
      {"negative port", "[Stream]\nStreamPort=-1\n", b1, b2, p1, p2, 0, 1},
      {"label over 63 characters", "[Stream]\nStreamHost1=" + std::string(64, 'a') + ".example\n", b1, b2, p1, p2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a row with no ini text would read the file of the row before it.
    std::filesystem::remove(dir_.path() + "/config.ini");
    if (!c.ini.empty()) Config(c.ini);
    jobs_test::LogCapture log;
    const livegrade::StreamSettings s = ReadConfigStreamSettings(dir_.path().c_str());
    EXPECT_EQ(s.test_host_1, c.test1);
    EXPECT_EQ(s.test_host_2, c.test2);
    EXPECT_EQ(s.production_host_1, c.production1);
    EXPECT_EQ(s.production_host_2, c.production2);
    EXPECT_EQ(s.port_override, c.port);
    // No key in the table names the client type, so it must come through unchanged.
    EXPECT_EQ(s.production_client_type, builtIn.production_client_type);
    EXPECT_EQ(log.Count("config.ini [Stream]"), c.warnings) << log.Text();
  }
}

}  // namespace
