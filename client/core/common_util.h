#pragma once
// CCommonUtil: the client's shared helpers, grouped by what they serve. A namespace, not a
// class: each library declares and defines its own part of it, so a helper lives in the layer
// whose code it needs and nothing below calls up. This header is the core's part (client_core);
// the parts of the higher libraries, each in the header of the source file that defines it:
//  - client/db: common_util_db.h (the stored engine choice, score rounding, the homework-upload
//    wait), common_util_itemtext_db.h (fill-in answers, openable homework, read counts and
//    sequence ids, the page zoom), common_util_records.h (scoring-failure and crash records).
//  - client/server: common_util_request.h (the signed service request), log_collector.h,
//    common_package.h, package_check.h (paper packages), tips_records.h (tips, announcements,
//    user records), common_util_switches.h (active account, translation switch).
//  - client/ui: common_util_display.h (score display and window helpers, the screen capture),
//    common_util_itemtext_ui.h (stored choices into a page), module_list.h (the module list).
// The core's own sections and their source files:
//  - Engine choice and scoring settings: common_util.cpp.
//  - Request credentials, base64 and event reports: common_util_net.cpp.
//  - Local paths and file titles: common_util.cpp.
//  - Companion programs, launching and ending processes: common_util_companion.cpp.
//  - Data folder, paths and file helpers: common_util_files.cpp.
//  - Module names, local paths, list icons and thread helpers: common_util_helpers.cpp.
//  - Client settings and config.ini: common_util_settings.cpp.
//  - Score synchronisation and choice answers: common_util_choose.cpp.
//  - Stored-value scrambler: common_util_scramble.cpp.
//  - Period/grade and province/city lists: common_util_lists.cpp.
//  - Translation switch of the practice pages: common_util_translate.cpp.
//  - Item text, answers, JSON values and score colours: common_util_itemtext.cpp.
//  - Launching and system helpers: common_util_system.cpp.
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/reference_lists.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct cJSON;

// True when the text is neither empty nor "0" (homework ids, mistake ids: "0" means none).
bool IsNonZeroText(const CString& text);

// Process-wide default of the engine choice: 1 forces the online scoring route. Starts at 1;
// replaced by the service setting of the same name when the client settings are read.
extern std::atomic<int> pc_use_online_engine_def;

// One entry of the engine-score adjustment table.
struct EngineScoreAdjust {
  double rate = 1.0;
  double chg = 0.0;
};

// The head of a signed service request.
struct RequestHead {
  CString version;
  CString pid;
  int time = 0;
  CString key;
};

