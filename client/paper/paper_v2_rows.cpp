// The rows a version-2 paper is imported as: Paper, Section, Item, ItemCtrl, Word and the
// choice answers. The builders also fill the reader's step and item indexes.
#include <cstdlib>

#include "client/core/log.h"
#include "client/core/module_names.h"
#include "client/core/string_util.h"
#include "client/db/parse_paper.h"
#include "client/paper/paper_v2_reader.h"

using namespace PaperV2;

namespace {

double Num(const CString& text) { return std::atof(text.GetString()); }

}  // namespace

CString CPaperV2Reader::ResolvePlaceholder(const CString& text, const Content* content) {
  // Example: with code id c1 and real id r7, "{{c1}}_2" becomes "r7_2". Text without braces
  // returns unchanged, before a missing content is logged.
  int open = text.Find("{{");
  if (open < 0) return text;
  int close = text.Find("}}", open + 2);
  if (close < open + 3) return text;  // nothing between the braces
  CString part = text.Mid(open, close + 2 - open);
  CString replacement;
  if (content == nullptr) {
    VEK_LOG(LOG_ERROR, "Fail to find readid, pcontent is null");
  } else if (part.Find(content->codeId) >= 0) {
    replacement = content->realId;
  }
  // The braces go even when nothing was resolved: for a null content or another code id,
  // "{{c9}}_2" becomes "_2".
  return text.Left(open) + replacement + text.Mid(close + 2);
}

bool CPaperV2Reader::BuildPaperRow(int paperId, const ResourceDetailRow& row, PaperRow& out) const {
  if (!paper_) return false;
  out.PaperID = paperId;
  out.Paper_mc = paper_->setName;
  out.Publish_no = paper_->setId;
  out.Lev1_mc = ModuleNames::GetModuleNameByType(row.Type);
  out.Lev2_mc = CStringUtil::AnsiToUtf8Path(row.Column);
  out.Score_max = 0;
  // The set scores are those left by ReadPackage, so with a question list the maximum covers the
  // kept questions alone.
  for (auto& tpl : paper_->templates) out.Score_max += Num(tpl->res->setScore);
  out.Section_count = 0;
  out.Item_count = 0;
  out.Paper_order = 0;
  out.Category.Empty();
  return true;
}

bool CPaperV2Reader::BuildSectionRows(int paperId, int firstSecId, std::vector<SectionRow>& out) const {
  if (!paper_) return false;
  int secId = firstSecId;
  for (auto& tpl : paper_->templates) {
    for (auto& type : tpl->res->examTypes) {
      SectionRow s;
      // One id for each exam type, counted through all templates. BuildItemRows walks the same
      // loops and counts alike, so both must get the same firstSecId for items to point at their
      // sections.
      s.SecID = secId++;
      s.PaperID = paperId;
      s.Sec_order = std::atoi(type->order.GetString());
      s.Score_max = Num(type->score);
      s.Sec_mc = type->name;
      out.push_back(s);
    }
  }
  return true;
}

bool CPaperV2Reader::BuildItemRows(int paperId, int firstSecId, int firstItemId, std::vector<ItemRow>& out) {
  if (!paper_) return false;
  int secId = firstSecId;
  int itemId = firstItemId;
  int order = 0;
  for (auto& tpl : paper_->templates) {
    for (auto& type : tpl->res->examTypes) {
      for (auto& exam : type->exams) {
        Content* content = ContentOfExam(*tpl, *exam);
        if (content == nullptr) return false;  // the items built so far stay
        std::shared_ptr<Content> shared;
        // Finds the shared pointer behind the raw one, so that items_ shares ownership of the
        // content.
        for (auto& c : tpl->contents) {
          if (c.get() == content) shared = c;
        }
        // Takes the row by value and stamps what main and sub items have in common. Item_order
        // starts at 1 and runs through the whole paper; items_ files the content under it, for
        // ItemAt and BuildChooseScoreRows.
        auto add = [&](ItemRow item) {
          item.ItemID = itemId++;
          item.PaperID = paperId;
          item.SecID = secId;
          item.Item_order = ++order;
          item.Publish_no = content->realId;
          item.Min_Unit = content->minUnit;
          items_[item.Item_order] = shared;
          out.push_back(item);
        };
        bool hasMain = false;
        // Both sides still hold the unresolved placeholder: exam "{{c1}}" has a main item when a
        // step is named "{{c1}}_0".
        for (auto& step : tpl->ctrl->steps) hasMain = hasMain || step->subid == exam->id + "_0";
        if (hasMain) {
          ItemRow main;
          main.Item_mc = "mainitem";
          main.Publish_xh = "0";
          main.PublishID = content->realId + "_0";
          main.Category = exam->questions.empty() ? CString() : exam->questions.front()->evaluationType;
          // The sub items carry the points, so the main item adds none. Its Publish_xh "0" is what
          // BuildWordRows skips it by.
          main.Score_max = 0;
          add(main);
        }
        // After a question list has dropped all questions of an exam, no sub item follows, but a
        // main item can still stand.
        for (auto& q : exam->questions) {
          ItemRow sub;
          sub.Item_mc = "subitem";
          sub.Publish_xh = q->order;
          sub.PublishID = content->realId + "_" + q->order;
          sub.Category = q->evaluationType;
          sub.Score_max = Num(q->score);
          add(sub);
        }
      }
      // Counted for a type without exams too, since BuildSectionRows gives that one a section as
      // well.
      ++secId;
    }
  }
  return true;
}

