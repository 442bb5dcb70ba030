/*
 * Produces the two pieces of a configuration package as strings in memory: the ini text, and a zip
 * archive that can carry it. The two functions do not call each other; the caller passes the ini
 * text on as an entry.
 */
#include "tools/fakeservice/demo_config_package.h"

#include <zlib.h>

namespace fake {

namespace {

// Appends the lowest bytes first and drops bits beyond the given width, so a value must fit its
// field.
void Le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string DemoConfigIni(const std::string& pollHost, const std::string& webBase, std::uint16_t streamPort) {
  std::string ini = "[Web]\n";
  for (const char* key : {"OnlineScoreBaseUrl", "OnlineScoreTestBaseUrl", "EssayScoreBaseUrl", "EssayScoreTestBaseUrl",
                          "PredictScoreBaseUrl", "PredictScoreTestBaseUrl"}) {
    ini += std::string(key) + "=" + pollHost + "\n";
  }
  for (const char* key : {"EssayTestBaseUrl", "EssaySecureBaseUrl", "EssayPlainBaseUrl"}) {
    ini += std::string(key) + "=" + webBase + "\n";
  }
  // Port 0 leaves out the whole section, hosts included.
  if (streamPort != 0) {
    ini += "[Stream]\n";
    for (const char* key : {"StreamTestHost1", "StreamTestHost2", "StreamHost1", "StreamHost2"}) {
      ini += std::string(key) + "=127.0.0.1\n";
    }
    ini += "StreamPort=" + std::to_string(streamPort) + "\n";
  }
  return ini;
}

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, directory;
  for (const auto& [name, bytes] : entries) {
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    // Taken before the local header is appended, since the directory must point at the header's
    // first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    // Local header: version 10, no flags, stored, no time, the sizes, the name.
    Le(out, 0x04034b50, 4);
    Le(out, 10, 2);
    Le(out, 0, 2);
    Le(out, 0, 2);
    Le(out, 0, 4);
    Le(out, crc, 4);
    // Compressed and uncompressed size are equal because the bytes are stored as they are.
    Le(out, size, 4);
    Le(out, size, 4);
    Le(out, nameSize, 2);
    Le(out, 0, 2);
    out += name;
    out += bytes;
    // The directory grows in its own string, in step with the entries, because it must follow the
    // last of them.
    Le(directory, 0x02014b50, 4);
    Le(directory, 10, 2);
    Le(directory, 10, 2);
    Le(directory, 0, 2);
    Le(directory, 0, 2);
    Le(directory, 0, 4);
    Le(directory, crc, 4);
    Le(directory, size, 4);
    Le(directory, size, 4);
    Le(directory, nameSize, 2);
    Le(directory, 0, 2);  // extra
    Le(directory, 0, 2);  // comment
    Le(directory, 0, 2);  // disk
    Le(directory, 0, 2);  // internal attributes
    Le(directory, 0, 4);  // external attributes
    Le(directory, offset, 4);
    directory += name;
  }
  // Must be read before the directory is appended. One entry named "config.ini" with 100 bytes
  // gives 30 + 10 + 100 = 140.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Le(out, 0x06054b50, 4);
  Le(out, 0, 2);
  Le(out, 0, 2);
  Le(out, static_cast<std::uint32_t>(entries.size()), 2);
  Le(out, static_cast<std::uint32_t>(entries.size()), 2);
  Le(out, static_cast<std::uint32_t>(directory.size()), 4);
  Le(out, directoryOffset, 4);
  Le(out, 0, 2);
  return out;
}

}  // namespace fake
