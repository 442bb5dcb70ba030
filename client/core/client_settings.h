#pragma once
// The client settings that the service hands out once per run ("system/config"), as the
// windows and jobs read them, with the defaults they have until the reply is read. The run's
// configuration keeps them (ProgramConfigRecord::clientSettings, behind its own lock: read as a
// consistent copy, changed in one step); each reader is handed that configuration.
#include "platform/mfc/cstring.h"

struct ClientSettingValues {
  CString customer_service_phone = "400-820-6618";
  int pc_device_number = 0;
  CString company_mail;
  int pc_detect_network = 0;
  int pc_timeout_read_word = 30000;
  int pc_timeout_read_sentence = 30000;
  int pc_timeout_read_chapter = 120000;
  int pc_timeout_follow = 30000;
  int pc_timeout_session = 120000;
  int pc_timeout_listen = 30000;
  int pc_timeout_topic = 120000;
  int pc_timeout_simple_expression = 120000;
  int pc_timeout_exam = 300000;
  CString pc_privacy_version;
  bool pc_edu_policy_control = true;
  bool pc_official_user_complain = true;
  bool pc_edu_real_name_validate = false;
  bool pc_real_name_validation_remind = false;
  bool pc_edu_comment = true;
  bool show_standard_score = false;
  double webview_font_size_factor = 1.0;
  int voc_comprehensive_time = 70;
  int voc_fast_time = 30;
  double pc_accept_reject_score = 0;
  float homework_rank_rate = 80.0f;
  int homework_show_rank = 0;
  int mobile_login_education_jk = 1;
  bool pc_use_vek_score_stream = false;
  int aicloud_audio_compress_type = 2;
  bool mutil_dimension_adjust = false;
};
