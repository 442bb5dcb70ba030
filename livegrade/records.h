/*
 * Gives requests and responses a common base, so that one RecordPtr can carry either. Each derived
 * constructor stamps its fixed command number into the base, and code holding only the base
 * pointer can read that number to choose the type to cast to. Numeric and flag fields start at
 * zero or false, so a field nobody fills has a defined value.
 */
#pragma once
// The plain records the engine builds and receives, one type per command. Every record starts
// with the head's command, error code and user id; the body fields follow.
#include <cstdint>
#include <memory>
#include <string>

namespace livegrade {

// Responses are numbered 10000 above their requests: an append, 6, is answered by 10006.
enum Command : int {
  kLoginReq = 1,
  kLogoutReq = 2,
  kPingReq = 3,
  kAudioFileScoreReq = 4,
  kAudioStreamStartReq = 5,
  kAudioStreamAppendReq = 6,
  kLoginResp = 10001,
  kLogoutResp = 10002,
  kPingResp = 10003,
  kAudioFileScoreResp = 10004,
  kAudioStreamStartResp = 10005,
  kAudioStreamAppendResp = 10006,
};

// The server's "already logged in" answer to a login.
constexpr int kErrorAlreadyLoggedIn = 8;

struct TProtoBase {
  explicit TProtoBase(int cmd) : command(cmd) {}
  // Makes the base polymorphic, so a RecordPtr can be cast down with a run-time check.
  virtual ~TProtoBase() = default;
  int command;
  int head_error_code = 0;  // the head's error code; 0 when absent
  // The stream client's SendRecord overwrites this on every send; a value set earlier does not
  // reach the wire.
  std::string head_user_id;
};

struct TProtoLogin : TProtoBase {
  TProtoLogin() : TProtoBase(kLoginReq) {}
  std::string client_type, version, network_mac, user_id;
};

// The body's error_code is separate from head_error_code in the base; the two are held side by
// side, not merged.
struct TProtoLoginResp : TProtoBase {
  TProtoLoginResp() : TProtoBase(kLoginResp) {}
  std::uint32_t error_code = 0;
  std::uint64_t session_id = 0;
};

struct TProtoLogout : TProtoBase {
  TProtoLogout() : TProtoBase(kLogoutReq) {}
  std::string user_id;
};

struct TProtoLogoutResp : TProtoBase {
  TProtoLogoutResp() : TProtoBase(kLogoutResp) {}
  std::uint32_t error_code = 0;
};

struct TProtoPing : TProtoBase {
  TProtoPing() : TProtoBase(kPingReq) {}
  std::string user_id;
};

struct TProtoPingResp : TProtoBase {
  TProtoPingResp() : TProtoBase(kPingResp) {}
  std::uint32_t error_code = 0;
  std::string user_id;
};

struct TAudioStreamScore : TProtoBase {
  TAudioStreamScore() : TProtoBase(kAudioStreamStartReq) {}
  std::string stream_id, type, text, region, set_id, entity_id, system, account_id, other;
};

struct TAudioStreamScoreResp : TProtoBase {
  TAudioStreamScoreResp() : TProtoBase(kAudioStreamStartResp) {}
  std::uint32_t error_code = 0;
  std::string stream_id;
};

struct TAudioStream : TProtoBase {
  TAudioStream() : TProtoBase(kAudioStreamAppendReq) {}
  bool end = false;
  std::uint32_t sequence_id = 0;
  std::string stream_id;
  // Bytes in a string: the length counts, not a terminator, so zero bytes inside a part are kept.
  std::string stream_part;
};

struct TAudioStreamResp : TProtoBase {
  TAudioStreamResp() : TProtoBase(kAudioStreamAppendResp) {}
  bool end = false;
  float score = 0.0f;
  std::uint32_t extra_code = 0;
  std::uint32_t sequence_id = 0;
  std::uint32_t error_code = 0;
  std::string stream_id, xml, xml_url, wav_url;
};

using RecordPtr = std::shared_ptr<TProtoBase>;

}  // namespace livegrade
