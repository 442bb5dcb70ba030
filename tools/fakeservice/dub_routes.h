#pragma once
// Routes of the dubbing practice: a work's structure (the signed route "m/dub/struct") and the
// scoring resources of sentence materials ("g/set/material-res").
#include <map>
#include <string>
#include <vector>

#include "tools/fakeservice/signed_service.h"

namespace fake {

// One timed sentence of a fixture work.
struct DubSentenceFixture {
  std::string materialId;
  std::string timeBegin;  // "hh:mm:ss,mmm"
  std::string timeEnd;
  std::string content = "Hello there.";
  std::string markType = "read_sentence";
  std::string engineArea = "en";
};

// The "struct" object of a work: id, name "Fixture dub <id>", the voice-free video's address,
// one theme, one word and the sentences in order.
std::string DubStructBody(const std::string& dubId, const std::vector<DubSentenceFixture>& sentences,
                          const std::string& erasureVideoUrl = "http://video.test/erasure/abc.mp4");

// "m/dub/struct": {"struct": works[dub_id]} with code 0; an unknown dub id gets code 10404.
void AddDubStructRoute(SignedService& service, std::map<std::string, std::string> works);

// "g/set/material-res": for every "material_id" of the request's batch one row with
// res_id "res-<material id>" and mark_type "read_sentence".
void AddMaterialResRoute(SignedService& service);

}  // namespace fake
