/*
 * Carries records to the wire and back. EncodeRecordFrame finds a convertor by the record's
 * command, has it serialise the body, puts that body into a vek::Content next to a head, and
 * WrapFrame adds the binary header. DecodePayload goes the other way on a payload whose frame
 * header is already gone: parse the Content, pick the convertor from the head's command, decode
 * the body, then copy the head values into the record. Both directions share one registry, so a
 * new command needs a field list and a Register line there.
 */
#include "livegrade/convertors.h"

#include <type_traits>

#include "livegrade/client_protocol.pb.h"

namespace livegrade {
namespace {

// A convertor is a record type, its wire message and one list of the fields the two share. The
// list is a generic function (in, record, message) that serves both directions: `in` is
// std::true_type to copy the message's fields into the record, std::false_type to set them on
// the message from the record. Every listed field is set on the message, defaults included.
#define LIVEGRADE_FIELD(name)                      \
  do {                                             \
    if constexpr (decltype(in)::value) {           \
      r.name = m.name();                           \
    } else {                                       \
      m.set_##name(r.name);                        \
    }                                              \
  } while (0)

// Holds no state, so one shared instance per command serves all callers. Rec is the record, Msg
// its protobuf message, and Fields the type of a field list below.
template <typename Rec, typename Msg, typename Fields>
class Convertor final : public IMessageConvertor {
 public:
  bool Decode(const std::string& body, RecordPtr& out) const override {
    auto rec = std::make_shared<Rec>();
    out = rec;
    Msg msg;
    // Parsed partially and checked, so a body without its required fields fails quietly.
    if (!msg.ParsePartialFromString(body) || !msg.IsInitialized()) return false;
    // Fields is the type of a captureless lambda, so the list can be created on the spot; a list
    // that captured something would not compile here.
    Fields{}(std::true_type{}, *rec, msg);
    return true;
  }
  bool Encode(const RecordPtr& record, std::string& out) const override {
    // A record's command and its C++ type are set independently. A record whose type does not fit
    // its command ends here with false instead of being read as the wrong type.
    auto rec = std::dynamic_pointer_cast<Rec>(record);
    if (!rec) return false;
    Msg msg;
    // The const view keeps the encoding direction from changing the caller's record. The assigning
    // branch of the macro is discarded at compile time, so it does not clash with the const.
    Fields{}(std::false_type{}, static_cast<const Rec&>(*rec), msg);
    return msg.SerializeToString(&out);
  }
};

// The unnamed parameter is there for its type alone, which lets callers name two template
// arguments and have the third deduced. emplace keeps the first entry if a command is registered
// twice.
template <typename Rec, typename Msg, typename Fields>
void Register(ConvertorMap& map, int command, Fields) {
  map.emplace(command, std::make_shared<Convertor<Rec, Msg, Fields>>());
}

// A listed name must exist in both the record and the message, or the build fails. A field left
// out of a list gives no error: it is silently not carried in either direction.
constexpr auto kLoginFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(client_type);
  LIVEGRADE_FIELD(version);
  LIVEGRADE_FIELD(network_mac);
  LIVEGRADE_FIELD(user_id);
};

constexpr auto kLoginRespFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(error_code);
  LIVEGRADE_FIELD(session_id);
};

// Shared by the logout and ping requests, so a field added here has to exist in both pairs of
// types.
constexpr auto kUserIdFields = [](auto in, auto& r, auto& m) { LIVEGRADE_FIELD(user_id); };

constexpr auto kErrorCodeFields = [](auto in, auto& r, auto& m) { LIVEGRADE_FIELD(error_code); };

constexpr auto kPingRespFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(error_code);
  LIVEGRADE_FIELD(user_id);
};

constexpr auto kAudioStreamScoreFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(stream_id);
  LIVEGRADE_FIELD(type);
  LIVEGRADE_FIELD(text);
  LIVEGRADE_FIELD(region);
  LIVEGRADE_FIELD(set_id);
  LIVEGRADE_FIELD(entity_id);
  LIVEGRADE_FIELD(system);
  LIVEGRADE_FIELD(account_id);
  LIVEGRADE_FIELD(other);
};

constexpr auto kAudioStreamScoreRespFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(error_code);
  LIVEGRADE_FIELD(stream_id);
};

constexpr auto kAudioStreamFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(end);
  LIVEGRADE_FIELD(sequence_id);
  LIVEGRADE_FIELD(stream_id);
  LIVEGRADE_FIELD(stream_part);
};

constexpr auto kAudioStreamRespFields = [](auto in, auto& r, auto& m) {
  LIVEGRADE_FIELD(end);
  LIVEGRADE_FIELD(score);
  LIVEGRADE_FIELD(extra_code);
  LIVEGRADE_FIELD(sequence_id);
  LIVEGRADE_FIELD(error_code);
  LIVEGRADE_FIELD(stream_id);
  LIVEGRADE_FIELD(xml);
  LIVEGRADE_FIELD(xml_url);
  LIVEGRADE_FIELD(wav_url);
};

