#pragma once
// The parameter names the paper-text front end notifies its listeners under. Listeners compare
// names by address, so every component uses these arrays (one address per name in the program).
namespace txtfe {

inline constexpr char fe_name_state[] = "TTS 状态";
inline constexpr char fe_name_language[] = "语种";
inline constexpr char fe_name_inner_language[] = "内部使用语种";
inline constexpr char fe_name_text_range[] = "文本范围";
inline constexpr char fe_name_text_mark[] = "TTS 文本标注";
inline constexpr char fe_name_pinyin_input[] = "TTS 汉语拼音输入识别";
inline constexpr char fe_name_number_strategy[] = "TTS 数字处理策略";
inline constexpr char fe_name_chinese_one[] = "TTS 汉语号码1读法";
inline constexpr char fe_name_english_zero[] = "TTS 英文号码0读法";
inline constexpr char fe_name_name_reading[] = "TTS 姓名读法";
inline constexpr char fe_name_prosody[] = "TTS 指定韵律";
inline constexpr char fe_name_word_mode[] = "TTS 英文单词发音方式";
inline constexpr char fe_name_voice_output[] = "TTS 输出语音";
inline constexpr char fe_name_user_mode[] = "TTS 控制用户模式";
inline constexpr char fe_name_style[] = "TTS 发音风格";
inline constexpr char fe_name_speaker[] = "TTS 发音人";
inline constexpr char fe_name_effect_mode[] = "TTS 音效模式";
inline constexpr char fe_name_taiwan[] = "TTS 台湾文本规则";
inline constexpr char fe_name_hong_kong[] = "TTS 香港规则";
inline constexpr char fe_name_read_marks[] = "TTS 朗读标点";
inline constexpr char fe_name_no_l3[] = "TTS 禁用 L3";

}  // namespace txtfe