bool CPaperV2Reader::BuildItemCtrlRows(int paperId, std::vector<ItemCtrlRow>& out) {
  if (!paper_) return false;
  int serial = 0;
  for (auto& tpl : paper_->templates) {
    for (auto& step : tpl->ctrl->steps) {
      Content* content = ContentOf(*step);
      ItemCtrlRow row;
      // Serials start at 1 and run through all templates. A template without ctrl.json has no
      // steps and uses up none.
      row.Serial = ++serial;
      row.PaperID = paperId;
      // Turns "{{c1}}_2" into "r7_2", the form PublishID has in the item rows, so steps and items
      // can be matched.
      row.PublishID = ResolvePlaceholder(step->subid, content);
      row.Filename = ResolvePlaceholder(step->filename, content);
      row.Playtype = step->filetype;
      row.Fileparams = step->fileparams;
      row.Playparams = step->playparams;
      row.Playhint = step->playhint;
      row.Synchro = step->synchro;
      row.extendedfield1 = step->extension1;
      row.extendedfield2 = step->extension2;
      // The column is a number; an empty play time becomes 0.
      row.Playtime = std::atoi(step->playtime.GetString());
      // StepAt answers from this index, so the lookups by serial need this builder to have run on
      // this reader.
      steps_[row.Serial] = step;
      out.push_back(row);
    }
  }
  return true;
}

bool CPaperV2Reader::BuildWordRows(const std::vector<ItemRow>& items, std::vector<WordRow>& out) const {
  if (!paper_) return false;
  for (auto& tpl : paper_->templates) {
    for (auto& c : tpl->contents) {
      for (const ItemRow& item : items) {
        // Publish_no holds the real id of the content, so each sub item of the content gets a word
        // row, and the main item none.
        if (item.Publish_no != c->realId || item.Publish_xh == "0") continue;
        WordRow w;
        w.ItemID = item.ItemID;
        w.PaperID = item.PaperID;
        w.SecID = item.SecID;
        w.Score_max = item.Score_max;
        w.Publishid = item.PublishID;
        const InfoJson::Item* value = c->info->Find("value");
        // The code "value" of info.json goes first; when it is missing or empty, the value of
        // Content.json is used.
        w.Content = value != nullptr && !value->value.IsEmpty() ? value->value : c->content->value;
        out.push_back(w);
      }
    }
  }
  return true;
}

bool CPaperV2Reader::BuildChooseScoreRows(const std::vector<ItemRow>& items, std::vector<ChooseScoreRow>& out) const {
  if (!paper_) return false;
  for (const ItemRow& item : items) {
    if (item.Item_mc == "mainitem" || !CParsePaper::IsChoiceCategory(item.Category)) continue;
    // Relies on items_, so BuildItemRows must have run on this reader with the same item orders.
    // Items it does not know are left out without an error.
    auto it = items_.find(item.Item_order);
    if (it == items_.end() || !it->second || it->second->owner == nullptr) continue;
    const Content& content = *it->second;
    const InfoJson::Item* answer = content.info->Find("answer");
    const ResJson::Exam* exam = nullptr;
    for (auto& type : content.owner->res->examTypes) {
      for (auto& e : type->exams) {
        // The exam id resolves to the real id for its own content alone: "{{c1}}" gives "r7",
        // while the placeholder of another content is cut out and does not match. The first match
        // is kept.
        if (exam == nullptr && ResolvePlaceholder(e->id, &content) == item.Publish_no) exam = e.get();
      }
    }
    if (answer == nullptr || exam == nullptr) continue;
    // The count is in units, after any filtering, and FilterAnswers has cut the answers by the
    // same list.
    double count = Num(exam->count);
    for (const auto& a : answer->arrayItems) {
      ChooseScoreRow row;
      row.PaperID = item.PaperID;
      row.SecID = item.SecID;
      row.ItemID = item.ItemID;
      row.EntityID = a.stid;
      row.Order = a.xth;
      row.Answer = a.answer;
      // The exam score is shared evenly: 6 points over a count of 3 give 2 each. A count of 0
      // gives 0 instead of a division by zero.
      row.MaxScore = count != 0 ? Num(exam->score) / count : 0;
      row.Score = 0;
      row.IsUpdated = 0;
      out.push_back(row);
    }
  }
  return true;
}
