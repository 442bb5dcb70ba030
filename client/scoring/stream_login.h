#pragma once
// The values of the stream-scoring login, read the same way by the start-up login and by the
// re-login: the test switch, the account, the client version, the MAC text and the
// alternate-server flag (the active resource's id is in the run's loose-mode list).
#include <string>

#include "client/core/user_row.h"

class ResourceRows;
class ScoringSettingsRecord;

struct StreamLoginValues {
  bool test = false;
  std::string account;
  std::string version;
  std::string mac;
  bool alternate = false;
};

// The machine's address is the run's machine facts', the account the run's signed-in session's row,
// the resource rows the run's (whose entry of the account's active item is looked up) and the test
// switch and version the run's configuration's, the loose-mode list the run's scoring settings' (all
// handed by the caller; no settings: not the alternate server).
StreamLoginValues CurrentStreamLoginValues(const std::string& macAddress, const UserRow& account,
                                           const ResourceRows& rows, bool testVersion, const std::string& version,
                                           const ScoringSettingsRecord* scoring);
