#pragma once
// CCommonUtil: the client's shared static helpers, grouped by what they serve. One class, many
// source files: client_core (this folder) cannot link the database (client/db), the service
// traffic (client/server) or the window kit (client/ui), which all build on it, so a member that
// needs one of those is defined in that folder. Where each section of the class lives:
//  - Engine choice and scoring settings: common_util.cpp; the stored engine choice, score
//    rounding and the homework-upload wait in client/db/common_util_db.cpp (database).
//  - Service requests, base64 and event reports: common_util_net.cpp; the signed request and its
//    reply in client/server/common_util_request.cpp (needs the transport).
//  - Local paths and file titles: common_util.cpp.
//  - Companion programs, launching and ending processes: common_util_companion.cpp.
//  - Data folder, paths and file helpers: common_util_files.cpp.
//  - Module names, local paths, list icons and thread helpers: common_util_helpers.cpp.
//  - Client settings and config.ini: common_util_settings.cpp.
//  - Score synchronisation and choice answers: common_util_choose.cpp.
//  - Scoring-failure and crash records: client/db/common_util_records.cpp (database).
//  - Stored-value scrambler: common_util_scramble.cpp.
//  - Period/grade and province/city lists: common_util_lists.cpp.
//  - Translation switch of the practice pages: common_util_translate.cpp.
//  - Item text, answers and JSON values: common_util_itemtext.cpp; fill-in answers and resource
//    types in client/db/common_util_itemtext_db.cpp (database); RestoreChoiceAnswers in
//    client/ui/common_util_itemtext_ui.cpp (browser layer).
//  - Score display and homework read counts: client/ui/common_util_display.cpp (window kit); the
//    members that need no window kit in common_util_itemtext.cpp; read counts, sequence ids and
//    the page zoom in client/db/common_util_itemtext_db.cpp (database).
//  - Study-item settings and the module list: client/ui/module_list.cpp (window kit).
//  - Log collector reports, log and feedback upload, common package: client/server/
//    log_collector.cpp and common_package.cpp (service traffic).
//  - Paper package checks, tips, announcements, user records, launching and system helpers:
//    client/server/package_check.cpp, tips_records.cpp and common_util_switches.cpp (following
//    the active account, the translation switch) (service traffic); the system helpers in
//    common_util_system.cpp.
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/reference_lists.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
class COptionUI;
class CPaintManagerUI;
}  // namespace DuiLib
class CefBrowser;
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

class CCommonUtil {
 public:
  // ---------------------------------------------------------------------------------------
  // Engine choice and scoring settings
  // ---------------------------------------------------------------------------------------

  // The engine type name every scoring task carries: always "RidiruVI".
  static CString GetEngineType();
  // True for the online scoring route. Reads Config "Engine"/"Online"; a missing row, the
  // online default, or a local choice whose engine folder is missing give (and store) "1".
  // [database]
  static bool IsOnlineEngine();
  // The local engine folder "%s\engine\Pexa65_EN_Study_LMT" under the program folder.
  static CString GetLocalEnginePath();
  // score * rate + chg of the current resource's entry for the category (or its "def" entry),
  // limited to 0..5; below 0.00001 gives 0 without a log line.
  static double AdjustEngineScore(const CString& category, double score);
  // Membership in the loose-mode category list (exact comparison).
  static bool IsInStringList(const CString& category);
  // {"params":[{"score_pattern":"loose"}]} for a loose-mode category, else "strict".
  static CString GetScorePattern(const CString& category);
  // With the active resource's rate_scale non-zero, the score rounded up to the next eighth.
  // [database]
  static double RoundScoreUpToEighth(double score);
  // "historyscore_HW" while the homework flag is set or for a homework id, else "historyscore".
  static CString GetHistoryScoreTable(const CString& homeworkId);
  // "scoreforchoose_HW" / "scoreforchoose", decided as GetHistoryScoreTable.
  static CString GetChooseScoreTable(const CString& homeworkId);
  // Starts a detached wait (time-out / 500 rounds of 500 ms) for the homework's rows of the
  // active account to leave the upload queue, ending the loading window with 0 or -1.
  // Returns 1 at once. [database]
  static int WaitHomeworkUpload(const CString& homeworkId, int timeoutMs);

  // Process-wide settings of the scoring (written once during start-up).
  static void SetLooseModeList(const std::vector<CString>& categories);
  static std::vector<CString> GetLooseModeList();
  // The engine-score adjustment table: resource id -> category -> entry ("def" is the
  // resource's fallback). Empty unless a setting fills it.
  static void SetEngineScoreAdjust(const CString& resId, const CString& category, const EngineScoreAdjust& entry);
  static void ClearEngineScoreAdjust();

