#pragma once
// Process-wide values of the main client: the worker pool, the database connection, the
// logged-in account, the device and system facts gathered at start-up, the program
// configuration and the state flags that windows and jobs read.
//
// Values written on one thread (the start-up job runs on the pool) and read on another (the
// UI thread) sit behind one lock: texts and records are read as copies. Numbers and flags are
// atomic.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/core/timer_config.h"
#include "client/core/user_row.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class ThreadPool;
class CppSQLite3DB;
class CNativeLogger;
class CAdvertInfo;

// Two one-byte flags of the telemetry start: both 0 when created; the start-up job sets
// initFinished to 1 when the global initialisation has finished.
struct CTlmInfo {
  std::atomic<std::uint8_t> started{0};
  std::atomic<std::uint8_t> initFinished{0};
};

// The program configuration that VekGlobal::GetAllConfig loads. Texts in the client's code page.
struct ProgramConfig {
  CString TLM_Flag;           // "0" stops the main window's telemetry timer from sending
  CString VersionDesc;        // config.ini UIConfig/VersionDesc; empty becomes "版本"
  CString CategoryListFirst = "read_chapter,topic,read_word,read_sentence";
  CString CategoryListSecond = "read_chapter,topic,read_word,read_sentence";
  CString Special_BNEnginePaperTypeList = "read_chapter";
  CString ExamSimModeVersion = "2";  // "1" .. "5"
};

class VekGlobal {
 public:
  // The one worker pool, created with 20 threads and no logger on first use.
  static ThreadPool& GetThreadPool();
  // The one database connection: created (not opened) on first use with a busy time-out of
  // 60000 ms. Creation happens once even when two threads call this together.
  static CppSQLite3DB* GetSqlite();
  // The process's one CNativeLogger, created on first use.
  static CNativeLogger* GetNativeLogger();
  // The telemetry flags, created on first use; ReleaseTlmInfo deletes them (the next
  // GetTlmInfo creates new ones).
  static CTlmInfo* GetTlmInfo();
  static void ReleaseTlmInfo();

  // Start-up steps of the core: the native logger and the connection object (not opened),
  // each logged at INFO.
  static void InitCore();
  // Reads [System] "LogLevel" of config.ini (default "1") and raises the log threshold.
  static void LoadLogLevel(const std::string& configIniPath);
  // Release step of the database: closes and deletes the connection. A close that SQLite
  // refuses is logged at ERROR and the handle is released once its statements end.
  static void ReleaseDatabase();

  // ---- the program configuration (client/server/vek_global_config.cpp) ----------------------
  // Loads the configuration from the Config table, config.ini and test.ini in order, with its
  // log lines; hands PostToServer_Flag to the request transport.
  static void GetAllConfig();
  // The test flag: Config "System"/"IsTestVersion" is "1". Logs "IsTestVersion ture|false".
  static bool IsTestVersion();
  // The active user's token is accepted by the service ("m/resource/list" answers neither
  // 20004 nor 10000). False for an empty token or a failed request.
  static bool CheckAutoLoginToken();
  // Unless test.ini [test] skip_announcement is "1": the urgent announcement file, else the
  // service's announcement list. True when either found an announcement.
  static bool CheckUrgentAnnouncement();

  static ProgramConfig Config();
  static void SetConfig(const ProgramConfig& config);
  static std::atomic<bool> showMenuCopyright;  // config.ini UIConfig/ShowMenu_Copyright "1"
  static std::atomic<bool> showWaveForRecord;  // config.ini UIConfig/ShowWaveForRecord "1"
  static std::atomic<int> engineRouteMode;     // config.ini Engine/Route

  // ---- the logged-in account ----------------------------------------------------------------
  // A copy of the account record; Token() and Account() are two of its fields.
  static UserRow ActiveUser();
  static void SetActiveUser(const UserRow& row);
  // The active user's AutoLogin is not 0.
  static bool IsAutoLogin();
  // The active user's CurResItemID (the active resource item), read and changed in place.
  static CString ActiveResourceItemId();
  static void SetActiveResourceItemId(const CString& id);

