#pragma once
// The demo school's configuration package: the zip archive a resource item names in its
// "config_url", named by its MD5 as the service names it, carrying the config.ini the client
// installs in its data folder. The demo's config.ini names the school's own hosts on loopback
// (its online file scoring's, essay marking's and predicted-score service's host, and its
// stream-scoring server when it scores), so that no scoring request of a demo run leaves the machine.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// The demo's config.ini: pollHost is "http://127.0.0.1:port/" (its online file scoring's, essay
// marking's and predicted-score service's host), webBase the address of its web pages (the essay
// window's result pages), streamPort its stream-scoring server's port (0: none).
std::string DemoConfigIni(const std::string& pollHost, const std::string& webBase, std::uint16_t streamPort);

// A zip archive of the entries (name, bytes), each stored uncompressed.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace fake