  // ---------------------------------------------------------------------------------------
  // Service requests, base64 and event reports (client/server/common_util_request.cpp,
  // client/core/common_util_net.cpp)
  // ---------------------------------------------------------------------------------------

  // The signed service request: parameter items (name 0x01 value [0x01 type]) become the
  // request's "params"; the reply envelope gives the result (a JSON envelope with "code"
  // arrived), the body as compact JSON, the code and the message. With raiseOn91007 a code
  // of 91007 is thrown as an int after the outputs are set. [server]
  static bool SendRequest(const CString& route, std::vector<CString> params, CString& body, int& code,
                          CString& msg, bool raiseOn91007 = false);
  // Fills the request head: version "1.0", the partner id, the current time, the signing key.
  // [server]
  static void MakeRequestHead(RequestHead& head);
  // The partner id and signing key of the signed request (settings; the shipped values are
  // the defaults).
  static void SetRequestCredentials(const CString& pid, const CString& key);
  static CString GetRequestPid();
  static CString GetRequestKey();

  static CString Base64EncodeString(const CString& text);
  // A new[] buffer with exactly the decoded bytes and count set; null (count unchanged) on
  // malformed input.
  static unsigned char* Base64DecodeString(const CString& text, int& count);
  static CString Base64DecodeToString(const CString& text, int& count);

  // For a test version with a test port, an address on one of the service's test hosts gets
  // ":" and the port after the service's domain; every other address is returned unchanged.
  static CString ApplyTestPort(const CString& address);
  // The test port (test.ini [test] "http_port"), read once by the program entry.
  static void SetTestPort(const CString& port);

  // One report to the log collector. Until the collector is installed the reports are kept
  // by the recorder below.
  using TrackEventHandler = std::function<void(const CString& type, const CString& error, const CString& setId,
                                               const CString& linkType, const CString& extra)>;
  static void TrackEvent(const CString& type, const CString& error, const CString& setId, const CString& linkType,
                         const CString& extra = "");
  static void SetTrackEventHandler(TrackEventHandler handler);

  // ---------------------------------------------------------------------------------------
  // Local paths and file titles
  // ---------------------------------------------------------------------------------------

  // The paper's package "%s\%s\%s.zip" (program folder, "\load", paper id).
  static CString GetPaperZipPath(const CString& paperId);
  // The text between the last "/" and the last "." (to the end when there is no later ".").
  static CString GetFileTitleFromUrl(const CString& url);
  // The program folder the paths above are built on (CPathUtil::GetAppDirectory, or the
  // folder a test set).
  static CString GetAppDirectory();
  // Test hook: the program folder of the paths above (empty: the real one).
  static void SetAppDirectoryForTest(const CString& folder);

  // ---------------------------------------------------------------------------------------
  // Companion programs, launching and ending processes (common_util_companion.cpp)
  // ---------------------------------------------------------------------------------------

  // Starts "<program folder>\EvalHost.exe" with "<engine type> <reply title> false false".
  static void StartEvalHost(const CString& engineType, const CString& replyTitle);
  // Closes every "RidiruVI" window, starts a new engine host and logs "Engine reset".
  static void ResetEngine();
  // True when a process named exactly "EvalHost.exe" runs.
  static bool IsEngineAlive_byProcessName();
  // Sends WM_CLOSE (at most 1000 ms a send) to the window of that title until none is left,
  // 100 ms between rounds; gives up after 30 rounds with an ERROR line.
  static void CloseWindowsByTitle(const CString& title);
  // The relay's start string: nine key=value pairs joined with ";"; appname is the bare product
  // name of the installation settings. The relay knows no escape: a value (id, account, product
  // name, version) that holds ";", "=", a quote, a blank or a control character is left empty.
  static CString GetTLMStartString();
  static void StartTLMLog();
  static void CloseTLMLog();
  // Engine host windows, then "TLM.exe", then "VekUpdate.exe".
  static void StopHelperProcesses();
  // Ends this user's processes whose executable name equals the name exactly (never this one).
  static void KillProcessByName(const CString& exeName);
  // For the suite's own programs: a program path starts by argument vector; an http or https
  // address goes to the desktop's opener; anything else is refused with a WARNING line. Links
  // from services, pages or settings go through OpenWebLink instead.
  static void ShellOpen(HWND window, const CString& verb, const CString& file, const CString& parameters,
                        const CString& directory, int showCommand);
  // Opens a link (from a service, a page or a setting) in the user's browser: only an http or
  // https address with a host, handed to the desktop's opener as one argument; anything else
  // (a program or file path, file:, javascript:) is refused with a WARNING line and never run.
  // True when the link was handed over.
  static bool OpenWebLink(const CString& url);
  // Test hook: replaces the desktop's opener for OpenWebLink (empty: the desktop's opener).
  static void SetWebOpenerForTest(std::function<bool(const std::string& url)> opener);
  // The telemetry application id (8 lower-case hex digits; a setting with the shipped default).
  static CString GetTelemetryAppId();
  static void SetTelemetryAppId(const CString& appId);
  // Test hook: only processes the filter accepts are seen by the name-based operations above
  // (empty: every process).
  static void SetProcessFilterForTest(std::function<bool(DWORD pid, const std::string& exePath)> filter);

