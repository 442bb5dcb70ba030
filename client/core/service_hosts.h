#pragma once
// The service's host names and the signed request's shipped partner id and key. Each is the
// default of a setting; deployments may replace them. Every default address goes over TLS: plain
// http is used only where a setting names it (a school's own service, the demo's loopback one).

inline constexpr const char* kServiceDomain = "norvanevek.cn";
inline constexpr const char* kServiceTestApiHost = "api-test.norvanevek.cn";
inline constexpr const char* kServiceTestWebHost = "web-test.norvanevek.cn";
// Built-in service base address and object-store configuration address.
inline constexpr const char* kDefaultServerName = "https://api.norvanevek.cn";
inline constexpr const char* kDefaultOssConfigName = "https://partner.norvanevek.cn/oss/config";
// The content network's root (probed for the bad-network hint).
inline constexpr const char* kDefaultCdnBaseUrl = "https://cdn.norvanevek.cn/";
// Upload policies may only send files to https hosts of this domain (or its subdomains).
inline constexpr const char* kDefaultObjectStoreDomain = kServiceDomain;
// The image store's domain: its pictures are asked for at the size of the control that shows them.
inline constexpr const char* kDefaultImageStoreDomain = kServiceDomain;

inline constexpr const char* kDefaultRequestPid = "qbnv";
inline constexpr const char* kDefaultRequestKey = "b2d7f04e8a1c93e6f5a02d7c4e9b1f38";

// ---- scoring routes -----------------------------------------------------------------------------
// The online file-scoring service's poll hosts (test servers and production); the poll path
// "point?seq_id=%s" follows.
inline constexpr const char* kDefaultOnlineScorePollTestHost = "https://score-test.norvanevek.cn/";
inline constexpr const char* kDefaultOnlineScorePollHost = "https://score.norvanevek.cn/";
// The essay scoring endpoint's hosts (test servers and production); the poll path
// "score?seq_id=%s" follows.
inline constexpr const char* kDefaultEssayScoreTestHost = "https://essay-test.norvanevek.cn/";
inline constexpr const char* kDefaultEssayScoreHost = "https://essay.norvanevek.cn/";
// The cloud evaluation service: the application id sent at login, the login endpoint, and the
// download pattern (the key's first two characters, the key, a suffix).
inline constexpr const char* kDefaultCloudAppId = "5f3a9c1e";
inline constexpr const char* kDefaultCloudServerUrl = "https://cloud.norvanevek.cn/vcp.do";
inline constexpr const char* kDefaultCloudDownloadUrlFormat = "https://%s.cloud-dl.norvanevek.cn/download?key=%s%s";

// ---- pages and files of the product site -------------------------------------------------------
// The teacher pages' hosts, the product web site's (the login's phone help page) and the test
// servers' announcement file host.
inline constexpr const char* kDefaultTeacherTestHost = "https://teacher-test.norvanevek.cn";
inline constexpr const char* kDefaultTeacherHost = "https://teacher.norvanevek.cn";
inline constexpr const char* kDefaultWebSiteTestHost = "https://web-test.norvanevek.cn";
inline constexpr const char* kDefaultWebSiteHost = "https://www.norvanevek.cn";
inline constexpr const char* kDefaultTestFileHost = "https://file-test.norvanevek.cn";
// The urgent announcement file's content-delivery host (a release's).
inline constexpr const char* kDefaultAnnouncementCdnHost = "https://cdn.norvanevek.cn";

// ---- study pages ----------------------------------------------------------------------------------
// The predicted-score service's hosts (test servers and production); the path
// "point-service/account/trail" follows.
inline constexpr const char* kDefaultPredictScoreTestHost = "https://api-test.norvanevek.cn/";
inline constexpr const char* kDefaultPredictScoreHost = "https://api.norvanevek.cn/";
