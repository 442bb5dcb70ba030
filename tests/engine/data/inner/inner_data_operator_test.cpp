// The inner-data container: head, complement, CRC and the order of the head tests.
#include "engine/data/inner/inner_data_operator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/engine/data/inner/testutil/inner_fixture.h"
#include "engine/framework/crc32.h"

namespace {

using inner_test::error_log;

// An operator holding one result element.
void fill(inner_data_operator& op, float score) {
  // The name is a required field: a message without it can be serialised but not parsed again, as
  // the last test here shows.
  data_format::result_node* r = op.message().add_elem_result_node();
  r->set_name("NODE_RESULT");
  r->set_total_score(score);
  r->set_exception_value(0x7004);
}

// The size argument goes in as the capacity and comes back as the bytes written. The checks are
// EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<unsigned char> container(inner_data_operator& op) {
  std::vector<unsigned char> buf(static_cast<std::size_t>(op.serialize_size()));
  int size = static_cast<int>(buf.size());
  EXPECT_EQ(op.serialize(buf.data(), &size), 0);
  EXPECT_EQ(size, static_cast<int>(buf.size()));
  return buf;
}

TEST(InnerDataOperator, ContainerBytesAndRoundTrip) {
  inner_data_operator op;
  fill(op, 87.5f);
  std::vector<unsigned char> buf = container(op);
  // Bytes 4 to 11 as stored, each one inverted. FF FE FB FF becomes 00 01 04 00, which read as a
  // little-endian word is version 0x00040100; the other four become 0x821FDF8A.
  const unsigned char stored_head[] = {0xFF, 0xFE, 0xFB, 0xFF, 0x75, 0x20, 0xE0, 0x7D};
  EXPECT_EQ(std::memcmp(buf.data() + 4, stored_head, 8), 0);
  // Plain form: the payload is the message, the CRC the engine's over the payload.
  std::vector<unsigned char> plain(buf.size());
  // Head and payload are inverted alike, so one pass gives the plain form: CRC at 0, version at 4,
  // special code at 8, payload length at 12 and the payload from 16 on.
  for (std::size_t i = 0; i < buf.size(); ++i) plain[i] = static_cast<unsigned char>(~buf[i]);
  std::uint32_t crc, length;
  std::memcpy(&crc, plain.data(), 4);
  std::memcpy(&length, plain.data() + 12, 4);
  EXPECT_EQ(length, buf.size() - 16);
  crc_32 c;
  // The CRC covers the payload alone. A changed head word therefore does not show up in it and
  // needs its own test.
  EXPECT_EQ(crc, c.calc(plain.data() + 16, plain.size() - 16));
  EXPECT_EQ(std::string(plain.begin() + 16, plain.end()), op.message().SerializePartialAsString());

  inner_data_operator back;
  // unserialize inverts the bytes in the buffer it is given, so it works on a copy and buf keeps
  // the stored form.
  std::vector<unsigned char> copy = buf;
  ASSERT_EQ(back.unserialize(copy.data(), static_cast<int>(copy.size())), 0);
  EXPECT_EQ(copy, plain);  // the copy is left plain
  EXPECT_EQ(back.message().SerializePartialAsString(), op.message().SerializePartialAsString());
  ASSERT_EQ(back.message().elem_result_node_size(), 1);
  EXPECT_FLOAT_EQ(back.message().elem_result_node(0).total_score(), 87.5f);

  // The same buffer a second time is plain already: refused.
  error_log log;
  EXPECT_EQ(back.unserialize(copy.data(), static_cast<int>(copy.size())), -1);
  EXPECT_TRUE(log.has("inner_data_operator::serialize check_head failed!"));
}

TEST(InnerDataOperator, CapacityOfTheCaller) {
  inner_data_operator op;
  fill(op, 1.0f);
  const int need = static_cast<int>(op.serialize_size());
  std::vector<unsigned char> buf(static_cast<std::size_t>(need));
  // One byte short is enough for a refusal with 521. The size is left as passed in, not raised to
  // the needed value, so a caller has to ask serialize_size for it.
  int size = need - 1;
  error_log log;
  EXPECT_EQ(op.serialize(buf.data(), &size), 521);
  EXPECT_EQ(size, need - 1);
  EXPECT_TRUE(log.has("inner_data_operator::serialize buffer size is not enough!"));
  size = need;
  EXPECT_EQ(op.serialize(buf.data(), &size), 0);
  EXPECT_EQ(size, need);
}

