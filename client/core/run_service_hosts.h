#pragma once
// The run's hosts of the signed requests and of the scoring and study services, each the built-in default
// (client/core/service_hosts.h) until the run sets its own: tests and the scene program point
// them at their local services. A member of the run's configuration (ProgramConfig::hosts), read
// as a copy under the configuration's lock by the requests that build the services' addresses.
#include "client/core/service_hosts.h"
#include "platform/mfc/cstring.h"

struct ServiceHosts {
  // The signed requests' built-in base address and the object store's configuration address,
  // used when the installation's address file names none.
  CString serverName = kDefaultServerName;
  CString ossConfigName = kDefaultOssConfigName;
  // The predicted score's (the study pages'), test servers and production.
  CString predictScoreTestHost = kDefaultPredictScoreTestHost;
  CString predictScoreHost = kDefaultPredictScoreHost;
  // The essay marking's poll.
  CString essayScoreTestHost = kDefaultEssayScoreTestHost;
  CString essayScoreHost = kDefaultEssayScoreHost;
  // The online file scoring's poll.
  CString onlineScorePollTestHost = kDefaultOnlineScorePollTestHost;
  CString onlineScorePollHost = kDefaultOnlineScorePollHost;
  // The urgent announcement file's base: the test storage host, the content-delivery host.
  CString announcementTestHost = kDefaultTestFileHost;
  CString announcementCdnHost = kDefaultAnnouncementCdnHost;
  // The object store's domain: uploads go to https hosts of it or of its subdomains.
  CString objectStoreDomain = kDefaultObjectStoreDomain;
  // The content network's base address, which the network probe (CNetCheck::ProbeCdn) asks.
  CString cdnBaseUrl = kDefaultCdnBaseUrl;
  // The image store's domain: the picture cache asks its pictures at the control's size.
  CString imageStoreDomain = kDefaultImageStoreDomain;
  // The teacher pages' base addresses (WebLinks::GetTeacherPageUrl): the test host, the production one.
  CString teacherTestHost = kDefaultTeacherTestHost;
  CString teacherHost = kDefaultTeacherHost;
};

// The hosts of the configuration handed (ProgramConfigRecord, client/core/program_config.h: a copy,
// read under its lock); none handed: the built-in ones. Made where it is called, since the
// configuration's header includes this one.
template <class ConfigRecord>
ServiceHosts HostsOf(const ConfigRecord* config) {
  return config != nullptr ? config->Get().hosts : ServiceHosts();
}
