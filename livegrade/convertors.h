#pragma once
// Convertors between records and their wire messages, the registry that finds one by command,
// and the encoding of a record into a frame / decoding of a frame's payload into a record.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "livegrade/records.h"

namespace livegrade {

constexpr std::size_t kFrameHeaderSize = 8;
constexpr std::uint32_t kFrameMagic = 1;  // the header's second word

class IMessageConvertor {
 public:
  virtual ~IMessageConvertor() = default;
  // Always puts a fresh record of the convertor's type into `out`; fills its body fields only
  // when the body parses. Returns whether it parsed.
  virtual bool Decode(const std::string& body, RecordPtr& out) const = 0;
  // Serialises the record's message, every field set (empty texts included).
  virtual bool Encode(const RecordPtr& record, std::string& out) const = 0;
};

using ConvertorMap = std::map<int, std::shared_ptr<const IMessageConvertor>>;

// The ten convertors of the client, built once on first use.
const ConvertorMap& ConvertorRegistry();
std::shared_ptr<const IMessageConvertor> FindConvertor(int command);

// Wraps a serialised Content into a frame: u32 BE total length, u32 BE 1, payload.
std::vector<std::uint8_t> WrapFrame(const std::string& payload);
// Encodes a record into a whole frame; false when the command has no convertor.
bool EncodeRecordFrame(const RecordPtr& record, std::vector<std::uint8_t>& frame);
enum class PayloadResult {
  kRecord,     // `out` holds the record
  kSkipped,    // the Content does not parse, has no head or names a command without convertor
  kMalformed,  // the body of a known command does not parse: a protocol error
};
// Decodes a frame's payload into `out` (null unless a record came out).
PayloadResult DecodePayload(const std::uint8_t* data, std::size_t length, RecordPtr& out);

}  // namespace livegrade
