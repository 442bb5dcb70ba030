#pragma once
// The signed update query's request and where it goes.
//
// Body (compact JSON): [{"r":"client/mobile-update","params":{"client_version":<installed id>,
// "os_type":"4","sn":"test"}}]. Envelope: {"head":{"version":"1.0","sign":S,"pid":P,"time":T},
// "body":base64 of the body}, T the seconds since 1970 as text, S = Md5String(P + T + base64
// body + key). The partner id and key are the client's (client/core/service_hosts.h), settings
// of the updater; the key is never logged or sent.
#include <ctime>
#include <memory>
#include <string>

#include "updater/query/update_info_handler.h"

namespace vekupdate {

struct UpdateQuerySettings {
  std::string requestUrl;  // used unchanged: no path is added
  std::string pid;
  std::string key;
};
// The settings in force until set: the client's shipped address of the production service over
// https, its partner id and key.
UpdateQuerySettings GetUpdateQuerySettings();
void SetUpdateQuerySettings(const UpdateQuerySettings& settings);
std::string RequestUrl();

// The envelope text for an installed id at a time (same id and second, same text).
std::string BuildUpdateEnvelope(int installedId, std::time_t now, const UpdateQuerySettings& settings);
// Builds the query for the installed id and submits it on the request pool; the caller sets the
// callback afterwards (it runs at once when the request was quicker).
std::shared_ptr<UpdateInfoHandler> BuildUpdateRequest(int installedId);

}  // namespace vekupdate
