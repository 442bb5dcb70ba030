/*
 * Turns the JSON of a dub into a DubStruct and works out the times of its sentences. Read fills a
 * local structure and moves it to the caller at the very end. Sentence times are first forced into
 * the 12-character form, which lets the span functions cut out the clock and the milliseconds by
 * position alone.
 */
#include "client/practice/dub/dub_struct.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "client/core/json_value.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"

namespace {

// Gives null for a missing member, which jsonvalue's readers turn into the empty text or 0. Names
// must match in case.
const cJSON* DubMember(const cJSON* object, const char* name) {
  return cJSON_GetObjectItemCaseSensitive(object, name);
}

CString DubText(const cJSON* object, const char* name) { return jsonvalue::ToString(DubMember(object, name)); }

// For texts that are converted for display; ids, addresses and the other plain members go through
// DubText and keep their bytes as received.
CString DubConverted(const cJSON* object, const char* name) {
  return CStringUtil::Utf8ToAnsiString(DubText(object, name).GetString());
}

int DubInt(const cJSON* object, const char* name) { return jsonvalue::ToInt(DubMember(object, name)); }

// A time text of exactly 12 characters, else the zero time.
CString DubTime(const cJSON* object, const char* name) {
  // Only the length is tested, not the digits: "0:01:02,500" has 11 characters and becomes the
  // zero time.
  CString time = DubText(object, name);
  return time.GetLength() == 12 ? time : CString(DubStructReader::kZeroTime);
}

int LastThreeDigits(const CString& time) {
  // "00:01:02,250" gives 250; a text too short to hold milliseconds gives 0.
  if (time.GetLength() < 3) return 0;
  return std::atoi(time.Right(3).GetString());
}

}  // namespace

int DubStructReader::SpanSeconds(const CString& begin, const CString& end) {
  if (begin.GetLength() < 8 || end.GetLength() < 8) return 0;
  // The milliseconds are ignored, so 00:00:58,900 to 00:01:02,250 counts as 62 - 58 = 4 seconds.
  // The result is negative when end lies before begin.
  return CTimeUtil::ClockTextToSeconds(end.Left(8)) - CTimeUtil::ClockTextToSeconds(begin.Left(8));
}

int DubStructReader::SpanMilliseconds(const CString& begin, const CString& end) {
  // For the same pair, 4 * 1000 + 250 - 900 = 3350 ms: the last two terms correct the whole-second
  // span.
  return SpanSeconds(begin, end) * 1000 + LastThreeDigits(end) - LastThreeDigits(begin);
}

int DubStructReader::TimeMs(const CString& time) {
  // "00:01:02,250" gives 62 * 1000 + 250 = 62250.
  return CTimeUtil::ClockTextToSeconds(time.Left(8)) * 1000 + LastThreeDigits(time);
}

bool DubStructReader::Read(const cJSON* value, const CString& dubId, DubStruct& out) {
  // A null value, an empty array and a first element that is not an object all fail the test
  // below.
  const cJSON* object = cJSON_IsArray(value) ? cJSON_GetArrayItem(value, 0) : value;
  if (!cJSON_IsObject(object)) return false;
  DubStruct dub;
  dub.id = dubId.IsEmpty() ? DubText(object, "id") : dubId;
  dub.name = DubConverted(object, "name");
  dub.level = DubConverted(object, "level");
  dub.level_order = DubText(object, "level_order");
  dub.level_id = DubInt(object, "level_id");
  dub.cover = DubText(object, "cover");
  dub.video_url = DubText(object, "video_url");
  dub.video_size = DubInt(object, "video_size");
  dub.erasure_video_url = DubText(object, "erasure_video_url");
  dub.erasure_video_size = DubInt(object, "erasure_video_size");
  dub.audio_url = DubText(object, "audio_url");
  dub.audio_size = DubInt(object, "audio_size");
  dub.mp3_audio_url = DubText(object, "mp3_audio_url");
  dub.mp3_audio_size = DubInt(object, "mp3_audio_size");
  dub.erasure_audio_url = DubText(object, "erasure_audio_url");
  dub.erasure_audio_size = DubInt(object, "erasure_audio_size");
  dub.knowledge_points = DubText(object, "knowledge_points");
  dub.status = DubInt(object, "status");
  dub.introduction = DubConverted(object, "introduction");
  dub.duration = DubInt(object, "duration");
  dub.experience = DubInt(object, "experience");

  const cJSON* item = nullptr;
  const cJSON* themes = DubMember(object, "theme");
  // The loop does nothing on null. The array test is needed because cJSON would otherwise walk the
  // members of an object in the same way.
  cJSON_ArrayForEach(item, (cJSON_IsArray(themes) ? themes : nullptr)) {
    dub.themes.push_back(CStringUtil::Utf8ToAnsiString(jsonvalue::ToString(item).GetString()));
  }
  const cJSON* words = DubMember(object, "word");
  cJSON_ArrayForEach(item, (cJSON_IsArray(words) ? words : nullptr)) {
    if (!cJSON_IsObject(item)) continue;
    DubWord word;
    word.id = DubText(item, "id");
    word.content = DubConverted(item, "content");
    word.phonics = DubText(item, "phonics");
    word.translate = DubText(item, "translate");
    word.audio_url = DubText(item, "audio_url");
    word.image_url = DubText(item, "image_url");
    dub.words.push_back(std::move(word));
  }
  const cJSON* subtitles = DubMember(object, "subtitle");
  int k = 0;
  cJSON_ArrayForEach(item, (cJSON_IsArray(subtitles) ? subtitles : nullptr)) {
    ++k;  // the position in the array, counted from 1, whatever the element is
    if (!cJSON_IsObject(item)) continue;
    DubSentence sentence;
    sentence.material_id = DubText(item, "material_id");
    sentence.time_begin = DubTime(item, "time_begin");
    sentence.time_end = DubTime(item, "time_end");
    sentence.content = DubConverted(item, "content");
    sentence.translate = DubConverted(item, "translate");
    sentence.mark_type = DubText(item, "mark_type");
    sentence.engine_area = DubText(item, "engine_area");
    sentence.engine_type = DubText(item, "engine_type");
    sentence.audio_url = DubText(item, "audio_url");
    // The index can differ from the place in dub.sentences: when the second of three elements is
    // skipped, the two sentences kept have the indexes 1 and 3.
    sentence.index = k;
    // These four values use the times already normalised by DubTime, so they must be set after
    // both; if both texts were malformed, all four are 0.
    sentence.duration_s = SpanSeconds(sentence.time_begin, sentence.time_end);
    sentence.duration_ms = SpanMilliseconds(sentence.time_begin, sentence.time_end);
    sentence.begin_ms = TimeMs(sentence.time_begin);
    sentence.end_ms = TimeMs(sentence.time_end);
    dub.sentences.push_back(std::move(sentence));
  }
  out = std::move(dub);
  return true;
}