  // ---------------------------------------------------------------------------------------
  // Data folder, paths and file helpers (common_util_files.cpp)
  // ---------------------------------------------------------------------------------------

  // Chooses the data folder once at start-up: a folder under the per-user data folder, or the
  // program folder's "\temp".
  static void InitDataFolder();
  static CString GetDataFolder();
  static void SetDataFolder(const CString& folder);
  // Upper-case hex of "temp_temp_temp_t" followed by "001" (test version) or "002".
  static CString GetDataFolderName();
  static bool IsPathWritable(const CString& folder);
  static bool CheckDatabaseFile();
  static bool FileExists(const CString& path);
  static bool DirectoryExists(const CString& path);
  static bool CreateDirectoryTree(const CString& path);
  static bool MakeDir(const CString& path);
  static int GetFileSize(const CString& path);
  static CString ReadFileText(const CString& path);
  static CString GetMd5FromUrl(const CString& url, const CString& suffix);
  static CString GetImageCachePath(const CString& url, bool useUrlName, const CString& suffix);
  static CString GetCommonPackageName();
  static void SetCommonPackageName(const CString& name);
  static void RemoveCommonZips();
  static void CleanUserXml();
  static void EnsureUserXmlFolder();
  // Replaces the program folder's updater with the data folder's copy when their digests
  // differ and the copy passes the package signature check. The new updater (with its ".sig")
  // is copied into a private folder first: that copy is checked and installed.
  static void UpdateVekUpdate();
  static void InstallQrCodeImage();
  static CString GetTestIniValue(const CString& section, const CString& key);

  // ---------------------------------------------------------------------------------------
  // Module names, local paths, list icons and thread helpers (common_util_helpers.cpp)
  // ---------------------------------------------------------------------------------------

  static CString GetModuleNameByType(const CString& type);
  static CString GetModuleTypeByName(const CString& name);
  static int EstimateTextWidth(const CString& text);
  static CString GetHeadImagePath();
  static CString GetTextAfterDash(const CString& text);
  static CString GetPprPath(const CString& paperFolder, int itemId);
  // The list item's colour image ("Main5\Icon_Paper_<colour>.png") and star image
  // ("ListItem\Icon_Star_<n>.png") for a score and item type.
  static void GetListItemIcons(double score, const CString& type, CString& colourImage, CString& starImage);
  // "Main5\Icon_Star_<n>.png" or "ListItem\Icon_Star_<n>.png".
  static CString GetStarIcon(double score, bool large);
  static void RefreshScoreTips();
  static bool IsScoreTipsPageShown();
  static CString GetFileTitleFromPath(const CString& path);
  static DWORD GetFirstThreadId(DWORD processId);
  static bool IsMainThread();
  static void StartMainTimers();
  static bool IsPaperDownloading(const CString& key);
  // The same, with the download's percent (when percent is not null and the key is running).
  static bool IsPaperDownloading(const CString& key, int* percent);
  // Records the running download's percent (adding it to the running downloads): a paper
  // download's transfer does (tagged with its publish number); the paper download manager's
  // packages are counted by the manager itself, not here, so none counts twice against its limit.
  static void SetPaperDownloadPercent(const CString& key, int percent);
  static bool RemoveDownloadingPaper(const CString& key);
  // How many papers are being downloaded.
  static std::size_t DownloadingPaperCount();
  // Set while the local-paper import job runs; the program's end reads it.
  static std::atomic<bool> localImportRunning;
  static CString GetComputerName();

