#include "client/app/paper_readiness.h"

#include "client/db/tbl_opr.h"

double PaperReadiness::AnsweredRate(const std::string& paperId, const std::string& homeworkId,
                                    bool homeworkTables) const {
  return rate ? rate(paperId, homeworkId)
              : CTblOpr::getCompleteRate(paperId.c_str(), homeworkId.c_str(), homeworkTables);
}
