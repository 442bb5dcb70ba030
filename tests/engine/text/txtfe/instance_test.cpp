/*
 * Drives the instance functions on an in-memory resource, with a scripted object in place of the
 * text processor so that the outcome of each run is known beforehand. front_world puts
 * make_scripted into the global fe_makers, creates the instance in its own work area and undoes
 * both at the end. Calls such as fe_get_unit then reach scripted_run, which finds its script
 * through a global pointer and reads the text through the instance's code page selector. The tests
 * check return codes, the unit record and fields of the instance. Because fe_makers and the script
 * pointer are global, only one front_world may be alive at a time.
 */
#include "engine/text/txtfe/instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/names.h"
#include "tests/engine/text/txtfe/testutil/front_resource.h"
#include "tests/engine/text/txtfe/testutil/resource_file.h"

namespace instance_test {

using namespace txtfe;
using txtfe_testutil::section;

// The defaults give a resource that fe_create accepts, and each argument spoils one thing. The
// kind is the byte at offset 8 of the ten-byte front-end section; a 'c' there and a missing
// section both end in fe_err_resource.
std::vector<std::uint8_t> front_resource(char kind = 'e', const char* tag = "IsResV6", bool front = true) {
  std::vector<section> sections;
  if (front) sections.push_back(section{fe_front_section_id, {0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(kind), 0}});
  sections.push_back(section{fe_trad_table_id, {}});
  return txtfe_testutil::resource_bytes(sections, tag);
}

// A scripted text processor: each run reads one run of the text into the output and appends the
// boundary codes of the script (one entry per unit); the window is English unless told otherwise.
struct script {
  // Each run that has a unit takes the next list. Once the lists are used up, next stays where it
  // is and the runs add no codes.
  std::vector<std::vector<std::uint16_t>> codes;
  std::size_t next = 0;
  bool chinese = false;
  bool fail = false;
  int runs = 0;
  bool saw_unit = false;
  std::string saved;  // Big5 bytes the run saves for the unit
};
// scripted_run has no user pointer, so it finds its script here. Each front_world points this at
// its own script, and the pointer is stale once that world is gone.
script* instance_test_script = nullptr;

// base has to stay the first member: make_scripted hands out its address and scripted_run casts
// that address back to the whole struct.
struct scripted_tp {
  fe_object base;
  fe_cp_selector* selector;
};

int scripted_run(fe_context* context, fe_object* self) {
  auto* tp = reinterpret_cast<scripted_tp*>(self);
  script& s = *instance_test_script;
  ++s.runs;
  // The run is counted before it fails, so runs includes failed ones. A failed run leaves the unit
  // and the text cursor as they were.
  if (s.fail) return 1;
  fe_instance* instance = context->instance;
  pexa::fe_unit* unit = instance->unit;
  s.saw_unit = unit != nullptr;
  // This choice decides the markers in the finished boundary codes: a unit for which the script
  // gives no codes ends with the single code 100 when it is 0.
  context->window_language = s.chinese ? 0 : 1;
  if (unit == nullptr) {  // a run of fe_process_buffer: no unit to fill
    instance->text_cursor = instance->text_length;
    return 0;
  }
  // The script's string has to fit saved_text; the tests use four bytes at most.
  fe_memcpy(instance->saved_text, s.saved.data(), s.saved.size());
  instance->saved_length = static_cast<std::uint16_t>(s.saved.size());
  // room goes in as the space offered and comes back as the number of bytes written, which becomes
  // output_length. For "abc123" the first read stops where the digits begin and leaves 3.
  std::uint32_t room = 64;
  std::uint8_t cls = fe_cp_read(context, tp->selector, reinterpret_cast<std::uint8_t*>(unit->output_text), &room);
  unit->output_length = static_cast<std::uint16_t>(room);
  unit->word_count = cls != 0 ? 1 : 0;
  unit->syllable_count = cls != 0 ? 1 : 0;
  if (s.next < s.codes.size())
    for (std::uint16_t c : s.codes[s.next++]) unit->boundary_codes[unit->boundary_count++] = c;
  // Tells the instance where the read stopped. After "abc" of "abc123" this is 3, which the test
  // then finds as input_start of the second unit.
  instance->text_cursor = fe_cp_position(context, tp->selector);
  return 0;
}
// The free is told a size but no pointer, so it has to be the same sizeof that make_scripted took
// from the high end of the heap.
void scripted_release(fe_context* context, fe_object*) { fe_free_high(sizeof(scripted_tp), context->heap); }
const fe_object_ops scripted_ops = {scripted_release, scripted_run, nullptr};

fe_object* make_scripted(fe_context* context, fe_stream_set*, fe_cp_selector* selector, fe_dispatcher*, fe_listener**) {
  auto* tp = static_cast<scripted_tp*>(fe_alloc_high(sizeof(scripted_tp), context->heap));
  if (tp == nullptr) return nullptr;
  tp->base.ops = &scripted_ops;
  tp->selector = selector;
  return &tp->base;
}

struct front_world {
  txtfe_testutil::file f;
  std::vector<std::uint64_t> work;
  fe_res_desc desc{};
  fe_instance* instance = nullptr;
  script s;
  std::uint16_t created = 0;
  // Member initialisers run before the constructor's body, so this is the state before
  // make_scripted goes in. The destructor puts it back for later tests.
  fe_component_makers saved = fe_makers;

