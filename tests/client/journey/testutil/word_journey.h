#pragma once
// Test-only: what the word journeys share (tests/client/journey): the school's online file scoring on
// the shipped engine behind the client's spoken words, the demo microphone saying a word of the
// unit (or nothing), and the practice window's questions as the kit reports them: its choices
// and their right one, its spoken page and one take of a spoken word to its score card.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "tests/client/journey/testutil/student_journey.h"
#include "tools/fakeservice/testutil/engine_scorer.h"
#include "tools/fakeservice/word_routes.h"

namespace journey {

constexpr const char* kWordPrac = "CWordPracFrame";

class WordStudentJourney : public StudentJourney {
 protected:
  // The demo microphone hears one file, which the journey fills before each recording with the
  // reading of the word it means the student to say.
  std::string Microphone() const override { return Path("word-mic.list"); }

  void SetUp() override {
    StudentJourney::SetUp();
    if (HasFatalFailure()) return;
    testutil::WriteText(Microphone(), Path("said.wav") + "\n");
    ASSERT_TRUE(Say(fake::WordRoutes::UnitWords(1).front()));
    // The school's online file scoring scores on the shipped engine, and the client takes that
    // route for a spoken word: the stream engine switch on (the stream client refuses a word
    // without a paper, then the finished recording is scored online).
    scorer_ = std::make_unique<fake_engine::EngineScorer>();
    ASSERT_TRUE(scorer_->Ready()) << scorer_->Logs().substr(0, 4000);
    school_->Store().AnswerUploadIds();
    school_->OnlineScoring().UseScorer(school_->Store(), school_->Words(), scorer_->AsScorer());
    auto config = school_->Data().routes.find("system/config");
    ASSERT_NE(config, school_->Data().routes.end());
    cJSON* body = cJSON_Parse(config->second.c_str());
    ASSERT_NE(body, nullptr);
    cJSON_AddStringToObject(body, "pc_use_vek_score_stream", "1");
    char* printed = cJSON_PrintUnformatted(body);
    const std::string text = printed;
    cJSON_free(printed);
    cJSON_Delete(body);
    // The school's configuration package names its scoring poll (config.ini [Web]).
    school_->Service().AddRoute("system/config", [text](const fake::ServiceCall&) { return fake::ServiceReply::Ok(text); });
  }

  // The demo microphone's next recording: the student's reading of the word (the demo school's
  // espeak-ng reading over a faint noise floor), or, for "", two seconds of nothing said.
  bool Say(const std::string& word) const {
    if (word.empty()) {
      const std::uint32_t bytes = 2 * 16000 * 2;
      std::string wav = "RIFF....WAVEfmt ";
      auto put = [&wav](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
      };
      put(16, 4), put(1, 2), put(1, 2), put(16000, 4), put(32000, 4), put(2, 2), put(16, 2);
      wav += "data";
      put(bytes, 4);
      wav += std::string(bytes, '\0');
      for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<char>(((wav.size() - 8) >> (8 * i)) & 0xff);
      testutil::WriteText(Path("said.wav"), wav);
      return true;
    }
    std::error_code ec;
    fs::copy_file(std::string(VEK_DEMO_DIR) + "/audio/wr_" + word + ".wav", Path("said.wav"),
                  fs::copy_options::overwrite_existing, ec);
    return !ec;
  }

