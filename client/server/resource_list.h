#pragma once
// The student's resource list from the service: CResourceUtil's request and reader
// (resource_list.cpp).
#include <vector>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_util.h"

namespace CResourceUtil {

// "m/ecard/list": rebuilds the resource map and the ResourceList table in one transaction;
// clears the active item id of the session given (the run's) when the item is no longer listed,
// and stores its row when it has an account. A failed request, a code other than 0 or a body
// that does not parse changes nothing (client/server).
void GetResListFromServer(const JobServices::Requests& requests, SignedInSessionRecord& session);
// The elements "0", "1", ... of a list body up to the first missing index; false when the
// body is not a JSON object (client/server).
bool ParseResourceList(const CString& body, std::vector<ResourceListEntry>& out);

}  // namespace CResourceUtil
