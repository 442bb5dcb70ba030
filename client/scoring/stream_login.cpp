#include "client/scoring/stream_login.h"

#include "client/core/engine_choice.h"
#include "client/core/vek_global.h"
#include "client/db/user_util.h"

StreamLoginValues CurrentStreamLoginValues(const std::string& macAddress, const UserRow& user, bool testVersion) {
  StreamLoginValues v;
  v.test = testVersion;
  v.account = user.Account.str();
  v.version = VekGlobal::Version();
  v.mac = macAddress;
  v.alternate = !user.CurResItemID.IsEmpty() &&
                EngineChoice::IsInStringList(CUserUtil::GetResourceIdOf(user.CurResItemID));
  return v;
}
