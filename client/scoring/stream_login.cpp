#include "client/scoring/stream_login.h"

#include "client/core/engine_choice.h"
#include "client/db/resource_rows.h"

StreamLoginValues CurrentStreamLoginValues(const std::string& macAddress, const UserRow& user,
                                           const ResourceRows& rows, bool testVersion, const std::string& version) {
  StreamLoginValues v;
  v.test = testVersion;
  v.account = user.Account.str();
  v.version = version;
  v.mac = macAddress;
  v.alternate = !user.CurResItemID.IsEmpty() &&
                EngineChoice::IsInStringList(rows.GetResourceIdOf(user.CurResItemID));
  return v;
}
