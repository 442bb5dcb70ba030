// Frames, convertors and the frame reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "livegrade/client_protocol.pb.h"
#include "livegrade/convertors.h"
#include "livegrade/socket_operator.h"

namespace livegrade {
namespace {

std::vector<std::uint8_t> Hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits.push_back(c);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string FrameOf(std::uint32_t command, const std::string& body, int headError = -1) {
  vek::Content c;
  c.mutable_head()->set_command(command);
  c.mutable_head()->set_user_id("u");
  if (headError >= 0) c.mutable_head()->set_error_code(headError);
  c.set_body(body);
  return Bytes(WrapFrame(c.SerializeAsString()));
}

std::string PingRespBody(const std::string& user) {
  vek::PingResponse m;
  m.set_user_id(user);
  m.set_error_code(0);
  return m.SerializeAsString();
}

std::string Header(std::uint32_t total, std::uint32_t magic) {
  std::string s;
  for (std::uint32_t v : {total, magic})
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
  return s;
}

// Records what the reader delivers.
class RecordingReader : public IProtoBufOperator {
 public:
  EnHandleResult OnMessage(const RecordPtr& r) override {
    records.push_back(r);
    return HR_IGNORE;
  }
  EnHandleResult Feed(const std::string& bytes) {
    return OnReceiveData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  std::vector<RecordPtr> records;
};

// ---- golden bytes of what the client sends

struct GoldenCase {
  const char* name;
  RecordPtr record;
  const char* hex;
};

std::vector<GoldenCase> GoldenCases() {
  auto login = std::make_shared<TProtoLogin>();
  login->client_type = "100";
  login->version = "6.5";
  login->network_mac = "mac";
  login->user_id = "u1";
  login->head_user_id = "u1";

  auto ping = std::make_shared<TProtoPing>();
  ping->user_id = "u1";
  ping->head_user_id = "u1";

  auto start = std::make_shared<TAudioStreamScore>();
  start->stream_id = "0";
  start->type = "t";
  start->text = "p";
  start->region = "";  // an empty text is still sent, as a field of length 0
  start->set_id = "s";
  start->entity_id = "e";
  start->system = "4";
  start->other = "o";
  start->account_id = "u1";
  start->head_user_id = "u1";

  auto part = std::make_shared<TAudioStream>();
  part->stream_id = "s1";
  part->sequence_id = 2;
  part->end = true;
  part->stream_part = "ab";
  part->head_user_id = "u1";

  return {
      {"Login", login,
       "00000025 00000001 0a06 0801 12027531 1213 0a03313030 1203362e35 1a036d6163 22027531"},
      {"Ping", ping, "00000016 00000001 0a06 0803 12027531 1204 0a027531"},
      {"AudioStreamScore", start,
       "0000002d 00000001 0a06 0805 12027531 121b 0a0130 120174 1a0170 2200 2a0173 320165 420134 4a016f 52027531"},
      {"AudioStream", part, "0000001e 00000001 0a06 0806 12027531 120c 0a027331 1002 1801 22026162"},
  };
}

TEST(FrameEncoding, GoldenBytesWithoutHeadErrorCode) {
  for (const auto& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(EncodeRecordFrame(c.record, frame));
    EXPECT_EQ(Hex(c.hex), frame);
    vek::Content content;
    ASSERT_TRUE(content.ParseFromArray(frame.data() + 8, static_cast<int>(frame.size() - 8)));
    EXPECT_FALSE(content.head().has_error_code());
  }
}

TEST(FrameEncoding, CommandWithoutConvertorIsNotSent) {
  std::vector<std::uint8_t> frame;
  EXPECT_FALSE(EncodeRecordFrame(std::make_shared<TProtoBase>(kAudioFileScoreReq), frame));
  EXPECT_FALSE(EncodeRecordFrame(std::make_shared<TProtoBase>(7), frame));
  // A record whose type does not match its command's convertor.
  auto wrong = std::make_shared<TProtoPing>();
  wrong->command = kLoginReq;
  EXPECT_FALSE(EncodeRecordFrame(wrong, frame));
}

TEST(Convertors, RegistryHoldsTheTenCommands) {
  std::vector<int> commands;
  for (const auto& [cmd, conv] : ConvertorRegistry()) commands.push_back(cmd);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 6, 10001, 10002, 10003, 10005, 10006}), commands);
  EXPECT_EQ(nullptr, FindConvertor(10004));
  EXPECT_EQ(10u, ConvertorRegistry().size());  // a failed lookup adds nothing
}