  // ---------------------------------------------------------------------------------------
  // Client settings and config.ini (common_util_settings.cpp; values in client_settings.h)
  // ---------------------------------------------------------------------------------------

  static void GetSystemConfig();
  static int GetJsonConfigValue(const CString& key, CString& value);
  static CString ReadConfigIni(const CString& section, const CString& key, const CString& defaultValue);
  // A service host a deployment names in config.ini [Web] `key`: taken only when it is an http or
  // https address, else `builtIn`; either ends in "/".
  static CString ReadConfigHost(const CString& key, const CString& builtIn);
  // The scheme, host and port of the service the installation's address file names, followed by
  // "/", when that is not the built-in service (a deployment of its own, such as the demo school
  // on this machine); "" with the built-in service or an address that is not http(s).
  static CString DeploymentServiceHost();
  // `host`, or the deployment's own service host in its place when `host` is the built-in one
  // `builtIn` (a trailing "/" aside): a deployment with its own service has that endpoint there.
  static CString DeploymentHostFor(const CString& host, const CString& builtIn);
  // Test hook: forget the cached settings text.
  static void ResetSystemConfigForTest();

  // ---------------------------------------------------------------------------------------
  // Score synchronisation and choice answers (common_util_choose.cpp)
  // ---------------------------------------------------------------------------------------

  static int SyncScore(HWND parent, const CString& paperPubNo, const CString& homeworkId);
  static void PostUpdateChoose(int itemId, const CString& answer, const CString& paperPubNo,
                               const CString& homeworkId, int answerType, const CString& mistakeId);
  static void GetChooseScore(const CString& paperPubNo, const CString& homeworkId, const CString& answer,
                             int answerType, const CString& mistakeId);
  static void resetChooseScoreBySecForBackend(int secId, const CString& homeworkId, const CString& mistakeId);

  // ---------------------------------------------------------------------------------------
  // Scoring-failure and crash records (client/db/common_util_records.cpp) [database]
  // ---------------------------------------------------------------------------------------

  // What the time-out report reads of an item window's scoring task.
  struct ScoringTaskState {
    int itemId = 0;
    bool finished = false;
  };
  // One MarkLog row (ResultStatus -2) per unfinished task, in key order; tasks whose item or
  // section row is missing are skipped.
  static void ReportScoreTimeout(std::map<int, ScoringTaskState> tasks);
  // One MarkLog row (ResultStatus -4) for the item.
  static void ReportEngineError(int itemId);
  // Records the newest crash of an earlier run in the operation journal when it is newer than
  // the last recorded one.
  static void UploadTLM_Crash();
  // Telemetry events are not queued by this client: returns at once.
  static void TrackTLMEvent(const CString& eventId, const CString& label, const CString& message);
  // Replaces the source of crash records (by default the client's crash journal): fills the
  // crash time ("%Y-%m-%d %H:%M:%S") and text of the newest crash, false when there is none.
  using CrashEventReader = std::function<bool(CString& time, CString& text)>;
  static void SetCrashEventReader(CrashEventReader reader);

  // ---------------------------------------------------------------------------------------
  // Stored-value scrambler (common_util_scramble.cpp)
  // ---------------------------------------------------------------------------------------
  // Account values kept in the local store are written as the marker "YFgES393" followed by
  // the base64 text of the value XORed with a repeating key, so that plain values written by
  // older versions stay readable. It hides values from casual reading; it is no cipher.

  // The marker followed by the base64 of XorWithKey(value, key); a value that already carries
  // the marker is returned unchanged.
  static CString ScrambleValue(const CString& value);
  // The plain value; a value that is not scrambled, or whose rest is not base64 or is empty,
  // is returned unchanged.
  static CString UnscrambleValue(const CString& value);
  // True when the value is longer than the marker and starts with it (case-sensitive); with
  // strip set and a true result the marker is removed from the value.
  static bool IsScrambled(CString& value, bool strip);
  // Byte i of data XOR byte (i mod key length) of key; the result has data's length (zero
  // bytes kept). An empty key gives the empty text.
  static CString XorWithKey(const CString& data, const CString& key);
  // The scrambler key (a setting; its default is the client's fixed key, which must not change
  // once values are stored with it). An empty key is refused and the current one kept.
  static void SetScrambleKey(const CString& key);
  static CString GetScrambleKey();

  // ---------------------------------------------------------------------------------------
  // Period/grade and province/city lists (common_util_lists.cpp; types in reference_lists.h)
  // ---------------------------------------------------------------------------------------