  // The vector is rounded up to whole 8-byte words, so it is never smaller than the size fe_create
  // is told: 59999 gives 7500 words, or 60000 bytes.
  explicit front_world(std::vector<std::uint8_t> bytes = front_resource(), std::uint32_t size = 60000) : work(size / 8 + 1) {
    f.bytes = std::move(bytes);
    desc.user = &f;
    desc.read = txtfe_testutil::strict_read;
    instance_test_script = &s;
    // Has to come before fe_create, or the instance could be given the usual text processor.
    fe_makers.text_processor = make_scripted;
    created = fe_create(&instance, work.data(), size, nullptr, &desc, 1);
  }
  ~front_world() {
    // A test that destroys the instance itself has to set the pointer to null, or it would be
    // destroyed a second time here.
    if (instance != nullptr) fe_destroy(instance);
    fe_makers = saved;
  }
};

struct heard_value {
  const char* name;
  std::intptr_t value;
};
// The listener writes through this pointer, so a test has to aim it at a live vector before it
// calls fe_listen.
std::vector<heard_value>* instance_test_heard = nullptr;
std::intptr_t instance_test_listen(fe_context*, void*, const char* name, std::intptr_t value) {
  instance_test_heard->push_back({name, value});
  return 0;
}

TEST(TxtfeInstance, CreationChecks) {
  struct row {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t size;
    std::uint16_t result;
    bool cached;
  };
  // The sizes lie on both sides of two limits: 59999 fails where 60000 works, and 64000 works
  // without a cache where 64617 gets one. A tight work area thus costs the cache, not the
  // creation.
  const row rows[] = {
      {"smallest area", front_resource(), 60000, fe_ok, false},
      {"too small", front_resource(), 59999, fe_err_work_area, false},
      {"cache test passes, no block count", front_resource(), 64000, fe_ok, false},
      {"one block", front_resource(), 64617, fe_ok, true},
      {"larger", front_resource(), 200000, fe_ok, true},
      {"not Is", front_resource('e', "ISResV6"), 60000, fe_err_version, false},
      {"no front-end section", front_resource('e', "IsResV6", false), 60000, fe_err_resource, false},
      {"front-end section of another kind", front_resource('c'), 60000, fe_err_resource, false},
  };
  for (const row& r : rows) {
    front_world w(r.bytes, r.size);
    EXPECT_EQ(w.created, r.result) << r.what;
    if (r.result != fe_ok) {
      EXPECT_EQ(w.instance, nullptr) << r.what;
      continue;
    }
    ASSERT_NE(w.instance, nullptr) << r.what;
    EXPECT_EQ(w.instance->resources[0].cache_tags != nullptr, r.cached) << r.what;
    EXPECT_LE(w.instance->work_size, r.size);
    EXPECT_EQ(w.instance->language, 2) << r.what;  // English applied at the end of creation
    EXPECT_NE(w.instance->trad_table, nullptr);
    EXPECT_EQ(w.instance->selector->code_page, 936);
  }
  fe_instance* out = nullptr;
  // Exactly the smallest size that works, 7500 words of 8 bytes, so the errors below come from the
  // arguments and not from the area.
  std::vector<std::uint64_t> area(60000 / 8);
  fe_res_desc desc{};
  EXPECT_EQ(fe_create(&out, area.data(), 60000, nullptr, &desc, 0), fe_err_argument);
  EXPECT_EQ(fe_create(nullptr, area.data(), 60000, nullptr, &desc, 1), fe_err_argument);
  std::uint8_t tags[4];
  desc.cache_tags = tags;  // tags without blocks
  EXPECT_EQ(fe_create(&out, area.data(), 60000, nullptr, &desc, 1), fe_err_argument);
}

TEST(TxtfeInstance, AFailingReaderAbortsCreation) {
  front_world w(front_resource(), 60000);
  ASSERT_EQ(w.created, fe_ok);
  fe_destroy(w.instance);
  // Cleared so that the destructor of w has nothing to destroy when the next creation fails as
  // expected.
  w.instance = nullptr;
  w.f.fail = true;
  EXPECT_EQ(fe_create(&w.instance, w.work.data(), 60000, nullptr, &w.desc, 1), fe_err_resource);  // size word unread
}

TEST(TxtfeInstance, Parameters) {
  front_world w;
  ASSERT_EQ(w.created, fe_ok);
  struct row {
    std::uint32_t id;
    std::intptr_t value;
    std::uint16_t result;
  };
  // The rows run in order on one instance, so accepted values stay for the checks after the loop.
  // The range is judged before support: 0x0701 answers unsupported for 0 to 3 but range for 4.
  const row rows[] = {{0x0102, 2, fe_err_unavailable}, {0x0102, 3, fe_err_range},   {0x0102, 0, fe_ok},
                      {0x0100, 3, fe_err_unavailable}, {0x0100, 4, fe_err_range},   {0x0100, 1, fe_ok},
                      {0x0701, 0, fe_err_unsupported}, {0x0701, 1, fe_err_unsupported}, {0x0701, 2, fe_err_unsupported},
                      {0x0701, 3, fe_err_unsupported}, {0x0701, 4, fe_err_range},   {0x0103, 4, fe_err_range},
                      {0x0101, 950, fe_ok},            {0x0101, 1252, fe_err_range}, {0x0200, 1, fe_err_unsupported},
                      {0x0200, 2, fe_err_range},       {0x0302, 3, fe_err_range},   {0x0303, 2, fe_err_range},
                      {0x0305, 1, fe_ok},              {0x0501, 3, fe_err_range},   {0x0203, 0, fe_err_unsupported},
                      {0x0605, 0, fe_err_unsupported}, {0x0104, 0, fe_err_param},   {0x00FF, 0, fe_err_param},
                      {0x9999, 0, fe_err_param}};
  for (const row& r : rows) EXPECT_EQ(fe_set_param(r.id, w.instance, r.value), r.result) << std::hex << r.id << " " << r.value;
  std::intptr_t v = -1;
  EXPECT_EQ(fe_get_param(w.instance, 0x0100, &v), fe_ok);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(fe_get_param(w.instance, 0x0101, &v), fe_ok);
  // The row after 950 tried 1252 and was refused, so this also shows that a refused value leaves
  // the stored one alone.
  EXPECT_EQ(v, 950);
  EXPECT_EQ(fe_get_param(w.instance, 0x0102, &v), fe_ok);
  // Reads 1 although the one accepted write of 0x0102 passed 0, so the value read is not simply
  // the value written.
  EXPECT_EQ(v, 1);
  EXPECT_EQ(fe_get_param(w.instance, 0x0104, &v), fe_err_unsupported);
  EXPECT_EQ(fe_get_param(w.instance, 0x0201, &v), fe_err_param);
  EXPECT_EQ(fe_get_param(w.instance, 0x0100, nullptr), fe_err_argument);
  struct cp_row {
    std::uint32_t index, selector;
    std::uint16_t result;
  };
  // Which indexes are accepted depends on the selector: 0x2001 takes 4 but not 5, 0x2002 takes 0
  // but not 1, and 0x2003 takes 1 but not 0.
  for (const cp_row& r : {cp_row{1, 0x2002, fe_err_range}, cp_row{0, 0x2002, fe_ok}, cp_row{5, 0x2001, fe_err_range},
                          cp_row{4, 0x2001, fe_ok}, cp_row{0, 0x2003, fe_err_range}, cp_row{1, 0x2003, fe_ok},
                          cp_row{0, 0x2004, fe_err_range}})
    EXPECT_EQ(fe_set_codepage(r.index, w.instance, r.selector), r.result) << r.index << " " << std::hex << r.selector;
  EXPECT_EQ(w.instance->language, 1);
}

TEST(TxtfeInstance, TextRangeIsNotifiedAndLeavesTheInputMode) {
  front_world w;
  ASSERT_EQ(w.created, fe_ok);
  std::vector<heard_value> heard;
  instance_test_heard = &heard;
  ASSERT_TRUE(fe_listen(w.instance->context, &w.instance->listeners, instance_test_listen, nullptr));
  EXPECT_EQ(fe_set_param(0x0103, w.instance, 1), fe_ok);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].name, fe_name_text_range);
  // The listener hears 0x10001 while the field below holds 1, so the value sent is not the bare
  // parameter.
  EXPECT_EQ(heard[0].value, 0x10001);
  EXPECT_EQ(w.instance->text_range, 1);
  EXPECT_EQ(w.instance->input_mode, 0);
  // heard is destroyed before w, so the listener is removed while both the vector and the
  // instance's heap still exist.
  fe_unlisten(&w.instance->listeners, w.instance->context->heap);
}