TEST(Convertors, ResponseFieldsRoundTrip) {
  vek::AudioStreamResponse m;
  m.set_stream_id("s9");
  m.set_sequence_id(6);
  m.set_error_code(0);
  m.set_end(true);
  m.set_score(87.5f);
  m.set_xml("<r/>");
  m.set_extra_code(3);
  m.set_xml_url("http://x/x.xml");
  m.set_wav_url("http://x/x.wav");
  RecordingReader reader;
  ASSERT_EQ(HR_IGNORE, reader.Feed(FrameOf(10006, m.SerializeAsString(), 0)));
  ASSERT_EQ(1u, reader.records.size());
  auto r = std::dynamic_pointer_cast<TAudioStreamResp>(reader.records[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ("s9", r->stream_id);
  EXPECT_EQ(6u, r->sequence_id);
  EXPECT_TRUE(r->end);
  EXPECT_FLOAT_EQ(87.5f, r->score);
  EXPECT_EQ("<r/>", r->xml);
  EXPECT_EQ(3u, r->extra_code);
  EXPECT_EQ("http://x/x.xml", r->xml_url);
  EXPECT_EQ("http://x/x.wav", r->wav_url);
  EXPECT_EQ("u", r->head_user_id);
}

TEST(Convertors, UnparsableBodyIsAProtocolError) {
  struct Case {
    std::uint32_t command;
    int headError;
  } cases[] = {{10001, 0}, {10001, 8}, {10003, -1}, {10006, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RecordingReader reader;
    // Garbage as the body: a field with a truncated length; a good frame follows.
    EXPECT_EQ(HR_ERROR, reader.Feed(FrameOf(c.command, "\x0a\x7f", c.headError) + FrameOf(10003, PingRespBody("x"))));
    EXPECT_EQ(0u, reader.records.size());
  }
  // A login response without its required error code is no answer at all, never a success.
  RecordingReader reader;
  vek::LoginResponse partial;
  partial.set_session_id(5);
  EXPECT_EQ(HR_ERROR, reader.Feed(FrameOf(10001, partial.SerializePartialAsString(), 0)));
  EXPECT_EQ(0u, reader.records.size());
}

// Sets every field of a message to a value of its own (not the default).
void FillEveryField(google::protobuf::Message& m) {
  using google::protobuf::FieldDescriptor;
  const auto* d = m.GetDescriptor();
  const auto* r = m.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const int v = 100 + i;
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING: r->SetString(&m, f, "v" + std::to_string(v)); break;
      case FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(&m, f, v); break;
      case FieldDescriptor::CPPTYPE_UINT64: r->SetUInt64(&m, f, 0x100000000ull + v); break;
      case FieldDescriptor::CPPTYPE_INT32: r->SetInt32(&m, f, v); break;
      case FieldDescriptor::CPPTYPE_BOOL: r->SetBool(&m, f, true); break;
      case FieldDescriptor::CPPTYPE_FLOAT: r->SetFloat(&m, f, v + 0.5f); break;
      default: ADD_FAILURE() << "no test value for " << f->full_name();
    }
  }
}

// Every field a convertor carries survives a trip through its record: a field forgotten in
// either direction comes back missing or at its default.
TEST(Convertors, EveryCarriedFieldRoundTripsThroughTheRecord) {
  struct Case {
    int command;
    std::shared_ptr<google::protobuf::Message> message;
    std::vector<std::string> notCarried;  // fields the records have no place for
  } cases[] = {
      {kLoginReq, std::make_shared<vek::Login>(), {"other"}},
      {kLoginResp, std::make_shared<vek::LoginResponse>(), {"other"}},
      {kLogoutReq, std::make_shared<vek::Logout>(), {}},
      {kLogoutResp, std::make_shared<vek::LogoutResponse>(), {}},
      {kPingReq, std::make_shared<vek::Ping>(), {}},
      {kPingResp, std::make_shared<vek::PingResponse>(), {}},
      {kAudioStreamStartReq, std::make_shared<vek::AudioStreamScore>(), {}},
      {kAudioStreamStartResp, std::make_shared<vek::AudioStreamScoreResponse>(), {}},
      {kAudioStreamAppendReq, std::make_shared<vek::AudioStream>(), {}},
      {kAudioStreamAppendResp, std::make_shared<vek::AudioStreamResponse>(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message->GetTypeName());
    auto conv = FindConvertor(c.command);
    ASSERT_TRUE(conv);
    FillEveryField(*c.message);
    RecordPtr rec;
    ASSERT_TRUE(conv->Decode(c.message->SerializeAsString(), rec));
    ASSERT_TRUE(rec);
    EXPECT_EQ(c.command, rec->command);
    std::string again;
    ASSERT_TRUE(conv->Encode(rec, again));
    for (const auto& name : c.notCarried) {
      c.message->GetReflection()->ClearField(c.message.get(), c.message->GetDescriptor()->FindFieldByName(name));
    }
    EXPECT_EQ(c.message->SerializeAsString(), again);
  }
}

// ---- the reader

TEST(FrameReader, SplitsAndJoinsFrames) {
  const std::string a = FrameOf(10003, PingRespBody("first"));
  const std::string b = FrameOf(10003, PingRespBody("second"));
  auto userOf = [](const RecordPtr& r) { return std::dynamic_pointer_cast<TProtoPingResp>(r)->user_id; };

  {  // two frames in one receive, in order
    RecordingReader reader;
    EXPECT_EQ(HR_IGNORE, reader.Feed(a + b));
    ASSERT_EQ(2u, reader.records.size());
    EXPECT_EQ("first", userOf(reader.records[0]));
    EXPECT_EQ("second", userOf(reader.records[1]));
  }
  {  // one byte at a time: the message only with the last byte
    RecordingReader reader;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(HR_IGNORE, reader.Feed(a.substr(i, 1)));
      EXPECT_EQ(i + 1 == a.size() ? 1u : 0u, reader.records.size()) << "after byte " << i;
    }
  }
  {  // a frame's tail together with the next frame's head
    RecordingReader reader;
    std::string both = a + b;
    reader.Feed(both.substr(0, a.size() - 3));
    reader.Feed(both.substr(a.size() - 3, 12));
    EXPECT_EQ(1u, reader.records.size());
    reader.Feed(both.substr(a.size() + 9));
    EXPECT_EQ(2u, reader.records.size());
  }
}

TEST(FrameReader, EmptyFrameIsConsumedOnlyWithOneMoreByte) {
  RecordingReader reader;
  const std::string next = FrameOf(10003, PingRespBody("after"));
  EXPECT_EQ(HR_IGNORE, reader.Feed(Header(8, 1)));
  EXPECT_EQ(0u, reader.records.size());
  // The first byte of the next frame lets the header be read; the empty frame yields nothing.
  EXPECT_EQ(HR_IGNORE, reader.Feed(next.substr(0, 1)));
  EXPECT_EQ(0u, reader.records.size());
  EXPECT_EQ(HR_IGNORE, reader.Feed(next.substr(1)));
  ASSERT_EQ(1u, reader.records.size());
  EXPECT_EQ("after", std::dynamic_pointer_cast<TProtoPingResp>(reader.records[0])->user_id);
}

TEST(FrameReader, BrokenFramingDropsTheConnection) {
  struct Case {
    const char* name;
    std::uint32_t total;
    std::uint32_t magic;
  } cases[] = {
      {"second word 2", 20, 2}, {"length 0", 0, 1}, {"length 7", 7, 1}, {"length over the buffer", 0x400001, 1},
      {"length 0xffffffff", 0xffffffffu, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingReader reader;
    std::string bytes = Header(c.total, c.magic) + std::string(64, '\x11') + FrameOf(10003, PingRespBody("x"));
    EXPECT_EQ(HR_ERROR, reader.Feed(bytes));
    EXPECT_EQ(0u, reader.records.size());
  }
}

TEST(FrameReader, FramesWithoutConvertorYieldNothing) {
  struct Case {
    const char* name;
    std::string frame;
  } cases[] = {
      {"file score response", FrameOf(10004, "")},
      {"unknown command", FrameOf(7, "")},
      {"garbage content", Header(8 + 5, 1) + "\xff\xff\xff\xff\xff"},
      {"content without head", [] {
         vek::Content c;
         c.set_body("x");
         return Bytes(WrapFrame(c.SerializePartialAsString()));
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingReader reader;
    EXPECT_EQ(HR_IGNORE, reader.Feed(c.frame + FrameOf(10003, PingRespBody("next"))));
    ASSERT_EQ(1u, reader.records.size());  // the stream goes on behind the dropped frame
    EXPECT_EQ(kPingResp, reader.records[0]->command);
  }
}

TEST(FrameReader, FrameFillingTheWholeBufferIsRead) {
  // A ping response padded so that the frame is exactly the buffer's size.
  std::string user(IProtoBufOperator::kBufferSize - 64, 'p');
  std::string frame;
  for (int i = 0; i < 8 && frame.size() != IProtoBufOperator::kBufferSize; ++i) {
    frame = FrameOf(10003, PingRespBody(user));
    user.resize(user.size() + (IProtoBufOperator::kBufferSize - frame.size()));
  }
  ASSERT_EQ(IProtoBufOperator::kBufferSize, frame.size());
  RecordingReader reader;
  // Delivered in pieces that straddle the end of the buffer together with the next frame.
  std::string all = frame + FrameOf(10003, PingRespBody("tail"));
  for (size_t off = 0; off < all.size(); off += 100000) EXPECT_EQ(HR_IGNORE, reader.Feed(all.substr(off, 100000)));
  ASSERT_EQ(2u, reader.records.size());
  EXPECT_EQ(user.size(), std::dynamic_pointer_cast<TProtoPingResp>(reader.records[0])->user_id.size());
}

TEST(FrameReader, HandshakeEmptiesTheBuffer) {
  RecordingReader reader;
  const std::string a = FrameOf(10003, PingRespBody("a"));
  reader.Feed(a.substr(0, 5));  // half a frame from a lost connection
  reader.HandleHandShake(nullptr, 7);
  reader.Feed(a);
  EXPECT_EQ(1u, reader.records.size());
}

}  // namespace
}  // namespace livegrade
