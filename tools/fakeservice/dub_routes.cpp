/*
 * Builds the JSON replies of two dubbing routes with cJSON and hangs them on a SignedService as
 * handlers. DubStructBody makes the text for one work, which a caller stores under its dub id in
 * the map given to AddDubStructRoute. That handler looks the id up and splices the stored text
 * into its reply. The material route needs no stored data, since it derives its rows from the
 * request alone.
 */
#include "tools/fakeservice/dub_routes.h"

#include <cjson/cJSON.h>

#include "tools/fakeservice/codec.h"

namespace fake {

namespace {

}  // namespace

std::string DubStructBody(const std::string& dubId, const std::vector<DubSentenceFixture>& sentences,
                          const std::string& erasureVideoUrl) {
  cJSON* work = cJSON_CreateObject();
  cJSON_AddStringToObject(work, "id", dubId.c_str());
  cJSON_AddStringToObject(work, "name", ("Fixture dub " + dubId).c_str());
  cJSON_AddStringToObject(work, "cover", "http://img.test/cover.png");
  cJSON_AddStringToObject(work, "video_url", "http://video.test/full.mp4");
  cJSON_AddStringToObject(work, "erasure_video_url", erasureVideoUrl.c_str());
  cJSON_AddNumberToObject(work, "duration", 10);
  cJSON* themes = cJSON_AddArrayToObject(work, "theme");
  cJSON_AddItemToArray(themes, cJSON_CreateString("daily life"));
  cJSON* words = cJSON_AddArrayToObject(work, "word");
  cJSON* word = cJSON_CreateObject();
  cJSON_AddStringToObject(word, "id", "w1");
  cJSON_AddStringToObject(word, "content", "hello");
  cJSON_AddItemToArray(words, word);
  cJSON* subtitles = cJSON_AddArrayToObject(work, "subtitle");
  for (const DubSentenceFixture& s : sentences) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "material_id", s.materialId.c_str());
    cJSON_AddStringToObject(item, "time_begin", s.timeBegin.c_str());
    cJSON_AddStringToObject(item, "time_end", s.timeEnd.c_str());
    cJSON_AddStringToObject(item, "content", s.content.c_str());
    cJSON_AddStringToObject(item, "mark_type", s.markType.c_str());
    cJSON_AddStringToObject(item, "engine_area", s.engineArea.c_str());
    cJSON_AddItemToArray(subtitles, item);
  }
  return PrintAndDelete(work);
}

// The handler holds its own copy of the map, so a work the caller adds to its map afterwards is
// not served.
void AddDubStructRoute(SignedService& service, std::map<std::string, std::string> works) {
  service.AddRoute("m/dub/struct", [works](const ServiceCall& call) {
    auto found = works.find(call.Param("dub_id"));
    if (found == works.end()) return ServiceReply::Error(10404, "no such dub");
    // The stored text goes in unparsed, so it must be whole JSON: a work stored as {"id":"7"} is
    // answered as {"struct":{"id":"7"}}.
    return ServiceReply::Ok("{\"struct\":" + found->second + "}");
  });
}

void AddMaterialResRoute(SignedService& service) {
  service.AddRoute("g/set/material-res", [](const ServiceCall& call) {
    cJSON* batch = cJSON_Parse(call.Param("batch").c_str());
    cJSON* rows = cJSON_CreateArray();
    const cJSON* item = nullptr;
    // The batch parameter is itself JSON text. If it does not parse or is no array, the loop runs
    // over null, makes no rows, and the reply is {"batch":[]} with code 0.
    cJSON_ArrayForEach(item, (cJSON_IsArray(batch) ? batch : nullptr)) {
      const cJSON* id = cJSON_GetObjectItem(item, "material_id");
      if (!cJSON_IsString(id)) continue;
      cJSON* row = cJSON_CreateObject();
      cJSON_AddStringToObject(row, "material_id", id->valuestring);
      cJSON_AddStringToObject(row, "res_id", (std::string("res-") + id->valuestring).c_str());
      cJSON_AddStringToObject(row, "mark_type", "read_sentence");
      cJSON_AddItemToArray(rows, row);
    }
    // The rows hold copies of the id strings, so the parsed batch can go before they are printed.
    cJSON_Delete(batch);
    cJSON* body = cJSON_CreateObject();
    cJSON_AddItemToObject(body, "batch", rows);
    return ServiceReply::Ok(PrintAndDelete(body));
  });
}

}  // namespace fake
