#pragma once
// Process-wide values of the main client: the worker pool, the database connection and the
// start-up's flag. The program configuration's texts (the build's version among them, which the
// log table's memo is handed by its callers), switches and addresses, the machine's facts, the timer
// periods and the engine choice are the run's context's own (ProgramConfigRecord,
// client/core/program_config.h; MachineFacts,
// client/core/machine_facts.h; TimerConfigRecord, client/core/timer_config_record.h;
// EngineChoiceRecord, client/core/engine_choice_record.h), and so are the run's closing,
// item-window and upload-loop flags and its counts of homework to do and of mistakes to correct
// (RunState, client/core/run_state.h).
//
// Values written on one thread (the start-up job runs on the pool) and read on another (the
// UI thread) are atomic numbers and flags.
//
// VekGlobal is a namespace; each library declares its own part beside its sources: the database
// connection (client/db/vek_global_db.h), the configuration's loading and the start-up's service
// checks (client/server/vek_global_config.h) and the main client's start-up and exit
// (client/app/vek_global_init.h). The adverts are the run's (AdvertStore, client/server/advert_store.h).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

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

namespace VekGlobal {

// The one worker pool, created with 20 threads and no logger on first use.
ThreadPool& GetThreadPool();
// The process's one CNativeLogger, created on first use.
CNativeLogger* GetNativeLogger();
// The telemetry flags, created on first use; ReleaseTlmInfo deletes them (the next
// GetTlmInfo creates new ones).
CTlmInfo* GetTlmInfo();
void ReleaseTlmInfo();
// Reads [System] "LogLevel" of config.ini (default "1") and raises the log threshold.
void LoadLogLevel(const std::string& configIniPath);

// Flags shared between threads.
// ---- start-up state (the steps are client/app/vek_global_init.h) -------------------------
// Set while InitInstance runs: a program that ends then is ended at once, not through its exit
// handlers, which would pull objects from under the running steps.
extern std::atomic<bool> initRunning;

}  // namespace VekGlobal