TEST(TxtfeInstance, Units) {
  front_world w;
  ASSERT_EQ(w.created, fe_ok);
  w.s.codes = {{255}, {254, 7}};
  const std::string text = "abc123";
  pexa::fe_text_desc desc;
  desc.codepage = 0;
  desc.text = text.data();
  desc.length = static_cast<std::uint16_t>(text.size());
  ASSERT_EQ(fe_put_text(&desc, w.instance), fe_ok);
  pexa::fe_unit unit{};
  ASSERT_EQ(fe_get_unit(w.instance, &unit), fe_ok);
  EXPECT_EQ(std::string(unit.output_text, unit.output_length), "abc");
  EXPECT_EQ(unit.input_start, 0);
  EXPECT_EQ(unit.input_length, 3);
  ASSERT_EQ(unit.boundary_count, 1);  // the trailing 255 dropped
  EXPECT_EQ(unit.boundary_codes[0], 0);
  ASSERT_EQ(fe_get_unit(w.instance, &unit), fe_ok);
  EXPECT_EQ(std::string(unit.output_text, unit.output_length), "123");
  EXPECT_EQ(unit.input_start, 3);
  // The script gave 254 and 7. They come out as 0 and 7, with one more 0 ahead of them and a
  // closing 0 behind.
  ASSERT_EQ(unit.boundary_count, 4);
  EXPECT_EQ(unit.boundary_codes[0], 0);
  EXPECT_EQ(unit.boundary_codes[1], 0);
  EXPECT_EQ(unit.boundary_codes[2], 7);
  EXPECT_EQ(unit.boundary_codes[3], 0);
  // scripted_run offers room for 64 bytes, so 99 cannot come from a run. Finding it afterwards
  // shows that the length was not written.
  unit.output_length = 99;
  EXPECT_EQ(fe_get_unit(w.instance, &unit), fe_no_more_units);
  EXPECT_EQ(unit.output_length, 99);  // untouched

  desc.length = 0;
  ASSERT_EQ(fe_put_text(&desc, w.instance), fe_ok);
  EXPECT_EQ(fe_get_unit(w.instance, &unit), fe_no_more_units);
  EXPECT_EQ(unit.output_length, 99);

  // One call over the whole text; a failing run gives 0x0020.
  desc.length = static_cast<std::uint16_t>(text.size());
  w.s.chinese = true;
  // next already stands at 2, so with no lists left the run adds no code, and the single 100 below
  // is the marker from the finishing.
  w.s.codes.clear();
  EXPECT_EQ(fe_process_text(&desc, w.instance, &unit), fe_ok);
  ASSERT_EQ(unit.boundary_count, 1);
  EXPECT_EQ(unit.boundary_codes[0], 100);
  w.s.fail = true;
  // The text is still accepted; the failure shows only when a unit is asked for. busy has to be
  // back at 0 on this path too.
  ASSERT_EQ(fe_put_text(&desc, w.instance), fe_ok);
  EXPECT_EQ(fe_get_unit(w.instance, &unit), fe_err_process);
  EXPECT_EQ(w.instance->busy, 0);
}

