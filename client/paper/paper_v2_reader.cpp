// Reading a version-2 paper: package files, repeated questions and steps, the question list.
#include "client/paper/paper_v2_reader.h"

#include <cstdlib>

#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/paper/paper_v2_util.h"

using namespace PaperV2;

namespace {

constexpr char kRepeat[] = "collector.repeat";

// Text that holds no number, the empty text included, counts as 0, because atof reports no error.
double Num(const CString& text) { return std::atof(text.GetString()); }

// Scores are kept as text with six decimals, so 3.34 becomes "3.340000". Num reads that text back
// wherever a sum is formed.
CString Fixed(double value) {
  CString s;
  s.Format("%f", value);
  return s;
}

CString Int(int value) {
  CString s;
  s.Format("%d", value);
  return s;
}

// The text after the last "_"; empty when there is none.
CString AfterLastUnderscore(const CString& text) {
  // "{{c1}}_3" gives "3". The repeated steps carry their repetition number in this place.
  int pos = text.ReverseFind('_');
  return pos < 0 ? CString() : text.Mid(pos + 1);
}

void ReplaceIn(CString& text, const CString& id, const CString& value) {
  // An empty id names nothing to search for, so the text stays as it is.
  if (!id.IsEmpty()) text.Replace(id.GetString(), value.GetString());
}

}  // namespace

CString CPaperV2Reader::Decimal(int n) { return Int(n); }

// Replaces any earlier list, and duplicates collapse in the set. Call it before ReadPackage, which
// applies the list while it reads; an empty list means that nothing is filtered.
void CPaperV2Reader::SetQuestionList(const std::vector<CString>& list) {
  questions_ = std::set<CString>(list.begin(), list.end());
}

bool CPaperV2Reader::ReadPackage(const std::shared_ptr<PaperStruct>& paper) {
  try {
    if (!paper) return false;
    for (auto& tpl : paper->templates) {
      CPaperV2Util::ReadResJson(tpl->folder + "\\res.json", *tpl->res);
      tpl->res->owner = tpl.get();
      // The presence of ctrl.json decides which files are read. With it, the template brings
      // info.json and its steps, and each content brings info_extra.json. Without it, the step
      // list stays empty and each content brings data.json instead.
      tpl->hasCtrl = LocalFiles::FileExists(tpl->folder + "\\ctrl.json");
      if (tpl->hasCtrl) {
        CPaperV2Util::ReadInfoJson(tpl->folder + "\\info.json", *tpl->info);
        CPaperV2Util::ReadCtrlJson(tpl->folder + "\\ctrl.json", *tpl->ctrl);
      }
      tpl->ctrl->owner = tpl.get();
      tpl->info->materialFolder = tpl->folder + "\\material\\";
      // A step knows just the Value it belongs to. TemplateOf goes from that address to the
      // template through this map, so the ctrl object must not be replaced after this point.
      ctrlOwners_[tpl->ctrl.get()] = tpl.get();
      resOwners_[tpl->res.get()] = tpl.get();
      for (auto& c : tpl->contents) {
        c->owner = tpl.get();
        CPaperV2Util::ReadInfoJson(c->folder + "\\info.json", *c->info);
        CPaperV2Util::ReadContentJson(c->folder + "\\Content.json", *c->content);
        if (tpl->hasCtrl) {
          CPaperV2Util::ReadInfoExtraJson(c->folder + "\\info_extra.json", *c->infoExtra);
        } else {
          CPaperV2Util::ReadDataJson(c->folder + "\\data.json", *c->data);
        }
        c->info->materialFolder = c->folder + "\\material\\";
      }
    }
    // Set once every template has been read, so a format error in a package file leaves the
    // previous paper_ in place.
    paper_ = paper;
    // One repeated exam type anywhere in the paper is enough to run both expansions; they check
    // the type again themselves.
    bool repeated = false;
    for (auto& tpl : paper_->templates) {
      for (auto& type : tpl->res->examTypes) repeated = repeated || type->collect == kRepeat;
    }
    if (repeated) {
      ExpandRepeatedQuestions();
      ExpandRepeatedSteps();
    }
    // Filtering comes after the expansion because the list numbers the units of the repeated
    // questions too. Filtered first, an exam with one question would offer unit 1 alone, and an
    // entry such as r7_2 would find nothing.
    if (!questions_.empty()) {
      FilterQuestions();
      FilterSteps();
      FilterAnswers();
    }
    return true;
  } catch (const FormatError& e) {
    VEK_LOG(LOG_WARNING, "[paperv2 read failed] %s", e.text.c_str());
    return false;
  } catch (...) {
    return false;
  }
}

