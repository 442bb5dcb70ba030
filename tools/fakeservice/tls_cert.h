#pragma once
// A self-signed certificate for the fakes' HTTPS mode, made in memory.
#include <string>
#include <vector>

namespace fake {

// Makes a P-256 key and a self-signed certificate (valid from an hour ago for 30 days) whose
// subject alternative names are `names`: each an IP address or a DNS name. PEM texts out.
bool MakeSelfSignedCertificate(const std::vector<std::string>& names, std::string* certPem, std::string* keyPem,
                               std::string* error);

}  // namespace fake