TEST(TxtfeInstance, BoundaryFinishing) {
  struct row {
    std::vector<std::uint16_t> codes;
    bool english;
    std::vector<std::uint16_t> finished;
  };
  // 254 becomes 0 in English and 100 in Chinese, 255 becomes 1 or 101, and other codes stay. A 255
  // at the end is dropped, and a closing marker is added unless the last code is one already:
  // {254, 5, 255, 9} in English turns into 0, 5, 1, 9 and gains a 0, while {254, 255, 254} gains
  // nothing.
  const row rows[] = {{{254}, true, {0}},
                      {{254}, false, {100}},
                      {{254, 255}, true, {0}},
                      {{254, 5, 255, 9}, true, {0, 5, 1, 9, 0}},
                      {{254, 5, 255, 9}, false, {100, 5, 101, 9, 100}},
                      {{254, 255, 254}, false, {100, 101, 100}},
                      {{}, true, {0}}};
  for (const row& r : rows) {
    pexa::fe_unit unit{};
    for (std::uint16_t c : r.codes) unit.boundary_codes[unit.boundary_count++] = c;
    fe_finish_boundaries(&unit, r.english);
    std::vector<std::uint16_t> got(unit.boundary_codes, unit.boundary_codes + unit.boundary_count);
    EXPECT_EQ(got, r.finished);
  }
  pexa::fe_unit full{};
  full.boundary_count = pexa::fe_unit::k_codes;
  for (auto& c : full.boundary_codes) c = 7;
  fe_finish_boundaries(&full, true);  // no room for the closing marker: the codes stay within the array
  EXPECT_EQ(full.boundary_count, pexa::fe_unit::k_codes);
}