namespace CCommonUtil {

// ---------------------------------------------------------------------------------------
// Engine choice and scoring settings
// ---------------------------------------------------------------------------------------

// The engine type name every scoring task carries: always "RidiruVI".
CString GetEngineType();
// The local engine folder "%s\engine\Pexa65_EN_Study_LMT" under the program folder.
CString GetLocalEnginePath();
// score * rate + chg of the current resource's entry for the category (or its "def" entry),
// limited to 0..5; below 0.00001 gives 0 without a log line.
double AdjustEngineScore(const CString& category, double score);
// Membership in the loose-mode category list (exact comparison).
bool IsInStringList(const CString& category);
// {"params":[{"score_pattern":"loose"}]} for a loose-mode category, else "strict".
CString GetScorePattern(const CString& category);
// "historyscore_HW" while the homework flag is set or for a homework id, else "historyscore".
CString GetHistoryScoreTable(const CString& homeworkId);
// "scoreforchoose_HW" / "scoreforchoose", decided as GetHistoryScoreTable.
CString GetChooseScoreTable(const CString& homeworkId);

// Process-wide settings of the scoring (written once during start-up).
void SetLooseModeList(const std::vector<CString>& categories);
std::vector<CString> GetLooseModeList();
// The engine-score adjustment table: resource id -> category -> entry ("def" is the
// resource's fallback). Empty unless a setting fills it.
void SetEngineScoreAdjust(const CString& resId, const CString& category, const EngineScoreAdjust& entry);
void ClearEngineScoreAdjust();

// ---------------------------------------------------------------------------------------
// Request credentials, base64 and event reports (common_util_net.cpp; the signed request
// itself is client/server/common_util_request.h)
// ---------------------------------------------------------------------------------------

// The partner id and signing key of the signed request (settings; the shipped values are
// the defaults).
void SetRequestCredentials(const CString& pid, const CString& key);
CString GetRequestPid();
CString GetRequestKey();

CString Base64EncodeString(const CString& text);
// A new[] buffer with exactly the decoded bytes and count set; null (count unchanged) on
// malformed input.
unsigned char* Base64DecodeString(const CString& text, int& count);
CString Base64DecodeToString(const CString& text, int& count);

// For a test version with a test port, an address on one of the service's test hosts gets
// ":" and the port after the service's domain; every other address is returned unchanged.
CString ApplyTestPort(const CString& address);
// The test port (test.ini [test] "http_port"), read once by the program entry.
void SetTestPort(const CString& port);

// One report to the log collector. Until the collector is installed the reports are kept
// by the recorder below.
using TrackEventHandler = std::function<void(const CString& type, const CString& error, const CString& setId,
                                             const CString& linkType, const CString& extra)>;
void TrackEvent(const CString& type, const CString& error, const CString& setId, const CString& linkType,
                const CString& extra = "");
void SetTrackEventHandler(TrackEventHandler handler);

// ---------------------------------------------------------------------------------------
// Local paths and file titles
// ---------------------------------------------------------------------------------------

// The paper's package "%s\%s\%s.zip" (program folder, "\load", paper id).
CString GetPaperZipPath(const CString& paperId);
// The text between the last "/" and the last "." (to the end when there is no later ".").
CString GetFileTitleFromUrl(const CString& url);
// The program folder the paths above are built on (CPathUtil::GetAppDirectory, or the
// folder a test set).
CString GetAppDirectory();
// Test hook: the program folder of the paths above (empty: the real one).
void SetAppDirectoryForTest(const CString& folder);

// ---------------------------------------------------------------------------------------
// Companion programs, launching and ending processes (common_util_companion.cpp)
// ---------------------------------------------------------------------------------------

// Starts "<program folder>\EvalHost.exe" with "<engine type> <reply title> false false".
void StartEvalHost(const CString& engineType, const CString& replyTitle);
// Closes every "RidiruVI" window, starts a new engine host and logs "Engine reset".
void ResetEngine();
// True when a process named exactly "EvalHost.exe" runs.
bool IsEngineAlive_byProcessName();
// Sends WM_CLOSE (at most 1000 ms a send) to the window of that title until none is left,
// 100 ms between rounds; gives up after 30 rounds with an ERROR line.
void CloseWindowsByTitle(const CString& title);
// The relay's start string: nine key=value pairs joined with ";"; appname is the bare product
// name of the installation settings. The relay knows no escape: a value (id, account, product
// name, version) that holds ";", "=", a quote, a blank or a control character is left empty.
CString GetTLMStartString();
void StartTLMLog();
void CloseTLMLog();
// Engine host windows, then "TLM.exe", then "VekUpdate.exe".
void StopHelperProcesses();
// Ends this user's processes whose executable name equals the name exactly (never this one).
void KillProcessByName(const CString& exeName);
// For the suite's own programs: a program path starts by argument vector; an http or https
// address goes to the desktop's opener; anything else is refused with a WARNING line. Links
// from services, pages or settings go through OpenWebLink instead.
void ShellOpen(HWND window, const CString& verb, const CString& file, const CString& parameters,
               const CString& directory, int showCommand);
// Opens a link (from a service, a page or a setting) in the user's browser: only an http or
// https address with a host, handed to the desktop's opener as one argument; anything else
// (a program or file path, file:, javascript:) is refused with a WARNING line and never run.
// True when the link was handed over.
bool OpenWebLink(const CString& url);
// Test hook: replaces the desktop's opener for OpenWebLink (empty: the desktop's opener).
void SetWebOpenerForTest(std::function<bool(const std::string& url)> opener);
// The telemetry application id (8 lower-case hex digits; a setting with the shipped default).
CString GetTelemetryAppId();
void SetTelemetryAppId(const CString& appId);
// Test hook: only processes the filter accepts are seen by the name-based operations above
// (empty: every process).
void SetProcessFilterForTest(std::function<bool(DWORD pid, const std::string& exePath)> filter);

// ---------------------------------------------------------------------------------------
// Data folder, paths and file helpers (common_util_files.cpp)
// ---------------------------------------------------------------------------------------

// Chooses the data folder once at start-up: a folder under the per-user data folder, or the
// program folder's "\temp".
void InitDataFolder();
CString GetDataFolder();
void SetDataFolder(const CString& folder);
// Upper-case hex of "temp_temp_temp_t" followed by "001" (test version) or "002".
CString GetDataFolderName();
bool IsPathWritable(const CString& folder);
bool CheckDatabaseFile();
bool FileExists(const CString& path);
bool DirectoryExists(const CString& path);
bool CreateDirectoryTree(const CString& path);
bool MakeDir(const CString& path);
int GetFileSize(const CString& path);
CString ReadFileText(const CString& path);
CString GetMd5FromUrl(const CString& url, const CString& suffix);
CString GetImageCachePath(const CString& url, bool useUrlName, const CString& suffix);
CString GetCommonPackageName();
void SetCommonPackageName(const CString& name);
void RemoveCommonZips();
void CleanUserXml();
void EnsureUserXmlFolder();
// Replaces the program folder's updater with the data folder's copy when their digests
// differ and the copy passes the package signature check. The new updater (with its ".sig")
// is copied into a private folder first: that copy is checked and installed.
void UpdateVekUpdate();
void InstallQrCodeImage();
CString GetTestIniValue(const CString& section, const CString& key);

// ---------------------------------------------------------------------------------------
// Module names, local paths, list icons and thread helpers (common_util_helpers.cpp)
// ---------------------------------------------------------------------------------------

CString GetModuleNameByType(const CString& type);
CString GetModuleTypeByName(const CString& name);
int EstimateTextWidth(const CString& text);
CString GetHeadImagePath();
CString GetTextAfterDash(const CString& text);
CString GetPprPath(const CString& paperFolder, int itemId);
// The list item's colour image ("Main5\Icon_Paper_<colour>.png") and star image
// ("ListItem\Icon_Star_<n>.png") for a score and item type.
void GetListItemIcons(double score, const CString& type, CString& colourImage, CString& starImage);
// "Main5\Icon_Star_<n>.png" or "ListItem\Icon_Star_<n>.png".
CString GetStarIcon(double score, bool large);
void RefreshScoreTips();
bool IsScoreTipsPageShown();
CString GetFileTitleFromPath(const CString& path);
DWORD GetFirstThreadId(DWORD processId);
bool IsMainThread();
void StartMainTimers();
bool IsPaperDownloading(const CString& key);
// The same, with the download's percent (when percent is not null and the key is running).
bool IsPaperDownloading(const CString& key, int* percent);
// Records the running download's percent (adding it to the running downloads): a paper
// download's transfer does (tagged with its publish number); the paper download manager's
// packages are counted by the manager itself, not here, so none counts twice against its limit.
void SetPaperDownloadPercent(const CString& key, int percent);
bool RemoveDownloadingPaper(const CString& key);
// How many papers are being downloaded.
std::size_t DownloadingPaperCount();
// Set while the local-paper import job runs; the program's end reads it.
extern std::atomic<bool> localImportRunning;
CString GetComputerName();

// ---------------------------------------------------------------------------------------
// Client settings and config.ini (common_util_settings.cpp; values in client_settings.h)
// ---------------------------------------------------------------------------------------

void GetSystemConfig();
int GetJsonConfigValue(const CString& key, CString& value);
CString ReadConfigIni(const CString& section, const CString& key, const CString& defaultValue);
// A service host a deployment names in config.ini [Web] `key`: taken only when it is an http or
// https address, else `builtIn`; either ends in "/".
CString ReadConfigHost(const CString& key, const CString& builtIn);
// The scheme, host and port of the service the installation's address file names, followed by
// "/", when that is not the built-in service (a deployment of its own, such as the demo school
// on this machine); "" with the built-in service or an address that is not http(s).
CString DeploymentServiceHost();
// `host`, or the deployment's own service host in its place when `host` is the built-in one
// `builtIn` (a trailing "/" aside): a deployment with its own service has that endpoint there.
CString DeploymentHostFor(const CString& host, const CString& builtIn);
// Test hook: forget the cached settings text.
void ResetSystemConfigForTest();

// ---------------------------------------------------------------------------------------
// Score synchronisation and choice answers (common_util_choose.cpp)
// ---------------------------------------------------------------------------------------

int SyncScore(HWND parent, const CString& paperPubNo, const CString& homeworkId);
void PostUpdateChoose(int itemId, const CString& answer, const CString& paperPubNo,
                      const CString& homeworkId, int answerType, const CString& mistakeId);
void GetChooseScore(const CString& paperPubNo, const CString& homeworkId, const CString& answer,
                    int answerType, const CString& mistakeId);
void resetChooseScoreBySecForBackend(int secId, const CString& homeworkId, const CString& mistakeId);

// ---------------------------------------------------------------------------------------
// Stored-value scrambler (common_util_scramble.cpp)
// ---------------------------------------------------------------------------------------
// Account values kept in the local store are written as the marker "YFgES393" followed by
// the base64 text of the value XORed with a repeating key, so that plain values written by
// older versions stay readable. It hides values from casual reading; it is no cipher.

// The marker followed by the base64 of XorWithKey(value, key); a value that already carries
// the marker is returned unchanged.
CString ScrambleValue(const CString& value);
// The plain value; a value that is not scrambled, or whose rest is not base64 or is empty,
// is returned unchanged.
CString UnscrambleValue(const CString& value);
// True when the value is longer than the marker and starts with it (case-sensitive); with
// strip set and a true result the marker is removed from the value.
bool IsScrambled(CString& value, bool strip);
// Byte i of data XOR byte (i mod key length) of key; the result has data's length (zero
// bytes kept). An empty key gives the empty text.
CString XorWithKey(const CString& data, const CString& key);
// The scrambler key (a setting; its default is the client's fixed key, which must not change
// once values are stored with it). An empty key is refused and the current one kept.
void SetScrambleKey(const CString& key);
CString GetScrambleKey();

// ---------------------------------------------------------------------------------------
// Period/grade and province/city lists (common_util_lists.cpp; types in reference_lists.h)
// ---------------------------------------------------------------------------------------

// Appends the periods of "<program folder>\config\grade_period_id.json" in file order; false
// when the file is missing, does not parse or an element lacks a member (the periods read
// before the fault stay).
bool GetPeriodInfo();
// Every period of that name writes its id; its first grade of that name writes the grade id.
// True when a grade was found.
bool FindPeriodGradeIds(const CString& periodName, const CString& gradeName, int& periodId, int& gradeId);
// The same walk keyed by the ids, writing the names.
bool FindNameById(int periodId, int gradeId, CString& periodName, CString& gradeName);
// Rebuilds the province list from "province_city_id.json" and "province_city_name.json";
// false when either is missing or does not parse. "市辖区" or "县" in a province's cities
// stands for the province itself and ends its cities.
bool GetAreaInfo();
// Ids compared as decimal integers (an empty id reads as 0). True when a city was found.
bool FindAreaNames(int provinceId, int cityId, CString& provinceName, CString& cityName);
// "高考" for "高一", "高二" and "高三"; "中考" for any other text.
CString GetExamKindByGrade(const CString& gradeName);
// Copies of the lists as read.
std::vector<PeriodInfo> GetPeriodList();
std::vector<AreaInfo> GetAreaList();
// Removes every period of that name (the list a user of another school period chooses from).
void RemovePeriod(const CString& periodName);
// Empties both lists (at exit).
void ClearReferenceLists();
// Test hook: empties both lists.
void ClearReferenceListsForTest();

// ---------------------------------------------------------------------------------------
// Translation switch of the practice pages (common_util_translate.cpp)
// ---------------------------------------------------------------------------------------

// Writes "<data folder>\common\config" as the single line trans = {"translate":"1"} (or
// "0"), without a line end; the common package's pages read it as a script. A file that
// cannot be written is skipped silently.
void WriteTranslateConfig(bool on);

// ---------------------------------------------------------------------------------------
// Item text, answers and JSON values (common_util_itemtext.cpp)
// ---------------------------------------------------------------------------------------

// The word-score markup of an item text: one record per word, word 0x01 score 0x02, where
// the score is the word's record of the score list (records of lower-case words; a word that
// occurs again takes its next record), "4" for a word the list lacks and "-1" for a role
// label; "<br><tab>" stands between paragraphs. paragraphs counts the words that carried a
// paragraph break.
CString ConvertRoleText(const CString& scoreList, const CString& itemText, int& paragraphs);
// "zip_url" of the first element of a JSON array; empty when there is none.
CString GetFirstZipUrl(const CString& json);
// "109" or "110": the dubbing module types.
bool IsDubType(const CString& type);
// False only for a text of digits and white space (at least one character).
bool ContainsNonDigit(const CString& text);
// The JSON value conversions (client/core/json_value.h).
CString JsonItemToString(const cJSON* item);
int JsonItemToInt(const cJSON* item);
double JsonItemToDouble(const cJSON* item);
std::int64_t JsonItemToInt64(const cJSON* item);

// ---------------------------------------------------------------------------------------
// Score colours and bands, display helpers that need no window kit (common_util_itemtext.cpp,
// common_util_system.cpp)
// ---------------------------------------------------------------------------------------

// The colour of a score percentage in a colour style (2, 3, 4, 5; any other style gives the
// "#FF......" forms): poor below 59.999 %, middle below 79.999 %, good from there; a
// percentage that is not a number gives the style's fallback.
CString GetScoreColor(double percentage, int style);
// GetScoreColor of score / full × 100; a full score of 0 counts as 0 %.
CString GetScoreColorByRatio(double fullScore, double score, int style);
// Bands of a score from 0 to 100 (100 included): level 0..10, star level 1..5 and the star
// image "star_0.png" .. "star_5.png" in half steps; outside 0..100: 0, 0 and "star_".
int GetScoreLevel(float score);
int GetStarLevel(float score);
CString GetStarImageName(float score);
// Minutes and seconds ("62:05") since the start (seconds since the epoch); a start of 0 or
// less takes the homework timer's start; empty when that is not running either.
CString FormatMinSec(std::int64_t start);
// True when the recording file is there; otherwise the warning "录音已经过期" over the parent.
bool IsRecordExpired(const CString& path, HWND parent);
// A picture in the layout of a 24-bit device-independent bitmap: rows bottom-up, each row
// B, G, R per pixel, padded to a multiple of 4 bytes.
struct CaptureBitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bits;
};
// Writes the bitmap as a ".bmp" file (file header, 40-byte header, bits). False when the
// bitmap's bits do not match its size or the file cannot be written.
bool SaveBitmapToFile(const CaptureBitmap& bitmap, const CString& path);

