#include "client/practice/follow/follow_navigation.h"

#include "client/core/log.h"

void CFollowNavigation::Log(const char* what, const CString& data) {
  VEK_LOG(LOG_INFO, "Follow study %s(%s): not yet", what, data.GetString());
  calls_.push_back(data.IsEmpty() ? std::string(what) : std::string(what) + ":" + data.str());
}
