#pragma once
// The resource manager's module logger: its own file, or the host's output and lock when the host
// hands one over.
class Log_Cfg_T;
class Log_IO_FILE;

int open_module_logger(const Log_Cfg_T* cfg, Log_IO_FILE* shared, const char* settings_file);
int open_global_logger(const Log_Cfg_T* cfg, Log_IO_FILE* shared);