// ---- lookups -------------------------------------------------------------------------------------

Template* CPaperV2Reader::TemplateOf(const Step& step) const {
  // Copied steps keep the owner pointer of their source, so the repetitions resolve to the same
  // template. An owner that is not registered gives null.
  auto it = ctrlOwners_.find(step.owner);
  return it == ctrlOwners_.end() ? nullptr : it->second;
}

Content* CPaperV2Reader::ContentOf(const Step& step) const {
  Template* tpl = TemplateOf(step);
  if (tpl == nullptr) return nullptr;
  for (auto& c : tpl->contents) {
    // The braces are part of the search, so "{{c1}}" does not match a step of "{{c12}}". The first
    // content in template order wins.
    if (step.subid.Find(c->Placeholder()) >= 0) return c.get();
  }
  return nullptr;
}

ResJson::Exam* CPaperV2Reader::ExamOf(const Step& step) const {
  Template* tpl = TemplateOf(step);
  if (tpl == nullptr) return nullptr;
  for (auto& type : tpl->res->examTypes) {
    for (auto& exam : type->exams) {
      // The exam id is looked for inside the subid: exam "{{c1}}" owns the steps "{{c1}}_0" and
      // "{{c1}}_2". Empty ids are passed over, since they identify no exam.
      if (!exam->id.IsEmpty() && step.subid.Find(exam->id) >= 0) return exam.get();
    }
  }
  return nullptr;
}

Content* CPaperV2Reader::ContentOfExam(const Template& tpl, const ResJson::Exam& exam) {
  for (auto& c : tpl.contents) {
    if (exam.id.Find(c->Placeholder()) >= 0) return c.get();
  }
  return nullptr;
}

// The source of the parameter selects the info.json to search: "templet" the template's, "content"
// that of the content the step names. Another source, or a step without that owner, gives null.
const InfoJson::Item* CPaperV2Reader::CodeOf(const Step& step, const CtrlJson::JsParam& param) const {
  if (param.source == "templet") {
    Template* tpl = TemplateOf(step);
    return tpl != nullptr ? tpl->info->Find(param.codeId) : nullptr;
  }
  if (param.source == "content") {
    Content* c = ContentOf(step);
    return c != nullptr ? c->info->Find(param.codeId) : nullptr;
  }
  return nullptr;
}

std::shared_ptr<CPaperV2Reader::Step> CPaperV2Reader::StepAt(const CString& serial) const {
  // BuildItemCtrlRows fills steps_ with serials from 1, so nothing is found before it has run.
  // Text without a number becomes 0, which is no serial either.
  auto it = steps_.find(std::atoi(serial.GetString()));
  return it == steps_.end() ? nullptr : it->second;
}

std::shared_ptr<Content> CPaperV2Reader::ItemAt(int itemOrder) const {
  // BuildItemRows fills items_. Several orders can lead to the same content, because the main item
  // and the sub items of an exam share it.
  auto it = items_.find(itemOrder);
  return it == items_.end() ? nullptr : it->second;
}

CString CPaperV2Reader::QuestionNumbers(const Content& content) const {
  CString numbers;
  // Entries come in the text order of the set, not by number: r7_10 and r7_2 give "10,2" for the
  // content r7.
  for (const CString& entry : questions_) {
    if (content.realId.IsEmpty() || entry.Find(content.realId) < 0) continue;
    int pos = entry.Find('_');
    if (!numbers.IsEmpty()) numbers += ",";
    numbers += pos < 0 ? CString() : entry.Mid(pos + 1);
  }
  return numbers;
}

