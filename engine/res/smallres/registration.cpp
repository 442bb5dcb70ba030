/*
 * Turns the registration table into foundry objects and the phone inventory into reverse lookups.
 * For each row, fill_foundry_list asks the models factory, then the lexical one, and falls back to
 * a placeholder. The phone data hangs together by position in phone_names: phone_codes gives the
 * code for a position, and the two maps lead back from a code or a name to the position. The maps
 * are built once during static initialization and are constant afterwards.
 */
#include "engine/res/smallres/registration.h"

#include "engine/res/lexical/foundries.h"
#include "engine/res/models/foundries.h"

namespace sres {

// Positions follow registration order and are unrelated to ids: svm_res is at position 13 with id
// 10. An id therefore cannot be used as an index into this table.
const foundry_row k_foundry_rows[k_foundry_count] = {
    {"binary_list", 16},     {"cdf_match_res", 11}, {"cost_weight_res", 2},  {"custom_dict_res", 14},
    {"dict_res", 4},         {"embed_dict_res", 13}, {"error_list_res", 5},  {"lemma_index_res", 7},
    {"lemma_res", 8},        {"matrix_res", 9},     {"occ_res", 3},          {"pinyin_res", 6},
    {"split_linear", 12},    {"svm_res", 10},       {"simp_pron_res", 17},   {"bin_data", 21},
    {"hash_dict", 25},       {"pw_res", 26},        {"dbn_res", 27},         {"cart_res", 28},
    {"ivect_data_res", 29},  {"index_res", 30},     {"online_seqnet_res", 31}, {"seqnet_res_gpu", 32},
    {"w2v_model_res", 33},
};

void fill_foundry_list(aux::res_foundry* (&list)[k_foundry_count]) {
  // Each row gets the foundry of its class as the class is added; until then the row declines.
  for (int i = 0; i < k_foundry_count; ++i) {
    // The models factory comes first, so it takes precedence for a row both factories could make;
    // a null result hands the row on.
    list[i] = models::make_foundry(k_foundry_rows[i].name, k_foundry_rows[i].id);
    if (!list[i]) list[i] = lexical::make_foundry(k_foundry_rows[i].name, k_foundry_rows[i].id);
    // The placeholder keeps the entry non-null and leaves every other row at its own position.
    if (!list[i]) list[i] = new aux::res_foundry_pending(k_foundry_rows[i].name, k_foundry_rows[i].id);
  }
}

// Inserting or moving a name shifts the codes of the names after it: "_a" is position 0 with code
// 1, "h" is position 6 with code 7. The list must fill k_phone_count exactly, since a null entry
// could not become a map key, and a repeated name would keep only its last position.
const char* const phone_names[k_phone_count] = {
    // syllable-onset markers
    "_a", "_e", "_i", "_o", "_u", "_v",
    // Mandarin initials without an English namesake
    "h", "j", "q", "x", "c",
    // Mandarin finals without tone
    "a", "ai", "an", "ang", "e", "ei", "en", "eng", "i", "ia", "ian", "iang", "iao", "ie", "ii", "iii",
    "in", "ing", "iong", "iou", "o", "ong", "ou", "u", "ua", "uai", "uan", "uang", "uei", "uen", "uo",
    "van", "ve", "vn",
    "silv",
    // English phones
    "aa", "ae", "ah", "ao", "ar", "aw", "ax", "ay", "b", "ch", "d", "dh", "eh", "er", "ey", "f", "g",
    "hh", "ih", "ir", "iy", "jh", "k", "l", "m", "n", "ng", "oo", "ow", "oy", "p", "r", "s", "sh",
    "sil", "sp", "t", "th", "uh", "ur", "uw", "v", "w", "y", "z", "zh",
    // fillers
    "fil", "filler", "filv",
    "tr", "dr", "ts", "dz",
    // tone marks
    "0", "1", "2", "3", "4",
    "+", "-",
    // Mandarin finals with tone
    "a1", "a2", "a3", "a4", "ai1", "ai2", "ai3", "ai4", "an1", "an2", "an3", "an4",
    "ang1", "ang2", "ang3", "ang4", "ao1", "ao2", "ao3", "ao4", "e1", "e2", "e3", "e4",
    "ei1", "ei2", "ei3", "ei4", "en1", "en2", "en3", "en4", "eng1", "eng2", "eng3", "eng4",
    "er2", "er3", "er4",
    "i1", "i2", "i3", "i4", "ia1", "ia2", "ia3", "ia4", "ian1", "ian2", "ian3", "ian4",
    "iang1", "iang2", "iang3", "iang4", "iao1", "iao2", "iao3", "iao4", "ie1", "ie2", "ie3", "ie4",
    "ii1", "ii2", "ii3", "ii4", "iii1", "iii2", "iii3", "iii4", "in1", "in2", "in3", "in4",
    "ing1", "ing2", "ing3", "ing4", "iong1", "iong2", "iong3", "iong4", "iou1", "iou2", "iou3", "iou4",
    "o1", "o2", "o3", "o4", "ong1", "ong2", "ong3", "ong4", "ou1", "ou2", "ou3", "ou4",
    "u1", "u2", "u3", "u4", "ua1", "ua2", "ua3", "ua4", "uai1", "uai2", "uai3", "uai4",
    "uan1", "uan2", "uan3", "uan4", "uang1", "uang2", "uang3", "uang4", "uei1", "uei2", "uei3", "uei4",
    "uen1", "uen2", "uen3", "uen4", "uo1", "uo2", "uo3", "uo4", "v1", "v2", "v3", "v4",
    "van1", "van2", "van3", "van4", "ve1", "ve2", "ve3", "ve4", "vn1", "vn2", "vn3", "vn4",
};

namespace {
phone_map_set build_maps() {
  phone_map_set m;
  for (int p = 0; p < k_phone_count; ++p) {
    // The last position, 252, gives code 253, so every code fits one byte and code 0 stays
    // unassigned.
    m.code_to_position[static_cast<unsigned char>(p + 1)] = p;
    m.name_to_position[phone_names[p]] = p;
  }
  return m;
}
const phone_map_set k_maps = build_maps();
}  // namespace

// C4(1) expands to 1, 2, 3, 4 and C16(17) to 17 through 32. Fifteen blocks of sixteen reach 240,
// three blocks of four reach 252, and 253 closes the table. If the inventory grows, this list must
// grow too, or the added positions would read as code 0.
const unsigned char phone_codes[k_phone_count] = {
#define C4(n) n, n + 1, n + 2, n + 3
#define C16(n) C4(n), C4(n + 4), C4(n + 8), C4(n + 12)
    C16(1), C16(17), C16(33), C16(49), C16(65), C16(81), C16(97), C16(113),
    C16(129), C16(145), C16(161), C16(177), C16(193), C16(209), C16(225), C4(241), C4(245), C4(249), 253,
#undef C16
#undef C4
};

const phone_map_set& phone_maps() { return k_maps; }

const char* const split_linear_keys[4] = {"Score_Range", "Case_Count", "Var", "Coeffients"};

}  // namespace sres
