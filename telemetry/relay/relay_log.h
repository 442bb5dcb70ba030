#pragma once
// The relay's log lines through the daily log: "Log\TLM_AppLog\log_YYYYMMDD.log" beside the
// program, every level written (threshold 1).
#include "dailylog/write_log.h"

#define TLM_LOG_DEBUG(...) daily_log::LogEntryAs(" [DEBUG] ", __FILE_NAME__, __LINE__, __VA_ARGS__)
#define TLM_LOG_INFO(...) daily_log::LogEntryAs(" [INFO] ", __FILE_NAME__, __LINE__, __VA_ARGS__)
#define TLM_LOG_ERROR(...) daily_log::LogEntryAs(" [ERROR] ", __FILE_NAME__, __LINE__, __VA_ARGS__)