  // The shown choices of a choice question.
  static std::vector<const Control*> Choices(const Report& r) {
    std::vector<const Control*> out;
    for (int n = 1; n <= 4; ++n) {
      const Control* c = r.Find("WordChoice_" + std::to_string(n), kWordPrac);
      if (c != nullptr && !c->Empty() && !c->text.empty()) out.push_back(c);
    }
    return out;
  }
  static bool Shown(const Report& r, const char* name, const char* frame = kWordPrac) {
    const Control* c = r.Find(name, frame);
    return c != nullptr && !c->Empty();
  }
  // The spoken stage's page: its record button.
  static bool Speaking(const Report& r) { return Shown(r, "BtnRecord") && Choices(r).empty(); }
  // What tells one question from the next: its progress, word, meaning and choices.
  static std::string Question(const Report& r) {
    std::string out;
    for (const char* name : {"WordIdx_1", "WordIdx_2", "WordIdx_3", "Word", "Trans"}) {
      if (const Control* c = r.Find(name, kWordPrac)) out += c->text + "|";
    }
    for (const Control* c : Choices(r)) out += c->text + "|";
    return out;
  }
  // The unit's word of a choice text: the word itself or its meaning (the service's word set's);
  // -1 for neither.
  static int WordOf(const std::string& text, const std::vector<std::string>& words) {
    for (size_t k = 0; k < words.size(); ++k) {
      if (text == words[k] || text == fake::WordRoutes::MeaningOf(words[k])) return static_cast<int>(k);
    }
    return -1;
  }
  // The right choice of a choice question: its four options are its word's own and the next three
  // words of the unit (words or meanings), so the right one is the option the other three follow.
  static const Control* RightChoice(const Report& r, const std::vector<std::string>& words) {
    const std::vector<const Control*> choices = Choices(r);
    const int n = static_cast<int>(words.size());
    for (const Control* c : choices) {
      const int k = WordOf(c->text, words);
      bool follow = k >= 0;
      for (const Control* o : choices) {
        const int j = WordOf(o->text, words);
        follow = follow && j >= 0 && (j - k + n) % n <= 3;
      }
      if (follow) return c;
    }
    return nullptr;
  }

  // One take of a spoken word in a window of that class: the word said, recorded and stopped
  // after the reading (its focus on the recording picture), and scored by the school; true once
  // scored() holds (the window shows what it scored), with the scored job in *job.
  bool Record(const std::string& said, const char* frame, const std::function<bool(const Report&)>& scored,
              fake::OnlineScoreService::ScoredJob* job, Report* last) {
    EXPECT_TRUE(Say(said));
    const size_t before = school_->OnlineScoring().ScoredJobs().size();
    if (!Click("BtnRecord", frame)) return false;
    Report r;
    if (!WaitFor([frame](const Report& rep) { return Shown(rep, "GifRecord", frame); }, 10000, &r)) return false;
    // The reading with its pads lasts 1.5 s; the recording stops about then, since the read_word
    // total drops a word with much digital silence after it (the microphone's once its file ends).
    Desktop::Pause(1400);
    if (const Control* gif = r.Find("GifRecord", frame)) desktop_->Click(gif->Centre());
    const bool done = WaitFor(
        [&](const Report& rep) { return school_->OnlineScoring().ScoredJobs().size() > before && scored(rep); }, 90000,
        last);
    if (!done) return false;
    *job = school_->OnlineScoring().ScoredJobs().back();
    // What the engine heard and its result, beside the screenshots.
    const std::string stem = (shots_ / (Prefix() + "take-" + std::to_string(++takes_) + "-" + job->job.word)).string();
    testutil::WriteText(stem + ".wav", fake_engine::EngineScorer::ToWave(job->job.audio));
    testutil::WriteText(stem + ".xml", job->score.xml);
    return true;
  }

  // One take of the practice window's spoken question: the score card's text ("" when no card
  // came).
  std::string Take(const std::string& said) {
    fake::OnlineScoreService::ScoredJob job;
    Report r;
    const bool carded = Record(
        said, kWordPrac,
        [](const Report& rep) {
          return Shown(rep, "LyScore") && Shown(rep, "LblSpeakScore") && !Shown(rep, "GifLoadingScore") &&
                 !Shown(rep, "GifRecord");
        },
        &job, &r);
    if (!carded) {
      ADD_FAILURE() << "no score card for \"" << said << "\":\n" << r.Texts();
      return "";
    }
    return r.Find("LblSpeakScore", kWordPrac)->text;
  }

  std::unique_ptr<fake_engine::EngineScorer> scorer_;
  int takes_ = 0;
};

}  // namespace journey
