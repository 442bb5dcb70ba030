#pragma once
// The upload document: one line of compact JSON {"body": ..., "header": ...} with keys in byte
// order, UTF-8 written as it is, and one final "\n". The body holds what the flush asks for: the
// boot record, the held events under the current sid, the close record with the page visits.
#include <string>

#include "telemetry/tlm/session.h"

namespace tlm {

struct DocumentParts {
  bool boot = false;
  bool events = false;
  bool close = false;
};

// The document text, or "" when the body would be empty. logtime: the header's "logtime".
std::string BuildDocument(const SessionState& s, DocumentParts parts, std::int32_t logtime);
// A page visit's or the session's length in ms: (end - begin) * 1000 / frequency, truncated.
std::int64_t DurationMs(std::int64_t begin, std::int64_t end, std::int64_t frequency);

}  // namespace tlm