// Installed physical memory in GiB.
float GetTotalMemoryGB();

// ---------------------------------------------------------------------------------------
// Launching and system helpers (common_util_system.cpp)
// ---------------------------------------------------------------------------------------

// The teacher page ("/src/pc-entity.html?" on the test host for a test version, else
// "/dist/pc-entity.html?" on the production host) followed by the query format, whose "%s"
// takes the value ("id=%s", "composition_id=%s", "question_id=%s").
CString GetTeacherPageUrl(const CString& value, const CString& queryFormat);
// Base addresses of the teacher page (settings).
void SetTeacherPageHosts(const CString& testHost, const CString& productionHost);
// Stops the companion programs, logs "Force close program" and ends the process with code 0.
[[noreturn]] void ForceCloseProgram();
// What the program runs last before its forced end (the sanitised client's leak check, which a
// forced end skips otherwise); none by default.
void SetBeforeForcedEnd(void (*check)());
// The processor brand string: "Intel", "INTEL", "intel" or "Pentium" in it make an Intel
// processor; "AMD", "amd" or "Amd" an AMD one.
bool IsCpuIntel();
bool IsCpuAmd();
CString GetCpuBrand();
// Test hook: the brand the two tests read (empty: the processor's own).
void SetCpuBrandForTest(const CString& brand);
// 16 lower-case hex digits: the middle of the MD5 of the logged-in account, the text and the
// current time.
CString MakeRequestSerial(const CString& text);
}  // namespace CCommonUtil