  // ---- service addresses and timers (read at start-up from the ".cfg" files) ---------------
  // The object-store configuration address from which uploads fetch their policy.
  static CString OSSName();
  static void SetOSSName(const CString& value);
  static TimerConfig Timers();
  static void SetTimers(const TimerConfig& value);

  // Texts, each guarded by one lock.
  static std::string Version();  // C_Version: sent with every request and telemetry record
  static void SetVersion(const std::string& value);
  static std::string Token();
  static void SetToken(const std::string& value);
  static std::string Account();
  static void SetAccount(const std::string& value);
  // The device id of this machine (GetDeviceId; also Config "System"/"ProductID").
  static std::string ProductId();
  static void SetProductId(const std::string& value);
  // The first Ethernet or wireless adapter's MAC text, empty when there is none.
  static std::string MacAddress();
  static void SetMacAddress(const std::string& value);
  // The operating system's name.
  static std::string OsDescription();
  static void SetOsDescription(const std::string& value);
  static std::string ItemWindowKind();
  static void SetItemWindowKind(const std::string& value);
  static std::string HeadImagePath();
  static void SetHeadImagePath(const std::string& value);
  // A free key/value store: SetStringValue inserts or replaces; an unknown key reads "".
  static void SetStringValue(const CString& key, const CString& value);
  static CString StringValue(const CString& key);

  // Flags and numbers shared between threads.
  static std::atomic<bool> testVersion;       // VekGlobal::IsTestVersion
  static std::atomic<bool> homeworkMode;
  static std::atomic<bool> symbolChallengeComplete;  // the last symbol challenge ended complete
  static std::atomic<bool> itemWindowRunning;  // the item windows run; GetAllConfig clears it
  static std::atomic<bool> closing;
  static std::atomic<HWND> mainWindow;
  static std::atomic<double> physicalMemory;  // GiB
  static std::atomic<int> osBits;
  static std::atomic<int> paperCheckMode;     // 0, or 1 for "pprcheck" and 2 for "pprcheck2"
  static std::atomic<bool> loginByTicket;     // the URL-protocol ticket login succeeded
  static std::atomic<bool> specialAccount;    // the signed-in account's UserType is 7 or 101
  static std::atomic<bool> useOnlineEngine;
  static std::atomic<bool> useStreamScore;
  static std::atomic<int> homeworkCount;       // the homework list sets it; an activation resets it
  static std::atomic<int> mistakesToCorrect;   // set by the reloads after an activation

  // ---- adverts (client/server/advert_info.cpp) ---------------------------------------------------
  // The recommended-advert state, created (and so loaded) on first use; ReleaseAdvertInfo
  // deletes it at exit.
  static CAdvertInfo* GetAdvertInfo();
  static bool HasAdvertInfo();
  static void ReleaseAdvertInfo();

  // ---- start-up and exit (client/app/vek_global_init.cpp) ------------------------------------
  // Everything the main client needs before its main window opens, step by step with an INFO
  // line each; no step stops the sequence. paper_check (the paper check tool) keeps the set
  // tables. Always true.
  static bool InitInstance(bool paper_check);
  // Undoes it at exit: waits (bounded) for the main window's upload loops, then releases.
  static void ReleaseInstance();
  // Called before the windows are hidden at shutdown: waits 100 ms; true.
  static bool SignalWorkerStop();
  // Set while InitInstance runs: a program that ends then is ended at once, not through its exit
  // handlers, which would pull objects from under the running steps.
  static std::atomic<bool> initRunning;
  // The service base address read at start-up (the address file or the built-in one).
  static CString ServerName();
  static void SetServerName(const CString& value);
  // Set by the main window's two upload loops when they have ended (release waits for both).
  static std::atomic<bool> recUploadLoopEnded;
  static std::atomic<bool> dataUploadLoopEnded;

  // Test hook: drop the connection object (after closing it) so a test starts afresh.
  static void ResetDatabaseForTest();
};