TEST(TxtfeInstance, StateAndHandleChecks) {
  front_world w;
  ASSERT_EQ(w.created, fe_ok);
  EXPECT_EQ(fe_stop(w.instance), fe_err_state);
  // The work area belongs to w and is still there after fe_destroy, so the old handle can be
  // passed on, and each call below has to refuse it.
  fe_instance* gone = w.instance;
  EXPECT_EQ(fe_destroy(gone), fe_ok);
  w.instance = nullptr;
  std::intptr_t v = 0;
  pexa::fe_unit unit{};
  // Not filled in, since the handle is expected to be refused before the text matters.
  pexa::fe_text_desc desc;
  EXPECT_EQ(fe_destroy(gone), fe_err_handle);
  EXPECT_EQ(fe_set_param(0x0100, gone, 0), fe_err_handle);
  EXPECT_EQ(fe_get_param(gone, 0x0100, &v), fe_err_handle);
  EXPECT_EQ(fe_set_codepage(0, gone, 0x2001), fe_err_handle);
  EXPECT_EQ(fe_put_text(&desc, gone), fe_err_handle);
  EXPECT_EQ(fe_get_unit(gone, &unit), fe_err_handle);
  EXPECT_EQ(fe_process_text(&desc, gone, &unit), fe_err_handle);
  EXPECT_EQ(fe_run(gone), fe_err_handle);
  EXPECT_EQ(fe_stop(gone), fe_err_handle);
  EXPECT_EQ(fe_get_unit(nullptr, &unit), fe_err_handle);
}

// The descriptor points at the characters of text and holds no copy, so the string has to outlive
// it; a temporary would leave it dangling. The length is cut to 16 bits, which limits the text to
// 65535 bytes.
pexa::fe_text_desc instance_desc(const std::string& text, std::uint16_t codepage) {
  pexa::fe_text_desc desc;
  desc.codepage = codepage;
  desc.text = text.data();
  desc.length = static_cast<std::uint16_t>(text.size());
  return desc;
}

TEST(TxtfeInstance, AChineseUnitIsReencodedIntoTheOutputCodePage) {
  struct row {
    std::uint32_t output;  // index for selector 8194; 9: none set
    bool chinese;
    std::string text;  // the unit's output text afterwards
  };
  // The input is the same in each row: U+4E2D and U+6587 in GBK. Little-endian UTF-16 stores 4E2D
  // as 2D 4E, big-endian as 4E 2D. With output 0 or none set the bytes come back unchanged, as
  // they do for the English unit even with output 2.
  const row rows[] = {{2, true, std::string("\x2D\x4E\x87\x65", 4)},  // UTF-16LE
                      {3, true, std::string("\x4E\x2D\x65\x87", 4)},  // UTF-16BE
                      {4, true, "\xA4\xA4\xA4\xE5"},                  // the saved Big5 bytes
                      {0, true, "\xD6\xD0\xCE\xC4"},
                      {9, true, "\xD6\xD0\xCE\xC4"},
                      {2, false, "\xD6\xD0\xCE\xC4"}};              // an English unit stays
  for (const row& r : rows) {
    front_world w(txtfe_testutil::front_resource_bytes(true));
    ASSERT_EQ(w.created, fe_ok);
    w.s.chinese = r.chinese;
    // Set for each row though only output 4 should show it, so the other rows also notice if these
    // bytes turn up where they do not belong.
    w.s.saved = "\xA4\xA4\xA4\xE5";
    if (r.output != 9) ASSERT_EQ(fe_set_codepage(r.output, w.instance, 0x2002), fe_ok);
    const std::string text = "\xD6\xD0\xCE\xC4";  // 中文 in GBK
    const pexa::fe_text_desc desc = instance_desc(text, 0);
    ASSERT_EQ(fe_put_text(&desc, w.instance), fe_ok);
    pexa::fe_unit unit{};
    ASSERT_EQ(fe_get_unit(w.instance, &unit), fe_ok);
    EXPECT_EQ(std::string(unit.output_text, unit.output_length), r.text) << r.output;
    EXPECT_EQ(w.instance->selector->code_page, 936) << r.output;  // the input code page again
    EXPECT_EQ(w.instance->unit, nullptr);                        // the caller's record is not kept
  }
}

