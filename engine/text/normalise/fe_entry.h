#pragma once
// The entry points through which the text processing module uses the front end, one analysis at
// a time (the caller holds its "tts_helper" lock): fe_open over a resource file, fe_analyse_text
// giving the XML result, fe_close releasing everything. Their state is process-wide and lives
// from fe_open to fe_close.
#include <cstdint>

// 1 when the front end is ready; 0 (with everything released) when the file cannot be opened —
// "%s can not open!\n" is printed with the path — or the instance cannot be set up.
int fe_open(const char* resource_path);
// The read callback over the open file: -1 when size bytes were read at offset, else 0.
int fe_read_resource(void* file, void* buffer, std::uint32_t offset, std::uint32_t size);
// The XML document of the text (GBK), valid until fe_close; null when the front end is not open
// or the text or its analysis exceeds the limits of the result buffers.
const char* fe_analyse_text(const char* text);
void fe_close();

// The size of the work area fe_open takes.
inline constexpr std::uint32_t fe_work_size = 3659760;