TEST(InnerDataOperator, EmptyMessageGivesAContainerThatIsRefused) {
  inner_data_operator op;
  EXPECT_EQ(op.serialize_size(), 16);
  std::vector<unsigned char> buf = container(op);
  std::uint32_t crc;
  for (auto& b : buf) b = static_cast<unsigned char>(~b);
  std::memcpy(&crc, buf.data(), 4);
  EXPECT_EQ(crc, 0u);
  // Inverting a second time restores the stored form, which is what unserialize expects.
  for (auto& b : buf) b = static_cast<unsigned char>(~b);
  error_log log;
  // A container of 16 bytes is a bare head with payload length 0, and the size test refuses it
  // although serialize produced it without an error.
  EXPECT_EQ(op.unserialize(buf.data(), 16), -1);
  EXPECT_TRUE(log.has("inner_data_operator::check_head data size is invalid."));
}

TEST(InnerDataOperator, HeadTestsInTheirOrder) {
  inner_data_operator op;
  fill(op, 2.0f);
  const std::vector<unsigned char> good = container(op);
  auto plain_put = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    // The container stores inverted words, so the value is inverted first and reads as v once
    // unserialize has turned the bytes back.
    v = ~v;
    std::memcpy(b.data() + at, &v, 4);
  };
  // Each row changes a good container and names the complaint that should come first. With both
  // version and special code wrong, the version is reported. Cutting one byte spoils the CRC as
  // well, yet the size is reported, so the length is tested before the CRC. The length row writes
  // the whole container size, 16 more than the payload has.
  const struct {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> change;
    const char* message;
  } cases[] = {
      {"byte 0 changed", [](std::vector<unsigned char>& b) { b[0] ^= 0x01; }, "check_head data is damaged."},
      {"payload byte changed", [](std::vector<unsigned char>& b) { b[20] ^= 0x10; }, "check_head data is damaged."},
      {"version 0x00040101 and a bad code",
       [&](std::vector<unsigned char>& b) {
         plain_put(b, 4, 0x00040101u);
         plain_put(b, 8, 0);
       },
       "does not support this version(0x40101), illegal version(0x40100)."},
      {"special code", [&](std::vector<unsigned char>& b) { plain_put(b, 8, 0x821FDF8B); }, "special code is error."},
      {"length word", [&](std::vector<unsigned char>& b) { plain_put(b, 12, static_cast<std::uint32_t>(b.size())); },
       "data size is invalid."},
      {"one byte cut", [](std::vector<unsigned char>& b) { b.pop_back(); }, "data size is invalid."},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> b = good;
    c.change(b);
    error_log log;
    inner_data_operator back;
    // Gives the target a score of 5 beforehand, so that a refused container can be seen to leave
    // the old message in place.
    fill(back, 5.0f);
    EXPECT_EQ(back.unserialize(b.data(), static_cast<int>(b.size())), -1) << c.what;
    EXPECT_TRUE(log.has(c.message)) << c.what << "\n" << log.text();
    EXPECT_FLOAT_EQ(back.message().elem_result_node(0).total_score(), 5.0f) << c.what;  // not touched
  }
  inner_data_operator back;
  // A null buffer is a bad argument and gives 6, while an empty one handed to check_head fails as
  // a bad head with -1.
  EXPECT_EQ(back.unserialize(nullptr, 0), 6);
  std::vector<unsigned char> none;
  EXPECT_EQ(back.check_head(none.data(), 0), -1);
}

TEST(InnerDataOperator, PayloadWithoutARequiredFieldFails) {
  inner_data_operator op;
  op.message().add_elem_result_node()->set_total_score(1.0f);  // no name
  std::vector<unsigned char> buf = container(op);
  inner_data_operator back;
  error_log log;
  // The head is in order here, so the failure comes from parsing the payload and has a code of its
  // own: 0x80000000, the lowest 32-bit int. The cast is needed because that literal is unsigned.
  EXPECT_EQ(back.unserialize(buf.data(), static_cast<int>(buf.size())), static_cast<int>(0x80000000));
  EXPECT_TRUE(log.has("inner_data_operator::serialize parse pb_inner_data_ failed!"));
}

}  // namespace
