#pragma once
// The daily log of the companion programs (the engine host, the telemetry relay) and the engine
// host's console.
//
// Log files are "log_YYYYMMDD.log" in the log folder, named by the local date of the first entry;
// a file that has grown past 524,288 bytes is left for the file of the date of that moment (the
// same file again while the date is the same). The host never creates the folder: without it,
// or without a log folder at all, nothing is written. Every entry is five writes (time, level,
// source place, message, line end); entries of different threads may interleave piece by piece.
//
// Console lines go to standard output when the host shows its console, else nowhere.
#include <ctime>
#include <functional>
#include <string>

namespace daily_log {

// The folder of the log files; empty: no log.
void SetLogFolder(const std::string& folder);
std::string GetLogFolder();

// Appends printf-style text to the current log file (one lock for the process).
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One entry of five writes: "YYYY-MM-DD hh:mm:ss ", the level text (" [INFO] "),
// "FILE:<file>\t\tLINE:<line>\t\t", the message, "\n".
void LogEntryAs(const char* levelText, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

enum class LogLevel { Terse, Error };
// One entry of five writes: "YYYY-MM-DD hh:mm:ss ", " [DBG_TERSE] " or " [DBG_ERROR] ",
// "FILE:<file>\t\tLINE:<line>\t\t", the message, "\n".
void LogEntry(LogLevel level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace daily_log

#define EH_LOG_TERSE(...) daily_log::LogEntry(daily_log::LogLevel::Terse, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define EH_LOG_ERROR(...) daily_log::LogEntry(daily_log::LogLevel::Error, __FILE_NAME__, __LINE__, __VA_ARGS__)

namespace daily_log {

// The console of the host: printf-style lines on standard output while it is shown.
void SetConsoleShown(bool shown);
bool ConsoleShown();
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests: the local time the log uses (null: the system's), and forgetting the computed name.
void SetLogClockForTest(std::function<std::tm()> now);
void ResetLogForTest();

}  // namespace daily_log