// ---- repeated questions and steps ----------------------------------------------------------------

void CPaperV2Reader::ExpandRepeatedQuestions() {
  for (auto& tpl : paper_->templates) {
    for (auto& type : tpl->res->examTypes) {
      if (type->collect != kRepeat) continue;
      for (auto& exam : type->exams) {
        Content* c = ContentOfExam(*tpl, *exam);
        if (c == nullptr || exam->questions.empty()) continue;
        // The number of info_extra groups is the number of repetitions. No groups means nothing to
        // repeat, and the check also keeps n from being a zero divisor below.
        int n = static_cast<int>(c->infoExtra->groups.size());
        if (n < 1) continue;
        auto lastQuestion = exam->questions.back();
        double s = Num(lastQuestion->score);
        for (int k = 2; k <= n; ++k) {
          // A copy of its own is needed, because order and score are changed for each repetition.
          auto copy = std::make_shared<ResJson::Question>(*lastQuestion);
          copy->order = Int(k);
          exam->questions.push_back(copy);
        }
        exam->count = Int(n);
        CString rounded;
        rounded.Format("%0.2f", s / n);
        double p = Num(rounded);
        for (auto& q : exam->questions) q->score = Fixed(p);
        // The last question takes the rounding remainder, so that the sum stays s. One question of
        // score 10 with three groups gives 3.33, 3.33 and 10 - 2 * 3.33 = 3.34.
        exam->questions.back()->score = Fixed(s - (n - 1) * p);
      }
    }
  }
}

void CPaperV2Reader::ExpandRepeatedSteps() {
  for (auto& tpl : paper_->templates) {
    auto& steps = tpl->ctrl->steps;
    for (auto& type : tpl->res->examTypes) {
      if (type->collect != kRepeat) continue;
      for (auto& exam : type->exams) {
        Content* c = ContentOfExam(*tpl, *exam);
        if (c == nullptr) continue;
        int n = static_cast<int>(c->infoExtra->groups.size());
        int count = 0;
        int last = 0;
        int lastOrder = 0;
        bool seen = false;
        // Finds the range [count, last) of the steps to repeat. Steps before the content raise
        // both counters; inside its run a subid ending in 0 also raises both, one ending in 1
        // raises just last. Two earlier steps, then "{{c1}}_0", "{{c1}}_1" and "{{c1}}_1", give
        // count 3 and last 5.
        for (auto& step : steps) {
          if (ContentOf(*step) == c) {
            seen = true;
            char digit = step->subid.IsEmpty() ? '\0' : step->subid.GetAt(step->subid.GetLength() - 1);
            if (digit <= '0') ++count;
            if (digit < '2') ++last;
            lastOrder = std::atoi(step->order.GetString());
          } else if (!seen) {
            ++count;
            ++last;
          } else {
            // Only the first unbroken run of steps of this content is looked at.
            break;
          }
        }
        // Equal counters mean that there is no step ending in 1, or that the content has no steps
        // at all.
        if (last <= count) continue;
        // The source steps are held apart, because each insert below shifts the elements of steps
        // and may move its storage.
        std::vector<std::shared_ptr<Step>> block(steps.begin() + count, steps.begin() + last);
        int order = lastOrder;
        for (int k = 2; k <= n; ++k) {
          for (int i = count; i < last; ++i) {
            auto copy = std::make_shared<Step>(*block[i - count]);
            copy->order = Int(++order);
            copy->subid = c->Placeholder() + "_" + Int(k);
            std::size_t pos = static_cast<std::size_t>((last - count) * (k - 1) + i + 1);
            if (pos > steps.size()) pos = steps.size();
            steps.insert(steps.begin() + static_cast<long>(pos), copy);
          }
        }
      }
    }
    // Each repetition takes its texts from its info_extra group.
    for (auto& step : steps) {
      Content* c = ContentOf(*step);
      if (c == nullptr) continue;
      // "_1" takes group 0 and "_2" group 1. A subid ending in "_0" or without an underscore gives
      // -1 and is passed over.
      int group = std::atoi(AfterLastUnderscore(step->subid).GetString()) - 1;
      if (group < 0 || group >= static_cast<int>(c->infoExtra->groups.size())) continue;
      const auto& entries = c->infoExtra->groups[group];
      // The entries are used by position: 0 for the file name and the highlight, 1 for the hint, 2
      // for the recording time. A shorter group cannot serve all three.
      if (entries.size() <= 2) continue;
      ReplaceIn(step->filename, entries[0].id, entries[0].value);
      ReplaceIn(step->playhint, entries[1].id, entries[1].value);
      if (step->filetype == "action.record") step->playtime = entries[2].value;
      for (auto& param : step->jsParams) {
        if (param.classname == "content_highlight") ReplaceIn(param.codeId, entries[0].id, entries[0].value);
      }
    }
  }
}

