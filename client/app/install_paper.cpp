// The paper model's part of the start-up seams: the package import jobs and the paper reload
// of the local-paper import.
#include "client/app/install_services.h"
#include "client/core/job_services.h"
#include "client/paper/controller_mgr.h"
#include "client/paper/paper_util.h"
#include "client/paper/paper_v2_acquire.h"
#include "client/paper/ppt_util.h"
#include "client/server/package_check.h"

void InstallPaperServices(JobServices& services, PaperStateCache& states, const ProgramConfigRecord& config) {
  services.papers.states = &states;
  // Packages put into the download folder from the disk: the next acquisition checks them anew.
  services.papers.reloadPaper = [&states, &config](const CString& pubNo) {
    CPaperV2Acquire::CheckPaper(states, config.Get().dataFolder, pubNo, true);
  };
}

void InstallPaperImportJobs(PaperImportJobs& jobs, const WindowOpeners& openers, const EventReports& reports,
                            const ProgramConfigRecord& config) {
  jobs = PaperImportJobs();
  // The jobs read the openers when they run (the start-up sets them once its factory exists); the
  // courseware import unzips through these same jobs.
  jobs.startPaperUnzip = [&openers, &reports, &config](const CString& paperId, const CString& folder, int) {
    std::make_shared<CPaperUtil>(&reports, config.Get().dataFolder)->PostRequest(paperId, folder, openers);
  };
  jobs.startPptUnzip = [&openers, &reports](const CString& paperId, const CString& folder, int) {
    std::make_shared<CPptUtil>(&reports)->PostRequest(paperId, folder, openers);
  };
  jobs.importCourseware = [&jobs, &openers, &reports, &config](HWND parent, const CString& paperId) {
    return OnPptUnzipDone(parent, config.Get().dataFolder, paperId, openers, &reports, &jobs);
  };
}
