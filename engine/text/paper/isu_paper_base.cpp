/*
 * Returns the paper vocabulary record to a blank state without releasing anything: the resource
 * and helper pointers are only nulled, and sentences and content_words survive the reset.
 */
#include "engine/text/paper/isu_paper_base.h"

#include "engine/framework/ret_code.h"

int isu_paper_base::clear() {
  for (pron_map* m : {&word_prons, &new_words, &user_vocabulary, &repword_prons, &number_replace_map,
                      &used_number_replace})
    m->clear();
  lm_sentences.clear();
  lm_words.clear();
  res_pack = nullptr;
  paper_type = 0;
  forecast_numbers = false;
  embed_dict_res = nullptr;
  customer_dict_res = nullptr;
  tts_front_helper = nullptr;
  word_replace_res = nullptr;
  word_replace_dict_res = nullptr;
  return scom::ret_code(scom::ec::ok);
}
