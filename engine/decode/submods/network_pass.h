#pragma once
// The speech network's pass as the decoding module's [off_ctc_rec] keys give it (threads,
// products), with the 8-bit form only where its library loads: asked for where it cannot be
// loaded, the pass is the float one and the engine log says why, once a process. With the phone
// ear on ([off_ctc_rec\phone] marks) and its head loaded, the pass keeps the rows of the head's
// layer, so the ear judges on the recognition's own pass (whole or streamed) and every caller of
// one record asks for the same pass (the remembered passes answer only the same request).
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/w2v/w2v_model.h"

class eva_data_mgr_i;

namespace decinvoke {

w2v::pass_options network_pass(const decinvoke_ctc_options& ctc);

// The pass for one item: the windows of a long answer run at once as the item's parameter
// "network_windows" names them (its caller's own bound, such as the engine host's, which scores one
// answer at a time) where it is set to a count within 1 .. w2v::k_max_windows_at_once, else the
// module's (windows_at_once).
w2v::pass_options item_network_pass(w2v::pass_options pass, eva_data_mgr_i* data);

// The process's phone ear of the record's [off_ctc_rec\phone] head (phone::shared_ear), or null
// when its marks are off or the head is missing or refused. With tell, a head that cannot be used
// is logged (a warning), once a process and file: the evaluation asks with tell at its first
// answer (a module's init runs before its log is open).
const phone::ear* phone_ear_of(const decinvoke_ctc_phone_options& phone, bool tell);

// The ear the record's pass serves: phone_ear_of for the marks, or for the single word's
// judgement ([off_ctc_rec\judge] single_words with phone_ear) when the marks are off.
const phone::ear* pass_ear_of(const decinvoke_ctc_phone_options& phone, const decinvoke_ctc_judge_options& judge, bool tell);

}  // namespace decinvoke
