#include "livegrade/convertors.h"

#include "livegrade/client_protocol.pb.h"

namespace livegrade {
namespace {

// Shared shape of a convertor: Rec is the record, Msg the wire message.
template <typename Rec, typename Msg>
class ConvertorBase : public IMessageConvertor {
 public:
  bool Decode(const std::string& body, RecordPtr& out) const override {
    auto rec = std::make_shared<Rec>();
    out = rec;
    Msg msg;
    // Parsed partially and checked, so a body without its required fields fails quietly.
    if (!msg.ParsePartialFromString(body) || !msg.IsInitialized()) return false;
    FromMessage(msg, *rec);
    return true;
  }
  bool Encode(const RecordPtr& record, std::string& out) const override {
    auto rec = std::dynamic_pointer_cast<Rec>(record);
    if (!rec) return false;
    Msg msg;
    ToMessage(*rec, msg);
    return msg.SerializeToString(&out);
  }

 protected:
  virtual void FromMessage(const Msg& m, Rec& r) const = 0;
  virtual void ToMessage(const Rec& r, Msg& m) const = 0;
};

class CLoginConvertor final : public ConvertorBase<TProtoLogin, vek::Login> {
  void FromMessage(const vek::Login& m, TProtoLogin& r) const override {
    r.client_type = m.client_type();
    r.version = m.version();
    r.network_mac = m.network_mac();
    r.user_id = m.user_id();
  }
  void ToMessage(const TProtoLogin& r, vek::Login& m) const override {
    m.set_client_type(r.client_type);
    m.set_version(r.version);
    m.set_network_mac(r.network_mac);
    m.set_user_id(r.user_id);
  }
};

class CLoginRespConvertor final : public ConvertorBase<TProtoLoginResp, vek::LoginResponse> {
  void FromMessage(const vek::LoginResponse& m, TProtoLoginResp& r) const override {
    r.error_code = m.error_code();
    r.session_id = m.session_id();
  }
  void ToMessage(const TProtoLoginResp& r, vek::LoginResponse& m) const override {
    m.set_error_code(r.error_code);
    m.set_session_id(r.session_id);
  }
};

class CLogoutConvertor final : public ConvertorBase<TProtoLogout, vek::Logout> {
  void FromMessage(const vek::Logout& m, TProtoLogout& r) const override { r.user_id = m.user_id(); }
  void ToMessage(const TProtoLogout& r, vek::Logout& m) const override { m.set_user_id(r.user_id); }
};

class CLogoutRespConvertor final : public ConvertorBase<TProtoLogoutResp, vek::LogoutResponse> {
  void FromMessage(const vek::LogoutResponse& m, TProtoLogoutResp& r) const override {
    r.error_code = m.error_code();
  }
  void ToMessage(const TProtoLogoutResp& r, vek::LogoutResponse& m) const override {
    m.set_error_code(r.error_code);
  }
};

class CPingConvertor final : public ConvertorBase<TProtoPing, vek::Ping> {
  void FromMessage(const vek::Ping& m, TProtoPing& r) const override { r.user_id = m.user_id(); }
  void ToMessage(const TProtoPing& r, vek::Ping& m) const override { m.set_user_id(r.user_id); }
};

class CPingRespConvertor final : public ConvertorBase<TProtoPingResp, vek::PingResponse> {
  void FromMessage(const vek::PingResponse& m, TProtoPingResp& r) const override {
    r.error_code = m.error_code();
    r.user_id = m.user_id();
  }
  void ToMessage(const TProtoPingResp& r, vek::PingResponse& m) const override {
    m.set_user_id(r.user_id);
    m.set_error_code(r.error_code);
  }
};

class CAudioStreamScoreConvertor final : public ConvertorBase<TAudioStreamScore, vek::AudioStreamScore> {
  void FromMessage(const vek::AudioStreamScore& m, TAudioStreamScore& r) const override {
    r.stream_id = m.stream_id();
    r.type = m.type();
    r.text = m.text();
    r.region = m.region();
    r.set_id = m.set_id();
    r.entity_id = m.entity_id();
    r.system = m.system();
    r.account_id = m.account_id();
    r.other = m.other();
  }
  void ToMessage(const TAudioStreamScore& r, vek::AudioStreamScore& m) const override {
    m.set_stream_id(r.stream_id);
    m.set_type(r.type);
    m.set_text(r.text);
    m.set_region(r.region);
    m.set_set_id(r.set_id);
    m.set_entity_id(r.entity_id);
    m.set_system(r.system);
    m.set_other(r.other);
    m.set_account_id(r.account_id);
  }
};

class CAudioStreamScoreRespConvertor final
    : public ConvertorBase<TAudioStreamScoreResp, vek::AudioStreamScoreResponse> {
  void FromMessage(const vek::AudioStreamScoreResponse& m, TAudioStreamScoreResp& r) const override {
    r.error_code = m.error_code();
    r.stream_id = m.stream_id();
  }
  void ToMessage(const TAudioStreamScoreResp& r, vek::AudioStreamScoreResponse& m) const override {
    m.set_stream_id(r.stream_id);
    m.set_error_code(r.error_code);
  }
};

class CAudioStreamConvertor final : public ConvertorBase<TAudioStream, vek::AudioStream> {
  void FromMessage(const vek::AudioStream& m, TAudioStream& r) const override {
    r.end = m.end();
    r.sequence_id = m.sequence_id();
    r.stream_id = m.stream_id();
    r.stream_part = m.stream_part();
  }
  void ToMessage(const TAudioStream& r, vek::AudioStream& m) const override {
    m.set_stream_id(r.stream_id);
    m.set_sequence_id(r.sequence_id);
    m.set_end(r.end);
    m.set_stream_part(r.stream_part);
  }
};

class CAudioStreamRespConvertor final : public ConvertorBase<TAudioStreamResp, vek::AudioStreamResponse> {
  void FromMessage(const vek::AudioStreamResponse& m, TAudioStreamResp& r) const override {
    r.end = m.end();
    r.score = m.score();
    r.extra_code = m.extra_code();
    r.sequence_id = m.sequence_id();
    r.error_code = m.error_code();
    r.stream_id = m.stream_id();
    r.xml = m.xml();
    r.xml_url = m.xml_url();
    r.wav_url = m.wav_url();
  }
  void ToMessage(const TAudioStreamResp& r, vek::AudioStreamResponse& m) const override {
    m.set_stream_id(r.stream_id);
    m.set_sequence_id(r.sequence_id);
    m.set_error_code(r.error_code);
    m.set_end(r.end);
    m.set_score(r.score);
    m.set_xml(r.xml);
    m.set_extra_code(r.extra_code);
    m.set_xml_url(r.xml_url);
    m.set_wav_url(r.wav_url);
  }
};

}  // namespace

const ConvertorMap& ConvertorRegistry() {
  static const ConvertorMap registry = [] {
    ConvertorMap m;
    m.emplace(kLoginReq, std::make_shared<CLoginConvertor>());
    m.emplace(kLoginResp, std::make_shared<CLoginRespConvertor>());
    m.emplace(kLogoutReq, std::make_shared<CLogoutConvertor>());
    m.emplace(kLogoutResp, std::make_shared<CLogoutRespConvertor>());
    m.emplace(kPingReq, std::make_shared<CPingConvertor>());
    m.emplace(kPingResp, std::make_shared<CPingRespConvertor>());
    m.emplace(kAudioStreamStartReq, std::make_shared<CAudioStreamScoreConvertor>());
    m.emplace(kAudioStreamStartResp, std::make_shared<CAudioStreamScoreRespConvertor>());
    m.emplace(kAudioStreamAppendReq, std::make_shared<CAudioStreamConvertor>());
    m.emplace(kAudioStreamAppendResp, std::make_shared<CAudioStreamRespConvertor>());
    return m;
  }();
  return registry;
}

std::shared_ptr<const IMessageConvertor> FindConvertor(int command) {
  const auto& reg = ConvertorRegistry();
  auto it = reg.find(command);
  return it == reg.end() ? nullptr : it->second;
}

static void PutU32BE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::vector<std::uint8_t> WrapFrame(const std::string& payload) {
  std::vector<std::uint8_t> frame(kFrameHeaderSize + payload.size());
  PutU32BE(frame.data(), static_cast<std::uint32_t>(frame.size()));
  PutU32BE(frame.data() + 4, kFrameMagic);
  if (!payload.empty()) std::copy(payload.begin(), payload.end(), frame.begin() + kFrameHeaderSize);
  return frame;
}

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

RecordPtr DecodePayload(const std::uint8_t* data, std::size_t length) {
  vek::Content content;
  if (length > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  if (!content.ParsePartialFromArray(data, static_cast<int>(length)) || !content.IsInitialized()) return nullptr;
  if (!content.has_head()) return nullptr;
  auto conv = FindConvertor(static_cast<int>(content.head().command()));
  if (!conv) return nullptr;
  RecordPtr rec;
  conv->Decode(content.body(), rec);
  if (!rec) return nullptr;
  rec->command = static_cast<int>(content.head().command());
  rec->head_error_code = content.head().has_error_code() ? content.head().error_code() : 0;
  rec->head_user_id = content.head().user_id();
  return rec;
}

}  // namespace livegrade
