#pragma once
// Bannerly's log: "Log\Bannerly\log_YYYYMMDD.log" beside the program through the daily log
// (nothing is written when the installation has no such folder).
#include "dailylog/write_log.h"

#define BANNERLY_DEBUG(...) daily_log::LogEntryAs(" [DEBUG] ", __FILE_NAME__, __LINE__, __VA_ARGS__)
#define BANNERLY_INFO(...) daily_log::LogEntryAs(" [INFO] ", __FILE_NAME__, __LINE__, __VA_ARGS__)
#define BANNERLY_ERROR(...) daily_log::LogEntryAs(" [ERROR] ", __FILE_NAME__, __LINE__, __VA_ARGS__)
