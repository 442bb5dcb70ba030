#pragma once
// Tests and benchmarks only: the read_sentence unit's decoding list with the speaker adaptation
// between the first and the second alignment (sentence-wise data, one global transform), as the
// adaptation road test and its benchmark override it.
namespace pexapi_test {

inline constexpr const char* k_adapted_read_sentence =
    "[module\\decinvoke\\sub_module]\nvalue = on_1st_fa|on_1st_rec|rej|adp|off_2ndfa_after_adp\n"
    "tree_maker = tree_en_common\n"
    "[module\\decinvoke\\adp\\attribute]\ntone_adapt = false\nselete_label_gete = -100.0\n"
    "model_name =\nselect_strategy = sent_segment\n"
    "[module\\decinvoke\\adp\\strategy]\nadapt_data_frame = 0\nglobal = true\n"
    "using_rec_module = on_1st_rec\nusing_beam_module = NULL\n";

}  // namespace pexapi_test
