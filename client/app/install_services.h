#pragma once
// The seams of the client core, filled at start-up before the first frame: the job services, the
// frame makers, the request credentials and product texts of the installation, and the start-up
// steps whose features live elsewhere.
#include <functional>
#include <string>

#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

class EventReports;
class PaperStateCache;
class SignedInSessionRecord;

struct AppContext;
struct JobServices;
struct PaperImportJobs;
class WindowOpeners;
// Fills every job service slot of the run's context whose code is part of the program.
void InstallJobServices(AppContext& context);
// Makes the run's signed requester (AppContext::requester) over the context's session,
// configuration and openers; the job services' request slot sends through it.
void InstallSignedRequester(AppContext& context);
// The paper model's slots (install_paper.cpp): the run's paper state cache and the paper reload
// over it (kept by reference); and its package import jobs, filled into the run's record of them
// (AppContext::paperImports, kept by reference by the courseware import), whose loading windows
// and toasts are the openers' and whose failure and success reports go to the event reports
// (both the run's, kept by reference). Both read the data folder of the run's configuration
// (kept by reference) when they run.
void InstallPaperServices(JobServices& services, PaperStateCache& states, const ProgramConfigRecord& config);
void InstallPaperImportJobs(PaperImportJobs& jobs, const WindowOpeners& openers, const EventReports& reports,
                            const ProgramConfigRecord& config);
// Registers the makers of the frames the factory opens: the message frames, and a shell for each
// application window whose frame class is not part of the program. Also fills the main window's
// feeds of the run's context and installs the update window opener of the menu and the
// configuration dialog. The makers keep the context by reference: it must outlive them.
void InstallFrameMakers(AppContext& context);
// Fills the start-up steps whose code is part of the program (the stream-scoring login, the dump
// upload with the context's machine facts) into the context's (AppContext::startupSteps). The
// steps keep the context by reference.
void InstallStartupSteps(AppContext& context);
// The steps of an activation that belong to the program (ActivationSteps, client/server) into the
// context's (AppContext::activationSteps); the current plan goes into the context's study plan
// cache.
void InstallActivationSteps(AppContext& context);
// Reads the installation settings (HKEY_LOCAL_MACHINE "SOFTWARE\VEKKey": "UpdaterPublicKey" of the
// updater's signature check, "ProductName", "ShortProductName" and "BareProductName",
// "LogCollectorHost" and "TestLogCollectorHost" of the event reports); a value that is absent or
// empty keeps the built-in default.
void LoadInstallationSettings();
// Reads the installation settings of the signed request ("PartnerId" and "RequestKey", the same
// key) into the run's configuration given (ProgramConfig::requestPid, requestKey); a value that
// is absent or empty keeps the shipped one.
void LoadRequestCredentials(ProgramConfigRecord& config);
// Tells the browser layer which pages may call the page bridge: the local pages in the data
// folder (the common package's and the papers' pages) and the service's web hosts (installation setting "WebHosts",
// hosts separated by commas; default the service's production and test web hosts, both schemes). Called once the data
// folder of the configuration handed is settled.
void InstallBridgeOrigins(const ProgramConfigRecord& config);

// The result of the URL-protocol ticket login.
struct TicketLogin {
  bool ticketGiven = false;  // the command line is a URL of the protocol with a ticket
  bool succeeded = false;
  int code = 0;
  CString message;
};

// Start-up steps whose features are not part of the program yet; an empty step is skipped.
struct StartupHooks {
  std::function<void()> installCrashDumper;
  // The start-up update check with its detection time-out in milliseconds, handed the run's
  // configuration (its test switch and data folder).
  std::function<void(int detectionTimeoutMs, const ProgramConfigRecord& config)> updateCheck;
  // The login by a ticket of the command line, sent through the run's request services with the
  // machine's device id; makes the account the run's session's and marks it signed in by the
  // ticket on success.
  std::function<TicketLogin(const JobServices::Requests& requests, const CString& commandLine,
                            SignedInSessionRecord& session, const std::string& deviceId)>
      loginByUrl;
};
StartupHooks InstalledStartupHooks();