#undef LIVEGRADE_FIELD

}  // namespace

const ConvertorMap& ConvertorRegistry() {
  // Initialised once even if several threads arrive together, and not modified afterwards, so
  // lookups need no lock.
  static const ConvertorMap registry = [] {
    ConvertorMap m;
    Register<TProtoLogin, vek::Login>(m, kLoginReq, kLoginFields);
    Register<TProtoLoginResp, vek::LoginResponse>(m, kLoginResp, kLoginRespFields);
    Register<TProtoLogout, vek::Logout>(m, kLogoutReq, kUserIdFields);
    Register<TProtoLogoutResp, vek::LogoutResponse>(m, kLogoutResp, kErrorCodeFields);
    Register<TProtoPing, vek::Ping>(m, kPingReq, kUserIdFields);
    Register<TProtoPingResp, vek::PingResponse>(m, kPingResp, kPingRespFields);
    Register<TAudioStreamScore, vek::AudioStreamScore>(m, kAudioStreamStartReq, kAudioStreamScoreFields);
    Register<TAudioStreamScoreResp, vek::AudioStreamScoreResponse>(m, kAudioStreamStartResp,
                                                                  kAudioStreamScoreRespFields);
    Register<TAudioStream, vek::AudioStream>(m, kAudioStreamAppendReq, kAudioStreamFields);
    Register<TAudioStreamResp, vek::AudioStreamResponse>(m, kAudioStreamAppendResp, kAudioStreamRespFields);
    return m;
  }();
  return registry;
}

// Returns null for an unregistered command; the encoder turns that into false, the decoder into
// kSkipped.
std::shared_ptr<const IMessageConvertor> FindConvertor(int command) {
  const auto& reg = ConvertorRegistry();
  auto it = reg.find(command);
  return it == reg.end() ? nullptr : it->second;
}

// Writes the most significant byte first whatever the byte order of the machine: 261 (0x00000105)
// becomes 00 00 01 05.
static void PutU32BE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::vector<std::uint8_t> WrapFrame(const std::string& payload) {
  std::vector<std::uint8_t> frame(kFrameHeaderSize + payload.size());
  // The length counts the header itself: a payload of 5 bytes gives a frame of 13, which starts 00
  // 00 00 0D 00 00 00 01.
  PutU32BE(frame.data(), static_cast<std::uint32_t>(frame.size()));
  PutU32BE(frame.data() + 4, kFrameMagic);
  if (!payload.empty()) std::copy(payload.begin(), payload.end(), frame.begin() + kFrameHeaderSize);
  return frame;
}

// `frame` is assigned at the very end, so a failed call leaves the caller's buffer as it was.
bool EncodeRecordFrame(const RecordPtr& record, std::vector<std::uint8_t>& frame) {
  if (!record) return false;
  auto conv = FindConvertor(record->command);
  if (!conv) return false;
  std::string body;
  if (!conv->Encode(record, body)) return false;
  vek::Content content;
  content.mutable_head()->set_command(static_cast<std::uint32_t>(record->command));
  content.mutable_head()->set_user_id(record->head_user_id);
  content.set_body(body);
  std::string payload;
  if (!content.SerializeToString(&payload)) return false;
  frame = WrapFrame(payload);
  return true;
}

PayloadResult DecodePayload(const std::uint8_t* data, std::size_t length, RecordPtr& out) {
  out = nullptr;
  vek::Content content;
  // The parser takes an int length; the check comes before the cast so that a huge length cannot
  // turn negative.
  if (length > static_cast<std::size_t>(INT32_MAX)) return PayloadResult::kSkipped;
  if (!content.ParsePartialFromArray(data, static_cast<int>(length)) || !content.IsInitialized()) {
    return PayloadResult::kSkipped;
  }
  // Without a head there is no command to choose a convertor by.
  if (!content.has_head()) return PayloadResult::kSkipped;
  auto conv = FindConvertor(static_cast<int>(content.head().command()));
  if (!conv) return PayloadResult::kSkipped;
  RecordPtr rec;
  // A body that does not parse (a required field missing, bytes cut short) carries nothing the
  // client could act on: read as defaults, a failed login would count as a success.
  if (!conv->Decode(content.body(), rec) || !rec) return PayloadResult::kMalformed;
  // Decode fills in body fields, so the command and the head values are added here; the engine
  // dispatches on the command.
  rec->command = static_cast<int>(content.head().command());
  // A missing code is stored as 0, which the engine's response handlers read as no error.
  rec->head_error_code = content.head().has_error_code() ? content.head().error_code() : 0;
  rec->head_user_id = content.head().user_id();
  out = std::move(rec);
  return PayloadResult::kRecord;
}

}  // namespace livegrade
