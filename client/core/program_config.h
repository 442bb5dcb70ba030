#pragma once
// The program configuration of one run: the values the start-up's configuration step
// (VekGlobal::GetAllConfig, client/server/vek_global_config.h) reads from the Config table,
// config.ini and test.ini, and the record that holds them for the run. The run's application
// context owns the one record (AppContext::config); the configuration step is handed it to
// write, and the windows that read it (the main window and its page router, the menu, the exam
// item windows, the voice tests and their tip box) are handed it by their makers.
//
// Written on one thread (the start-up job runs on the pool) and read on another (the UI
// thread): the values sit behind one lock and are read as a copy.
#include <atomic>
#include <string>

#include "client/core/client_settings.h"
#include "client/core/cloud_settings.h"
#include "client/core/locked_record.h"
#include "client/core/login_page_settings.h"
#include "client/core/network_listener_settings.h"
#include "client/core/popup_page_settings.h"
#include "client/core/run_service_hosts.h"
#include "platform/mfc/cstring.h"

// The configuration's values. Texts in the client's code page.
struct ProgramConfig {
  CString TLM_Flag;           // "0" stops the main window's telemetry timer from sending
  // config.ini [Debug] "PostToServer_Flag": anything but "1" stops the service requests and the
  // downloads ("0" also the mark reports' timer; the exam's result downloads run on "" too).
  CString PostToServer_Flag = "1";
  CString VersionDesc;        // config.ini UIConfig/VersionDesc; empty becomes "版本"
  CString CategoryListFirst = "read_chapter,topic,read_word,read_sentence";
  CString CategoryListSecond = "read_chapter,topic,read_word,read_sentence";
  CString Special_BNEnginePaperTypeList = "read_chapter";
  CString ExamSimModeVersion = "2";  // "1" .. "5"
  bool ShowMenuCopyright = false;    // config.ini UIConfig/ShowMenu_Copyright "1": the menu's entry
  bool ShowWaveForRecord = true;     // config.ini UIConfig/ShowWaveForRecord "1": the voice tests' level
  // Config "System"/"IsTestVersion" "1": the test service's pages and hosts, the exam's submit
  // button and free navigation, the voice tests' level. Also set by the start-up's early read,
  // before the configuration step.
  bool testVersion = false;
  // Config "System"/"C_Version": the program's version, shown by the main window and the about
  // dialog, in the customer id and the advert clicks' reports.
  std::string version;

  // ---- the service's addresses ----------------------------------------------------------------
  // Read by the global initialisation from the address file ("config\apprt.cfg": "servername",
  // "configname", else the built-in ones; CSrvInterface::GetServerName / GetOSSName): the service
  // base address, and the object store's configuration address from which uploads fetch their
  // policy (the dump upload is given it). Empty until then.
  CString serverName;
  CString ossName;
  // The run's hosts of the scoring and study services (the built-in ones unless the run sets
  // its own): the predicted score's, the essay marking's and the online file scoring's poll.
  ServiceHosts hosts;
  // The login window's outside pages (the education clouds' sign-in, the phone help page).
  LoginPageSettings loginPages;
  // The customer-service and report pages of the small pop-ups.
  PopupPageSettings popupPages;
  // The cloud route's login and download addresses.
  CloudSettings cloud;
  // The network listener's probe hosts, times and failure budget.
  NetworkListenerSettings networkListener;

  // ---- the signed requests --------------------------------------------------------------------
  // The partner id and signing key of the signed request: the installation's settings ("PartnerId",
  // "RequestKey", read by the program entry; absent or empty: the shipped ones). The key is a
  // secret: it only signs, it is never logged or shown.
  CString requestPid = kDefaultRequestPid;
  CString requestKey = kDefaultRequestKey;
  // The test port (test.ini [test] "http_port", read by the program entry): a test version's
  // addresses on the service's test hosts take it (RequestCredentials::ApplyTestPort). Empty: none.
  CString testPort;

  // ---- the data folder -------------------------------------------------------------------------
  // The data folder the start-up chose (DataFolder::InitDataFolder: a folder under the per-user
  // data folder, or the program folder's "\temp"): the common package, the unpacked papers,
  // config.ini, the downloads. Empty until chosen.
  CString dataFolder;
  // The common package's name: the package of shared pages and pictures the global initialisation
  // downloads into the data folder ("_hd" added there for the environment type 2), whose zip the
  // menu's clean-up deletes; a start with the argument "video" names the video package
  // (DataFolder::RemoveCommonZips).
  CString commonPackageName = "pc_set_common_4_4_0";

  // ---- the companion programs -----------------------------------------------------------------
  // The telemetry relay's application id (8 lower-case hex digits, the shipped one), which the
  // relay's start string carries (CompanionPrograms::GetTLMStartString).
  CString telemetryAppId = "3f8a1c5e";
};

// Get gives the defaults until the configuration step has set the values.
class ProgramConfigRecord : public LockedRecord<ProgramConfig> {
 public:
  // The post switch of the configuration handed (ProgramConfig::PostToServer_Flag); none handed:
  // the built-in "1".
  static CString PostToServerFlag(const ProgramConfigRecord* config) {
    return config != nullptr ? config->Get().PostToServer_Flag : ProgramConfig().PostToServer_Flag;
  }
  // The data folder of the configuration handed (ProgramConfig::dataFolder); none handed: empty.
  static CString DataFolder(const ProgramConfigRecord* config) {
    return config != nullptr ? config->Get().dataFolder : CString();
  }
  // The signed requests' base address of the run, a memo of the address file's service address
  // (CSrvInterface::GetServerName): filled by the first signed request (which also moves a
  // production address to https) and read again by the login windows; the transfers' logs, the
  // upload check and the rank requests read it (CSrvInterface::RequestBase). Empty until then.
  // A memo beside the values: the parts handed the configuration read-only fill it, under its
  // own lock (read on the pool's threads).
  mutable LockedRecord<CString> requestBase;
  // The embedded pages' zoom factor, a memo of the stored setting Config "UIConfig"/"WebViewFontSize"
  // (HomeworkItemDb::LoadWebViewZoom, StoreWebViewZoom; 1.0 until read): filled by the global
  // initialisation and the font menu, read by the item windows' pages (their "setZoom" script),
  // each through the configuration it is handed. Atomic: filled on the start-up's pool thread and
  // the UI thread, read on the UI thread.
  mutable std::atomic<double> webViewZoom{1.0};
  // The service's client settings of the run: the body of the first successful "system/config"
  // reply (ClientConfig::GetSystemConfig, asked once), read by ClientConfig::GetJsonConfigValue
  // through the configuration each reader is handed. Empty until then. A memo beside the values,
  // under its own lock (filled and read on the pool's threads and the UI thread).
  mutable LockedRecord<CString> systemSettings;
  // The service's client settings of the run as the windows and jobs read them (the device limit,
  // the time limits, the reject threshold, the rank rate, the customer-service number, ...): read
  // from the "system/config" reply by ClientConfig::GetSystemConfig, the defaults until then.
  // A memo beside the values, under its own lock (filled on the start-up's pool thread, read on
  // the UI thread and the pool's).
  mutable LockedRecord<ClientSettingValues> clientSettings;
  // The client settings of the configuration handed; none handed: the defaults.
  static ClientSettingValues ClientSettings(const ProgramConfigRecord* config) {
    return config != nullptr ? config->clientSettings.Get() : ClientSettingValues();
  }
};