  // Appends the periods of "<program folder>\config\grade_period_id.json" in file order; false
  // when the file is missing, does not parse or an element lacks a member (the periods read
  // before the fault stay).
  static bool GetPeriodInfo();
  // Every period of that name writes its id; its first grade of that name writes the grade id.
  // True when a grade was found.
  static bool FindPeriodGradeIds(const CString& periodName, const CString& gradeName, int& periodId, int& gradeId);
  // The same walk keyed by the ids, writing the names.
  static bool FindNameById(int periodId, int gradeId, CString& periodName, CString& gradeName);
  // Rebuilds the province list from "province_city_id.json" and "province_city_name.json";
  // false when either is missing or does not parse. "市辖区" or "县" in a province's cities
  // stands for the province itself and ends its cities.
  static bool GetAreaInfo();
  // Ids compared as decimal integers (an empty id reads as 0). True when a city was found.
  static bool FindAreaNames(int provinceId, int cityId, CString& provinceName, CString& cityName);
  // "高考" for "高一", "高二" and "高三"; "中考" for any other text.
  static CString GetExamKindByGrade(const CString& gradeName);
  // Copies of the lists as read.
  static std::vector<PeriodInfo> GetPeriodList();
  static std::vector<AreaInfo> GetAreaList();
  // Removes every period of that name (the list a user of another school period chooses from).
  static void RemovePeriod(const CString& periodName);
  // Empties both lists (at exit).
  static void ClearReferenceLists();
  // Test hook: empties both lists.
  static void ClearReferenceListsForTest();

  // ---------------------------------------------------------------------------------------
  // Translation switch of the practice pages (common_util_translate.cpp)
  // ---------------------------------------------------------------------------------------

  // Writes "<data folder>\common\config" as the single line trans = {"translate":"1"} (or
  // "0"), without a line end; the common package's pages read it as a script. A file that
  // cannot be written is skipped silently.
  static void WriteTranslateConfig(bool on);

  // ---------------------------------------------------------------------------------------
  // Item text, answers and JSON values (common_util_itemtext.cpp; [database] members in
  // client/db/common_util_itemtext_db.cpp, RestoreChoiceAnswers in
  // client/ui/common_util_itemtext_ui.cpp)
  // ---------------------------------------------------------------------------------------

  // The word-score markup of an item text: one record per word, word 0x01 score 0x02, where
  // the score is the word's record of the score list (records of lower-case words; a word that
  // occurs again takes its next record), "4" for a word the list lacks and "-1" for a role
  // label; "<br><tab>" stands between paragraphs. paragraphs counts the words that carried a
  // paragraph break.
  static CString ConvertRoleText(const CString& scoreList, const CString& itemText, int& paragraphs);
  // Hands the paper's stored choices ("<entity>_<order>_<position>", A = 1) to the page's
  // script as setPCCheckChoose("...","..."), each text a JSON string literal. Nothing without a
  // page. [database]
  static void RestoreChoiceAnswers(CefBrowser* page, const CString& paperPubNo);
  // Rewrites the item configuration's fill-in answer list ("content_fill_answer_enable", a JSON
  // array in a string) with each blank's stored answer and sets "show_topic_blank" to "1". A
  // configuration that does not parse, lacks the member or whose list does not parse is left
  // unchanged. [database]
  static void ApplyFillAnswers(const CString& paperPubNo, const CString& homeworkId, CString& configJson);
  // "zip_url" of the first element of a JSON array; empty when there is none.
  static CString GetFirstZipUrl(const CString& json);
  // "109" or "110": the dubbing module types.
  static bool IsDubType(const CString& type);
  // False only for a text of digits and white space (at least one character).
  static bool ContainsNonDigit(const CString& text);
  // Whether a homework's paper may be opened here: its module is the mock test, listening mock
  // test or unit listening test, or the resource check accepts the module and the homework's
  // Type is 1. [database]
  static bool IsResourceTypeOpenable(const CString& homeworkId);
  // The JSON value conversions (client/core/json_value.h).
  static CString JsonItemToString(const cJSON* item);
  static int JsonItemToInt(const cJSON* item);
  static double JsonItemToDouble(const cJSON* item);
  static std::int64_t JsonItemToInt64(const cJSON* item);

  // ---------------------------------------------------------------------------------------
  // Score display, homework read counts and display helpers (client/ui/common_util_display.cpp;
  // members that need no window kit in common_util_itemtext.cpp, [database] members in
  // client/db/common_util_itemtext_db.cpp)
  // ---------------------------------------------------------------------------------------

