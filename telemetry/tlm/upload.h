#pragma once
// Sending documents to the statistics endpoint and keeping those that could not be sent.
//
// A document is compressed to gzip (zlib level 9), every byte XORed with the mask byte the
// service shares, and POSTed to "<endpoint>/scs?cmd=statsdklog&logver=1.0.1&size=<text length>";
// only a 2xx answer counts as sent (connect time-out 10 s, whole transfer 30 s). The reply is
// unmasked and inflated (at most 64 KiB kept).
//
// Unsent documents are lines of the offline file (an absolute path beside the library). Each
// flush first re-sends the stored lines, then the new document; the file is then rewritten
// through a temporary file and a rename with exactly the lines still unsent (the new document
// last when it failed too), at most 8 MiB of them: the oldest documents are dropped first, with a
// line on standard error and an event "tlm_offline_dropped" in the next document. A transfer that
// did not reach the endpoint ends the re-sending of the pass (the rest is kept untried); one that
// the endpoint refused goes on with the next line. The file is locked (flock on "<file>.lock")
// while a flush reads and rewrites it, so processes sharing the folder do not lose lines.
#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/tlm/document.h"
#include "telemetry/tlm/session.h"

namespace tlm {

struct UploadSettings {
  std::string endpoint;     // scheme, host and port, no trailing "/"
  unsigned char mask = 0;   // the byte every body byte is XORed with
  std::string offlinePath;  // the offline file
  std::string cookiePath;   // cookies read (never written) from here when it exists
  std::size_t offlineLimit = 8u << 20;
};

// "https://stats.norvanevek.cn" and mask 0x5A unless "<library folder>/config/tlm.ini" says other
// in [Upload] Endpoint= and Mask= (0 to 255, decimal or 0x hex); files beside the library.
UploadSettings LoadSettings(const std::string& libraryFolder);
const UploadSettings& Settings();
void SetSettingsForTest(const UploadSettings& settings);

// gzip (windowBits 31, level 9) into a buffer sized by deflateBound. Z_OK or the zlib code.
int GzipCompress(const std::string& text, std::string* out);
// Inflates gzip data; at most `limit` bytes kept. False when the data is not gzip.
bool GzipDecompress(const std::string& data, std::size_t limit, std::string* out);
void MaskBytes(std::string& data, unsigned char mask);

enum class SendResult { kSent, kRefused, kUnreached, kNotCompressed };
SendResult SendOnline(const std::string& document, std::string* reply);

// The offline file's whole lines (each with its "\n"; an unterminated last piece is dropped).
std::vector<std::string> SplitOfflineLines(const std::string& content);
// Keeps the newest lines whose total size is within limit; returns how many were dropped.
std::size_t BoundOfflineLines(std::vector<std::string>& lines, std::size_t limit);

// The flush: 0, or 20035 when the document could be neither sent nor stored (the events stay
// held). status: 2 sent, 1 stored, untouched when there was nothing to send.
int FlushRecords(SessionState& s, DocumentParts parts, std::int32_t* status);

}  // namespace tlm
