/*
 * Gathers the login values from what the caller hands in and keeps no state of its own.
 */
#include "client/scoring/stream_login.h"

#include "client/core/scoring_settings_record.h"
#include "client/db/resource_rows.h"

StreamLoginValues CurrentStreamLoginValues(const std::string& macAddress, const UserRow& user,
                                           const ResourceRows& rows, bool testVersion, const std::string& version,
                                           const ScoringSettingsRecord* scoring) {
  StreamLoginValues v;
  v.test = testVersion;
  v.account = user.Account.str();
  v.version = version;
  v.mac = macAddress;
  // An account without an active item skips the row lookup and stays off the alternate server.
  v.alternate = !user.CurResItemID.IsEmpty() &&
                ScoringSettingsRecord::IsLooseMode(scoring, rows.GetResourceIdOf(user.CurResItemID));
  return v;
}