  // The colour of a score percentage in a colour style (2, 3, 4, 5; any other style gives the
  // "#FF......" forms): poor below 59.999 %, middle below 79.999 %, good from there; a
  // percentage that is not a number gives the style's fallback.
  static CString GetScoreColor(double percentage, int style);
  // GetScoreColor of score / full × 100; a full score of 0 counts as 0 %.
  static CString GetScoreColorByRatio(double fullScore, double score, int style);
  // Bands of a score from 0 to 100 (100 included): level 0..10, star level 1..5 and the star
  // image "star_0.png" .. "star_5.png" in half steps; outside 0..100: 0, 0 and "star_".
  static int GetScoreLevel(float score);
  static int GetStarLevel(float score);
  static CString GetStarImageName(float score);
  // The size of a text in one of the window's fonts; 0 x 0 without a text or paint manager.
  static SIZE MeasureText(DuiLib::CPaintManagerUI* pm, const char* text, int fontIndex);
  // Sets a label's fixed width to its text's width plus the left and right text padding.
  static void FitLabelWidth(DuiLib::CControlUI* control, DuiLib::CPaintManagerUI* pm);
  // The text of the first selected option of the group; empty when none is selected.
  static CString GetSelectedOptionText(DuiLib::CPaintManagerUI* pm, const CString& groupName);
  // Minutes and seconds ("62:05") since the start (seconds since the epoch); a start of 0 or
  // less takes the homework timer's start; empty when that is not running either.
  static CString FormatMinSec(std::int64_t start);
  // True when the recording file is there; otherwise the warning "录音已经过期" over the parent.
  static bool IsRecordExpired(const CString& path, HWND parent);
  // The zoom factor of embedded pages; with reload it is read again from Config
  // "UIConfig"/"WebViewFontSize" (no value: 1.0). [database]
  static double GetWebViewFontSize(bool reload);
  // Mode 1: the service's large factor, any other mode 1.0; stored as "%.2lf". [database]
  static double SetWebViewFontSize(int mode);
  // The first visible window of the client's known titles (in their order) is restored and
  // made the foreground window; false when there is none.
  static bool BringRunningWindowToFront();
  // A picture in the layout of a 24-bit device-independent bitmap: rows bottom-up, each row
  // B, G, R per pixel, padded to a multiple of 4 bytes.
  struct CaptureBitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bits;
  };
  // The desktop as the client shows it: the visible frames whose paint managers are registered
  // below, drawn by the window kit's renderer at their window positions (later registrations
  // on top) over black. There is no desktop to grab.
  static CaptureBitmap CaptureScreen();
  // Frames the screen capture shows; the window factory adds each frame it creates and removes
  // it before the frame is destroyed.
  static void AddCaptureFrame(DuiLib::CPaintManagerUI* pm);
  static void RemoveCaptureFrame(DuiLib::CPaintManagerUI* pm);
  // Writes the bitmap as a ".bmp" file (file header, 40-byte header, bits). False when the
  // bitmap's bits do not match its size or the file cannot be written.
  static bool SaveBitmapToFile(const CaptureBitmap& bitmap, const CString& path);

  // Star images of the container's first five children: on, half or off for a score 0..100.
  static void SetStarIcons(DuiLib::CControlUI* container, double score);
  // "{f 4}{c colour}score{/c} {c #666666}/ full分{/c}{/f}"; with usePercentage the percentage
  // out of 100.
  static void SetScoreLabel(DuiLib::CControlUI* label, double score, double fullScore, double percentage,
                            bool usePercentage);
  // For a reading homework (module "4" or "9") that must be read more than once: how many
  // readings are required and done (or which one is current). [database]
  static void ShowHomeworkReadCount(DuiLib::CControlUI* label, const CString& homeworkId, bool doneFlag1,
                                    bool doneFlag2);
  // A new serial for the homework, or without makeNew the sequence id already stored for the
  // homework's paper (empty when there is none). [database]
  static CString GetHomeworkSeqId(const CString& homeworkId, bool makeNew);
  // True outside a homework and while the homework is not complete or not read often enough;
  // otherwise shows the best-score tip and answers whether the score beats the best. [database]
  static bool CheckHomeworkReadCount(const CString& homeworkId, double score, double bestScore, HWND parent,
                                     int tipValue);
  // Moves the window to the screen's origin, gives it the screen's size and shows it.
  static void SetFullScreen(HWND window);
  // Installed physical memory in GiB.
  static float GetTotalMemoryGB();

  // ---------------------------------------------------------------------------------------
  // Study-item settings and the module list (client/ui/module_list.cpp)
  // ---------------------------------------------------------------------------------------

  // One practice module of the service's module list (client setting "pc_study_item_info").
  struct ModuleEntry {
    CString name;               // caption, in the client's code page
    CString type;               // module type code as text ("1", "127", ...)
    CString show_in_homepage;   // as the service sent it
    CString shortname;          // short caption, in the client's code page
    CString show_in_bar = "1";  // "1": the module has a button in the navigation bar
  };
  // Rebuilds the module table from the cached setting "pc_study_item_info". The result of the
  // setting lookup: 0 when the settings text was read (the table is then rebuilt).
  static int LoadStudyItemInfo();
  // Rebuilds the module table (by ascending "index", a later item replacing an earlier one of
  // the same index) from the module list JSON. Unparsable text or no "items" leaves it empty.
  static void ParseModuleList(const CString& json);
  // How many modules the table holds (0: the start-up data did not arrive).
  static int ModuleCount();
  // The caption of a module type code (flag false) or its module name (flag true);
  // "Undefined" for an unknown code.
  static CString GetModuleDisplayName(int type, bool moduleName);
  // A copy of the first entry (by index) of that type; an empty entry when there is none.
  static ModuleEntry FindModuleEntryByType(const CString& type);
  // Rebuilds the main window's navigation bar ("MainOption", "Homepage", "Homework",
  // "ModuleOptions") for the active resource's modules.
  static void BuildNaviBar(DuiLib::CPaintManagerUI* pm);
  // A new navigation bar button in the group "BizNaviBar", named after the module name.
  static DuiLib::COptionUI* CreateNaviBarOption(const CString& caption, const CString& moduleName);
  // A new home page tile from "Layout\ModuleItemSmaller.xml" named "Homepage-NaviButton-" and
  // the module name; null when the layout cannot be built.
  static DuiLib::CControlUI* CreateModuleItem(const CString& caption, const CString& iconName,
                                              const CString& moduleName, const CString& tagText);

  // ---------------------------------------------------------------------------------------
  // Log collector reports, log and feedback upload, common package (client/server)
  // ---------------------------------------------------------------------------------------

  // One event report as its task keeps it.
  struct ReportRecord {
    CString errorInfo;
    CString type;
    CString setId;
    CString linkType;
  };
  // Installs the log collector as the receiver of TrackEvent: each report then runs on a
  // detached thread of its own (at most kMaxReportsInFlight at once; a report beyond that is
  // dropped with a WARNING line). The caller never waits, nor does the process exit.
  static void InstallLogCollector();
  static constexpr int kMaxReportsInFlight = 4;
  // Reports started and not yet finished (TrackEvent and UploadLogCollectorAsync together).
  static int ReportsInFlight();
  // Builds the standard query of the record and posts it once to the log collector; false
  // (nothing sent, nothing logged) without a network connection.
  static bool CollectUploadLog(const ReportRecord& record);
  // Posts a query the caller built: UploadLogCollector on a detached thread.
  static void UploadLogCollectorAsync(const CString& query);
  static void UploadLogCollector(const CString& query);
  // The log collector's hosts (scheme and host, no path): the test web host while the
  // test-version flag is set, else the log-collection host. Settings with built-in defaults.
  static void SetLogCollectorHosts(const CString& testHost, const CString& productionHost);
  // The host in use for the test-version flag's state (test) or for production.
  static CString GetLogCollectorHost(bool test);
  // The chosen host + "/log_collector".
  static CString GetLogCollectorUrl();

  // Asks the service where the current package is ("file/download") and fetches and unpacks
  // it into "<data folder>\<folder>" when the local "<data folder>\<package>.zip" is missing or
  // differs from the address's digest, or the folder is missing or empty. Sets
  // commonPackageReady once the package is current and unpacked.
  static void DownloadFileFromBackEnd(const CString& packageName, const CString& folderName);
  static std::atomic<bool> commonPackageReady;

  // ---------------------------------------------------------------------------------------
  // Paper package checks, tips, announcements, user records, launching and system helpers (client/server, common_util_system.cpp)
  // ---------------------------------------------------------------------------------------

  // Paper packages (client/server/package_check.cpp; the unzip jobs and the courseware import
  // are reached through client/server/package_check.h). [database]
  // 0 when the paper's package (both packages of a follow-reading paper, type "9") is on disk
  // and current, 1 when it must be downloaded again. Digests are compared ignoring case.
  static int IsPaperPackageValid(const CString& paperId);
  // 0 when the paper is in the database (courseware pages for type "108", else items) and its
  // folder "<data folder>\<paper id>" holds a file somewhere below it; otherwise 1.
  static int IsPaperUnpacked(const CString& paperId);
  // Unpacks the paper's package behind the loading window (mode 0 when waiting, else -1).
  // 0 success, -1 courseware import failed (type "108"), -2 failure (no zip: no window).
  static int ImportPaper(HWND parent, const CString& paperId, bool wait);
  // The courseware unzip behind the loading window: 0 when the paper's folder exists, else -2.
  static int ImportPptPaper(HWND parent, const CString& paperId, bool wait);

  // Tips, announcements and user records from the service (client/server/tips_records.cpp).
  struct UserRecord {
    CString content;
    CString time;
  };
  // Refills the tips table (route -> reply code -> message) from "system/tips-config"; a failed
  // request or an unreadable reply leaves the table as it is. Always 0.
  static int GetTipsFromServer(const CString& language);
  // The tip for the route and reply code in the client's code page; empty when there is none.
  static CString GetTipText(const CString& route, int code);
  // "announcement/list": false only for a non-zero reply code; members present replace the
  // announcement's title and detail.
  static bool GetAnnouncement();
  // The urgent announcement file (member "4": "title", "detail"); true when both urgent texts
  // are non-empty.
  static bool GetUrgentAnnouncement();
  // The announcement texts (urgent or normal) as the windows show and empty them.
  static void GetAnnouncementTexts(bool urgent, CString& title, CString& detail);
  static void SetAnnouncementTexts(bool urgent, const CString& title, const CString& detail);
  // Base addresses of the urgent announcement file (settings): the test storage host for a
  // test version, the content-delivery host otherwise.
  static void SetAnnouncementFileHosts(const CString& testStorageHost, const CString& cdnHost);
  static bool SetRecentResource(const CString& accountId);
  // "user/get-record": on success the record of that type (when the reply has one) replaces
  // the record's texts. Returns the reply code (0 success).
  static int GetUserRecord(UserRecord& record, const CString& type, bool recordSystem, const CString& resourceId);
  // "user/set-record": the reply code.
  static int SetUserRecord(const CString& content, const CString& type, bool recordSystem,
                           const CString& resourceId);

  // Launching and system helpers (client/core/common_util_system.cpp).
  // The teacher page ("/src/pc-entity.html?" on the test host for a test version, else
  // "/dist/pc-entity.html?" on the production host) followed by the query format, whose "%s"
  // takes the value ("id=%s", "composition_id=%s", "question_id=%s").
  static CString GetTeacherPageUrl(const CString& value, const CString& queryFormat);
  // Base addresses of the teacher page (settings).
  static void SetTeacherPageHosts(const CString& testHost, const CString& productionHost);
  // Stops the companion programs, logs "Force close program" and ends the process with code 0.
  [[noreturn]] static void ForceCloseProgram();
  // What the program runs last before its forced end (the sanitised client's leak check, which a
  // forced end skips otherwise); none by default.
  static void SetBeforeForcedEnd(void (*check)());
  // The processor brand string: "Intel", "INTEL", "intel" or "Pentium" in it make an Intel
  // processor; "AMD", "amd" or "Amd" an AMD one.
  static bool IsCpuIntel();
  static bool IsCpuAmd();
  static CString GetCpuBrand();
  // Test hook: the brand the two tests read (empty: the processor's own).
  static void SetCpuBrandForTest(const CString& brand);
  // 16 lower-case hex digits: the middle of the MD5 of the logged-in account, the text and the
  // current time.
  static CString MakeRequestSerial(const CString& text);

  // Active account and the translation switch (client/server/common_util_switches.cpp).
  // [database]
  // A non-empty id follows the current account (true when it changed); an empty id takes the
  // default resource entry (true when there is one).
  static bool CheckActiveUserChanged(CString& id);
  // Config "Translate"/"Switch" = "1" is on, unless the item belongs to a homework (a non-zero
  // id) that does not allow it; writes the translation file.
  static void SetTranslateSwitch(const CString& homeworkId, bool allow);
  // In 500 ms on the UI thread: the translation guide over the parent, once per database.
  static void ShowTranslateGuideLater(HWND parent);
};