TEST(TxtfeInstance, TheNextUnitIsStillReadInTheInputCodePage) {
  front_world w(txtfe_testutil::front_resource_bytes(true));
  ASSERT_EQ(w.created, fe_ok);
  w.s.chinese = true;
  ASSERT_EQ(fe_set_codepage(2, w.instance, 0x2002), fe_ok);
  // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
  // a, b and c would become part of the \xAD escape.
  const std::string text = "\xE4\xB8\xAD" "abc";  // 中abc in UTF-8
  const pexa::fe_text_desc desc = instance_desc(text, 1);
  ASSERT_EQ(fe_put_text(&desc, w.instance), fe_ok);
  pexa::fe_unit unit{};
  ASSERT_EQ(fe_get_unit(w.instance, &unit), fe_ok);
  EXPECT_EQ(std::string(unit.output_text, unit.output_length), std::string("\x2D\x4E", 2));
  ASSERT_EQ(fe_get_unit(w.instance, &unit), fe_ok);
  // The letters hold zero bytes in UTF-16, so the length 6 has to be given or the string would end
  // after the "a". Reading "abc" correctly also needs the selector to be back on UTF-8 after the
  // first unit's output.
  EXPECT_EQ(std::string(unit.output_text, unit.output_length), std::string("a\0b\0c\0", 6));
  EXPECT_EQ(fe_get_unit(w.instance, &unit), fe_no_more_units);
}

TEST(TxtfeInstance, ProcessBufferRunsOnceWithoutAUnit) {
  front_world w;
  ASSERT_EQ(w.created, fe_ok);
  const std::string gbk = "abc";
  EXPECT_EQ(fe_process_buffer(w.instance, gbk.c_str(), -1), fe_ok);
  EXPECT_EQ(w.instance->text_length, 3u);
  EXPECT_EQ(w.s.runs, 1);
  EXPECT_FALSE(w.s.saw_unit);
  ASSERT_EQ(fe_set_param(0x0101, w.instance, 1200), fe_ok);
  // The zero after 'a' is half of a 16-bit unit and must not end the text. The first unit that is
  // zero as a whole starts at byte 4, so -1 gives a length of 4, counted in bytes, and the 'x'
  // stays outside.
  const char wide[] = {'a', 0, 'b', 0, 0, 0, 'x'};
  EXPECT_EQ(fe_process_buffer(w.instance, wide + 0, -1), fe_ok);  // measured in 16-bit units
  EXPECT_EQ(w.instance->text_length, 4u);
  // A given length is taken as it is, terminator included: 6 bytes, not 4.
  EXPECT_EQ(fe_process_buffer(w.instance, wide + 0, 6), fe_ok);
  EXPECT_EQ(w.instance->text_length, 6u);
  EXPECT_EQ(w.instance->input_mode, 0);
  EXPECT_EQ(fe_process_buffer(w.instance, nullptr, 3), fe_err_argument);
  EXPECT_EQ(fe_process_callback_input(w.instance), fe_ok);
  EXPECT_EQ(w.instance->input_mode, 1);
  // Three buffers and the callback input make four; the null buffer was refused without a run.
  EXPECT_EQ(w.s.runs, 4);
  w.s.fail = true;
  EXPECT_EQ(fe_process_buffer(w.instance, gbk.c_str(), 3), fe_err_process);
}

}  // namespace instance_test
