#pragma once
// The wrongbook's scoring references, with the scoring requests it calls
// (score_utils_wrongbook.cpp, library client_score_sync).
#include <memory>

#include "client/core/job_services.h"
#include "client/server/wrongbook_util.h"

namespace WrongbookUtil {

// The scoring references ("g/set/ppr-res") of every scored entity of the page, stored as
// PPRRes rows; failures are logged. 1.
int FetchPprRes(const std::shared_ptr<Wrongbook_Group>& group, const JobServices::Requests& requests);

}  // namespace WrongbookUtil