// ---- the question list -------------------------------------------------------------------------

void CPaperV2Reader::FilterQuestions() {
  for (auto& tpl : paper_->templates) {
    double setScore = 0;
    for (auto& type : tpl->res->examTypes) {
      int typeCount = 0;
      double typeScore = 0;
      for (auto& exam : type->exams) {
        Content* c = ContentOfExam(*tpl, *exam);
        if (c != nullptr) {
          // The unit number runs through all questions of the exam, dropped ones included. With
          // counts 2 and 3 the questions cover units 1 to 2 and 3 to 5, so a list of r7_2 and r7_3
          // keeps one unit of each.
          int unit = 0;
          std::vector<std::shared_ptr<ResJson::Question>> kept;
          for (auto& q : exam->questions) {
            int units = std::atoi(q->count.GetString());
            double score = Num(q->score);
            int keep = 0;
            for (int u = 0; u < units; ++u) {
              if (questions_.count(c->realId + "_" + Int(++unit)) > 0) ++keep;
            }
            // Also catches a question with count 0, which would otherwise divide by zero in the
            // next step.
            if (keep == 0) continue;
            // The score shrinks with the units kept: 1 of 2 units of a 4 point question leaves 2.
            // The order is not renumbered.
            q->score = Fixed(keep * (score / units));
            q->count = Int(keep);
            kept.push_back(q);
          }
          exam->questions = kept;
          int examCount = 0;
          double examScore = 0;
          for (auto& q : exam->questions) {
            examCount += std::atoi(q->count.GetString());
            examScore += Num(q->score);
          }
          exam->count = Int(examCount);
          exam->score = Fixed(examScore);
        }
        // An exam without content is not filtered, yet its count and score still go into the
        // totals of the type.
        typeCount += std::atoi(exam->count.GetString());
        typeScore += Num(exam->score);
      }
      type->count = Int(typeCount);
      type->score = Fixed(typeScore);
      setScore += typeScore;
    }
    tpl->res->setScore = Fixed(setScore);
  }
}

void CPaperV2Reader::FilterSteps() {
  for (auto& tpl : paper_->templates) {
    std::vector<std::shared_ptr<Step>> kept;
    for (auto& step : tpl->ctrl->steps) {
      Content* c = ContentOf(*step);
      // A step that names no content has nothing to be filtered by: it stays.
      if (step->extension1 == "0" || c == nullptr || questions_.count(c->realId + "_" + step->extension1) > 0) {
        kept.push_back(step);
      }
    }
    tpl->ctrl->steps = kept;
  }
}

void CPaperV2Reader::FilterAnswers() {
  auto filter = [&](InfoJson::Value& info) {
    for (auto& code : info.codes) {
      std::vector<InfoJson::JsonArrayItem> kept;
      for (auto& a : code->arrayItems) {
        // stid and xth together must form a list entry. A code whose answers all go stays in place
        // with an empty array.
        if (questions_.count(a.stid + "_" + a.xth) > 0) kept.push_back(a);
      }
      code->arrayItems = kept;
    }
  };
  for (auto& tpl : paper_->templates) {
    filter(*tpl->info);
    for (auto& c : tpl->contents) filter(*c->info);
  }
}
