/*
 * Gives every engine result a number and a fixed text, so that code returning a failure and code
 * recording it draw on the same pair. A function hands one of the constants to scom::ret_code and
 * its caller compares the number with zero, as decryption does with the trailer check. The table
 * at the end copies the constants for code that has to go from a number to its text, so a new
 * constant must also be entered there, at its place in the order. Everything is constexpr, so
 * there is no set-up order and no state to guard.
 */
#pragma once
// Engine result codes and the one text every module records for each (GBK, the engine code
// page; the UTF-8 form is in the comment). Produce a failure and return it in one expression:
//   return scom::ret_code(scom::ec::invalid_arg);
#include <cstdint>

namespace scom {

// A plain aggregate: the constants depend on the member order, number first and text second.
// Copying one copies the pointer and not the characters.
struct result {
  // Signed, and fail is negative, so test for success by comparing with zero; a test for values
  // above zero would miss fail.
  std::int32_t code;
  // Points to a string literal, which lives as long as the module and must not be freed. Chinese
  // characters take two bytes each in GBK, so 不支持 is six bytes long, and the text must be
  // converted before it goes to anything that expects UTF-8.
  const char* text;
};

namespace ec {

// Must stay zero: decryption copies the text out only when the trailer check returns 0.
inline constexpr result ok{0x0, "OK"};  // OK
inline constexpr result not_supported{0x3, "\xB2\xBB\xD6\xA7\xB3\xD6"};  // 不支持
// decryption returns this for a null input, output or capacity pointer, while inter_check_up
// answers null pointers with fail.
inline constexpr result invalid_arg{0x6, "\xCE\xDE\xD0\xA7\xB2\xCE\xCA\xFD"};  // 无效参数
// inter_check_up returns this when the buffer is shorter than its trailer, 4 or 16 bytes.
// decryption passes it at least 16, so this result concerns direct callers.
inline constexpr result data_size{0x7, "\xCA\xFD\xBE\xDD\xB4\xF3\xD0\xA1"};  // 数据大小
inline constexpr result already_exists{0x8, "\xD2\xD1\xBE\xAD\xB4\xE6\xD4\xDA"};  // 已经存在
inline constexpr result out_of_bounds{0x9, "\xB1\xDF\xBD\xE7\xD2\xE7\xB3\xF6"};  // 边界溢出
inline constexpr result no_response{0xA, "\xCE\xDE\xCF\xEC\xD3\xA6"};  // 无响应
inline constexpr result cancelled{0xB, "\xD2\xD1\xBE\xAD\xC8\xA1\xCF\xFB"};  // 已经取消
// Differs from cancelled in that the cancellation is still under way.
inline constexpr result cancelling{0xC, "\xD5\xFD\xD4\xDA\xC8\xA1\xCF\xFB"};  // 正在取消
inline constexpr result init_failed{0x10, "\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC"};  // 初始化失败
// The general form; the configuration manager (0x31) and the procedure manager (0x642) have codes
// of their own, so a check for this one alone does not cover them.
inline constexpr result not_initialised{0x11, "\xC3\xBB\xD3\xD0\xB3\xF5\xCA\xBC\xBB\xAF"};  // 没有初始化
inline constexpr result no_more_data{0x13, "\xCE\xDE\xB8\xFC\xB6\xE0\xCA\xFD\xBE\xDD"};  // 无更多数据
inline constexpr result version_check_failed{0x14, "\xCE\xB4\xC4\xDC\xCD\xA8\xB9\xFD\xB0\xE6\xB1\xBE\xD1\xE9\xD6\xA4"};  // 未能通过版本验证
inline constexpr result invalid_config{0x17, "\xCE\xDE\xD0\xA7\xC5\xE4\xD6\xC3"};  // 无效配置
// Likewise general: a repeated initialisation of the procedure manager has its own code, 0x644.
inline constexpr result already_initialised{0x18, "\xD2\xD1\xBE\xAD\xB3\xF5\xCA\xBC\xBB\xAF"};  // 已经初始化
// The text names only the operation, "create instance", and does not say that it failed; the same
// holds for destroy_instance_failed. A log line is clear only with the code beside it.
inline constexpr result create_instance_failed{0x20, "\xB4\xB4\xBD\xA8\xCA\xB5\xC0\xFD"};  // 创建实例
inline constexpr result destroy_instance_failed{0x21, "\xCF\xFA\xBB\xD9\xCA\xB5\xC0\xFD"};  // 销毁实例
inline constexpr result param_not_set{0x22, "\xB2\xCE\xCA\xFD\xCE\xB4\xC9\xE8\xD6\xC3"};  // 参数未设置
inline constexpr result param_type_missing{0x23, "\xB2\xCE\xCA\xFD\xC0\xE0\xD0\xCD\xB2\xBB\xB4\xE6\xD4\xDA"};  // 参数类型不存在
// Easily confused with buffer_too_small (0x209): the two texts differ in their last character
// alone, so compare codes, not texts.
inline constexpr result caller_buffer_too_small{0x24, "\xBB\xBA\xB3\xE5\xC7\xF8\xB4\xF3\xD0\xA1\xB2\xBB\xB9\xBB"};  // 缓冲区大小不够
inline constexpr result no_speech_to_evaluate{0x26, "\xCE\xDE\xC6\xC0\xB2\xE2\xD3\xEF\xD2\xF4"};  // 无评测语音
inline constexpr result start_procedure_failed{0x27, "\xBF\xAA\xC6\xF4\xC1\xF7\xB3\xCC\xCA\xA7\xB0\xDC"};  // 开启流程失败
inline constexpr result illegal_data{0x28, "\xB7\xC7\xB7\xA8\xCA\xFD\xBE\xDD"};  // 非法数据
inline constexpr result load_module_failed{0x30, "\xBC\xD3\xD4\xD8\xC4\xA3\xBF\xE9\xCA\xA7\xB0\xDC"};  // 加载模块失败
inline constexpr result cfg_mngr_not_initialised{0x31, "\xC5\xE4\xD6\xC3\xB9\xDC\xC0\xED\xC6\xF7\xC3\xBB\xD3\xD0\xB3\xF5\xCA\xBC\xBB\xAF"};  // 配置管理器没有初始化
// The text is narrower than the name: it speaks of an item type that cannot be deserialised.
inline constexpr result unsupported_item_type{0x32, "\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xC4\xB7\xB4\xD0\xF2\xC1\xD0\xBB\xAF\xCC\xE2\xD0\xCD"};  // 不支持的反序列化题型
inline constexpr result global_param_file_missing{0x33, "\xC8\xAB\xBE\xD6\xB2\xCE\xCA\xFD\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA"};  // 全局参数配置文件不存在
inline constexpr result cfg_item_missing{0x34, "\xC5\xE4\xD6\xC3\xCF\xEE\xC8\xB1\xCA\xA7"};  // 配置项缺失
// Says outright that the path is invalid, whereas the text of bad_file_path (0x307) is just "file
// path".
inline constexpr result invalid_path{0x35, "\xCE\xDE\xD0\xA7\xC2\xB7\xBE\xB6"};  // 无效路径
inline constexpr result invalid_handle{0x103, "\xCE\xDE\xD0\xA7\xBE\xE4\xB1\xFA"};  // 无效句柄
// The text reads "request memory"; the one that states a shortage is out_of_memory (0x208).
inline constexpr result alloc_failed{0x201, "\xC9\xEA\xC7\xEB\xC4\xDA\xB4\xE6"};  // 申请内存
inline constexpr result invalid_pointer{0x204, "\xCE\xDE\xD0\xA7\xD6\xB8\xD5\xEB"};  // 无效指针
// Separate from invalid_pointer, so a handler for bad pointers has to test both codes.
inline constexpr result null_pointer{0x205, "\xBF\xD5\xD6\xB8\xD5\xEB"};  // 空指针
inline constexpr result read_memory{0x206, "\xB6\xC1\xC4\xDA\xB4\xE6"};  // 读内存
inline constexpr result out_of_memory{0x208, "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3"};  // 内存不足
// Decimal 521. decryption compares the capacity with the enciphered size, not the text length: a
// 104-byte input needs 104 bytes of room although its text is at most 96.
inline constexpr result buffer_too_small{0x209, "\xBB\xBA\xB3\xE5\xC7\xF8\xB4\xF3\xD0\xA1\xB2\xBB\xD7\xE3"};  // 缓冲区大小不足
// For this code and the next two the text is the bare operation (open, read, write file), with no
// word of failure.
inline constexpr result open_file{0x301, "\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE"};  // 打开文件
inline constexpr result read_file{0x302, "\xB6\xC1\xCE\xC4\xBC\xFE"};  // 读文件
inline constexpr result write_file{0x303, "\xD0\xB4\xCE\xC4\xBC\xFE"};  // 写文件
inline constexpr result bad_file_path{0x307, "\xCE\xC4\xBC\xFE\xC2\xB7\xBE\xB6"};  // 文件路径
inline constexpr result load_resource{0x501, "\xBC\xD3\xD4\xD8\xD7\xCA\xD4\xB4"};  // 加载资源
inline constexpr result resource_missing{0x502, "\xD7\xCA\xD4\xB4\xC8\xB1\xCA\xA7"};  // 资源缺失
// Paired with res_data_conflict: this one is about the resource's header, the other about its
// data.
inline constexpr result res_head_conflict{0x509, "\xD7\xCA\xD4\xB4\xCD\xB7\xB3\xE5\xCD\xBB"};  // 资源头冲突
inline constexpr result res_data_conflict{0x50A, "\xD7\xCA\xD4\xB4\xCA\xFD\xBE\xDD\xB3\xE5\xCD\xBB"};  // 资源数据冲突
inline constexpr result load_res_package{0x50C, "\xBC\xD3\xD4\xD8\xD7\xCA\xD4\xB4\xB0\xFC"};  // 加载资源包
inline constexpr result res_not_exist{0x50E, "\xD7\xCA\xD4\xB4\xB2\xBB\xB4\xE6\xD4\xDA"};  // 资源不存在
inline constexpr result invalid_res_item_cfg{0x510, "\xCE\xDE\xD0\xA7\xD7\xCA\xD4\xB4\xCF\xEE\xC5\xE4\xD6\xC3"};  // 无效资源项配置
inline constexpr result res_skipped{0x511, "\xD7\xCA\xD4\xB4\xC2\xD4\xB9\xFD"};  // 资源略过
inline constexpr result res_loader_missing{0x512, "\xD7\xCA\xD4\xB4\xBC\xD3\xD4\xD8\xC6\xF7\xC8\xB1\xCA\xA7"};  // 资源加载器缺失
inline constexpr result res_create_failed{0x513, "\xD7\xCA\xD4\xB4\xB4\xB4\xBD\xA8\xCA\xA7\xB0\xDC"};  // 资源创建失败
inline constexpr result load_controller_failed{0x601, "\xBC\xD3\xD4\xD8\xC6\xC0\xB2\xE2\xBF\xD8\xD6\xC6\xC6\xF7\xCA\xA7\xB0\xDC"};  // 加载评测控制器失败
inline constexpr result pcd_mngr_unreachable{0x602, "\xCE\xDE\xB7\xA8\xBB\xF1\xC8\xA1\xC1\xF7\xB3\xCC\xB9\xDC\xC0\xED\xC6\xF7\xD6\xB8\xD5\xEB"};  // 无法获取流程管理器指针
// The pointer to the data manager is null; data_mngr_unreachable (0x622) instead reports that
// fetching the pointer failed.
inline constexpr result data_mngr_null{0x603, "\xCA\xFD\xBE\xDD\xB9\xDC\xC0\xED\xC6\xF7\xD6\xB8\xD5\xEB\xCE\xAA\xBF\xD5"};  // 数据管理器指针为空
inline constexpr result data_mngr_unreachable{0x622, "\xBB\xF1\xC8\xA1\xCA\xFD\xBE\xDD\xB9\xDC\xC0\xED\xC6\xF7\xD6\xB8\xD5\xEB\xCA\xA7\xB0\xDC"};  // 获取数据管理器指针失败
inline constexpr result pcd_mngr_not_initialised{0x642, "\xC1\xF7\xB3\xCC\xB9\xDC\xC0\xED\xC6\xF7\xC3\xBB\xD3\xD0\xB3\xF5\xCA\xBC\xBB\xAF"};  // 流程管理器没有初始化
inline constexpr result pcd_not_exist{0x643, "\xD6\xB8\xB6\xA8\xB5\xC4\xC1\xF7\xB3\xCC\xB2\xBB\xB4\xE6\xD4\xDA"};  // 指定的流程不存在
inline constexpr result pcd_mngr_reinit{0x644, "\xC1\xF7\xB3\xCC\xB9\xDC\xC0\xED\xC6\xF7\xD6\xD8\xB8\xB4\xB3\xF5\xCA\xBC\xBB\xAF"};  // 流程管理器重复初始化
inline constexpr result pcd_limit_reached{0x645, "\xB3\xAC\xB3\xF6\xC1\xCB\xD7\xEE\xB4\xF3\xC1\xF7\xB3\xCC\xCA\xFD"};  // 超出了最大流程数
inline constexpr result create_pcd_failed{0x646, "\xB4\xB4\xBD\xA8\xC1\xF7\xB3\xCC\xCA\xA7\xB0\xDC"};  // 创建流程失败
inline constexpr result module_instance_failed{0x660, "\xBB\xF1\xB5\xC3\xC4\xA3\xBF\xE9\xCA\xB5\xC0\xFD\xCA\xA7\xB0\xDC"};  // 获得模块实例失败
inline constexpr result module_speech_exception{0x799, "\xC4\xA3\xBF\xE9\xB7\xA2\xC9\xFA\xD3\xEF\xD1\xD4\xC3\xE6\xC3\xB2\xD2\xEC\xB3\xA3"};  // 模块发生语言面貌异常
inline constexpr result data_not_found{0x807, "\xD5\xD2\xB2\xBB\xB5\xBD\xCA\xFD\xBE\xDD"};  // 找不到数据
// The capacity itself is zero, unlike instance_limit_reached, where the permitted number is
// already in use.
inline constexpr result instance_capacity_zero{0x902, "\xCA\xB5\xC0\xFD\xC8\xDD\xC1\xBF\xCE\xAA\xC1\xE3"};  // 实例容量为零
inline constexpr result instance_limit_reached{0x905, "\xCA\xB5\xC0\xFD\xCA\xFD\xC1\xBF\xD2\xD1\xB4\xEF\xC9\xCF\xCF\xDE"};  // 实例数量已达上限
// The texts from here to inst_partly_evaluated all begin with 实例 (instance), which tells them from
// the general codes with similar wording, such as init_failed.
inline constexpr result inst_init_failed{0x2001, "\xCA\xB5\xC0\xFD\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC"};  // 实例初始化失败
inline constexpr result inst_no_paper{0x2003, "\xCA\xB5\xC0\xFD\xC6\xC0\xB2\xE2\xCA\xD4\xBE\xED\xCE\xB4\xC9\xE8\xD6\xC3"};  // 实例评测试卷未设置
inline constexpr result inst_no_repeat_call{0x2004, "\xCA\xB5\xC0\xFD\xBD\xFB\xD6\xB9\xD6\xD8\xB8\xB4\xB5\xF7\xD3\xC3\xB8\xC3\xBD\xD3\xBF\xDA"};  // 实例禁止重复调用该接口
inline constexpr result inst_not_evaluated{0x200D, "\xCA\xB5\xC0\xFD\xCE\xB4\xC6\xC0\xB2\xE2"};  // 实例未评测
inline constexpr result inst_evaluated{0x200E, "\xCA\xB5\xC0\xFD\xD2\xD1\xBE\xAD\xC6\xC0\xB2\xE2"};  // 实例已经评测
inline constexpr result inst_busy{0x200F, "\xCA\xB5\xC0\xFD\xB7\xB1\xC3\xA6"};  // 实例繁忙
inline constexpr result inst_status_invalid{0x2010, "\xCA\xB5\xC0\xFD\xD7\xB4\xCC\xAC\xCE\xDE\xD0\xA7"};  // 实例状态无效
// Stands between inst_not_evaluated and inst_evaluated, so evaluation has three reported states
// and not two.
inline constexpr result inst_partly_evaluated{0x2011, "\xCA\xB5\xC0\xFD\xBD\xF6\xB2\xBF\xB7\xD6\xC6\xC0\xB2\xE2"};  // 实例仅部分评测
// Covers two causes, no speech or too low a volume, which the code cannot tell apart. The comma
// also ends the hex escape before it; a digit or a letter from a to f in that place would be read
// as part of the escape.
inline constexpr result ex_no_speech{0x7001, "\xCE\xDE\xD3\xEF\xD2\xF4,\xBB\xF2\xD2\xF4\xC1\xBF\xCC\xAB\xD0\xA1"};  // 无语音,或音量太小
inline constexpr result ex_abnormal_speech{0x7003, "\xB2\xBB\xD5\xFD\xB3\xA3\xB5\xC4\xD3\xEF\xD2\xF4\xCA\xFD\xBE\xDD"};  // 不正常的语音数据
inline constexpr result ex_unrelated_speech{0x7004, "\xC2\xD2\xCB\xB5"};  // 乱说
// Also a double cause, random reading or serious omissions; speech that is plain nonsense is
// ex_unrelated_speech.
inline constexpr result ex_random_reading{0x7006, "\xC2\xD2\xB6\xC1\xBB\xF2\xD1\xCF\xD6\xD8\xC2\xA9\xB6\xC1"};  // 乱读或严重漏读
inline constexpr result ex_low_snr{0x7008, "\xD0\xC5\xD4\xEB\xB1\xC8\xB5\xCD,\xBB\xF2\xD3\xD0\xD0\xA7\xD3\xEF\xD2\xF4\xB9\xFD\xB6\xCC"};  // 信噪比低,或有效语音过短
// Decimal 28682. decryption gives it for an empty input, a size that is not at least two whole
// blocks, and a trailer that does not match. Data enciphered under another key normally ends here
// too, since its trailer deciphers to noise.
inline constexpr result ex_paper_content{0x700A, "\xCA\xD4\xBE\xED\xC4\xDA\xC8\xDD\xD3\xD0\xCE\xF3"};  // 试卷内容有误
inline constexpr result ex_recording_format{0x700B, "\xC2\xBC\xD2\xF4\xB8\xF1\xCA\xBD\xD3\xD0\xCE\xF3"};  // 录音格式有误
// Worded as advice to the user, to check that the recording device is connected. Its comma is the
// full-width one (A3 AC), so splitting on an ASCII comma works for ex_no_speech but not here.
inline constexpr result ex_no_input{0x7011, "\xC3\xBB\xD3\xD0\xCA\xE4\xC8\xEB\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE2\xC2\xBC\xD2\xF4\xC9\xE8\xB1\xB8\xCA\xC7\xB7\xF1\xC1\xAC\xBD\xD3\xD5\xFD\xB3\xA3"};  // 没有输入，请检测录音设备是否连接正常
inline constexpr result ex_clipping{0x7012, "\xBD\xD8\xB7\xF9"};  // 截幅
inline constexpr result ex_paper_format{0x7015, "\xCA\xD4\xBE\xED\xB8\xF1\xCA\xBD\xD3\xD0\xCE\xF3"};  // 试卷格式有误
// Concerns words missing from the vocabulary; ex_unsupported_words (0x7024) is a separate code for
// words that are not supported.
inline constexpr result ex_oov_words{0x7016, "\xB4\xE6\xD4\xDA\xCE\xB4\xB5\xC7\xC2\xBC\xB4\xCA"};  // 存在未登录词
inline constexpr result ex_adapt_text{0x7017, "\xD7\xD4\xCA\xCA\xD3\xA6\xCE\xC4\xB1\xBE\xB2\xBB\xB7\xFB\xBA\xCF\xD2\xAA\xC7\xF3"};  // 自适应文本不符合要求
inline constexpr result ex_adapt_speech{0x7018, "\xD7\xD4\xCA\xCA\xD3\xA6\xD3\xEF\xD2\xF4\xB2\xBB\xB7\xFB\xBA\xCF\xD2\xAA\xC7\xF3"};  // 自适应语音不符合要求
// Some of the adaptation subtasks did succeed, yet the code is not zero, so a caller that only
// tests for zero treats this as a complete failure.
inline constexpr result ex_adapt_partial{0x7019, "\xBD\xF6\xB2\xBF\xB7\xD6\xD7\xD3\xC8\xCE\xCE\xF1\xD7\xD4\xCA\xCA\xD3\xA6\xB3\xC9\xB9\xA6"};  // 仅部分子任务自适应成功
inline constexpr result ex_untrusted_score{0x7021, "\xB6\xE0\xCF\xB5\xCD\xB3\xBC\xEC\xB2\xE2\xB5\xC4\xB2\xBB\xBF\xC9\xD0\xC5\xB5\xC4\xB7\xD6\xCA\xFD"};  // 多系统检测的不可信的分数
inline constexpr result ex_read_question{0x7022, "\xB6\xC1\xCC\xE2\xC4\xBF"};  // 读题目
inline constexpr result ex_keyword_nonsense{0x7023, "\xC2\xD2\xCB\xB5\xD5\xFD\xB7\xB4\xB9\xD8\xBC\xFC\xB4\xCA"};  // 乱说正反关键词
inline constexpr result ex_unsupported_words{0x7024, "\xB4\xE6\xD4\xDA\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xA5\xB4\xCA"};  // 存在不支持单词
// 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold, and braces forbid such
// a narrowing, hence the cast. The stored value is -2147483648, so the table's ascending order,
// with this entry last, holds only when codes are compared as unsigned.
inline constexpr result fail{static_cast<std::int32_t>(0x80000000u), "FAIL"};  // FAIL
}  // namespace ec

// Every code of the table above with its text, in ascending code order (FAIL last).
inline constexpr result k_code_table[] = {
    ec::ok,
    ec::not_supported,
    ec::invalid_arg,
    ec::data_size,
    ec::already_exists,
    ec::out_of_bounds,
    ec::no_response,
    ec::cancelled,
    ec::cancelling,
    ec::init_failed,
    ec::not_initialised,
    ec::no_more_data,
    ec::version_check_failed,
    ec::invalid_config,
    ec::already_initialised,
    ec::create_instance_failed,
    ec::destroy_instance_failed,
    ec::param_not_set,
    ec::param_type_missing,
    ec::caller_buffer_too_small,
    ec::no_speech_to_evaluate,
    ec::start_procedure_failed,
    ec::illegal_data,
    ec::load_module_failed,
    ec::cfg_mngr_not_initialised,
    ec::unsupported_item_type,
    ec::global_param_file_missing,
    ec::cfg_item_missing,
    ec::invalid_path,
    ec::invalid_handle,
    ec::alloc_failed,
    ec::invalid_pointer,
    ec::null_pointer,
    ec::read_memory,
    ec::out_of_memory,
    ec::buffer_too_small,
    ec::open_file,
    ec::read_file,
    ec::write_file,
    ec::bad_file_path,
    ec::load_resource,
    ec::resource_missing,
    ec::res_head_conflict,
    ec::res_data_conflict,
    ec::load_res_package,
    ec::res_not_exist,
    ec::invalid_res_item_cfg,
    ec::res_skipped,
    ec::res_loader_missing,
    ec::res_create_failed,
    ec::load_controller_failed,
    ec::pcd_mngr_unreachable,
    ec::data_mngr_null,
    ec::data_mngr_unreachable,
    ec::pcd_mngr_not_initialised,
    ec::pcd_not_exist,
    ec::pcd_mngr_reinit,
    ec::pcd_limit_reached,
    ec::create_pcd_failed,
    ec::module_instance_failed,
    ec::module_speech_exception,
    ec::data_not_found,
    ec::instance_capacity_zero,
    ec::instance_limit_reached,
    ec::inst_init_failed,
    ec::inst_no_paper,
    ec::inst_no_repeat_call,
    ec::inst_not_evaluated,
    ec::inst_evaluated,
    ec::inst_busy,
    ec::inst_status_invalid,
    ec::inst_partly_evaluated,
    ec::ex_no_speech,
    ec::ex_abnormal_speech,
    ec::ex_unrelated_speech,
    ec::ex_random_reading,
    ec::ex_low_snr,
    ec::ex_paper_content,
    ec::ex_recording_format,
    ec::ex_no_input,
    ec::ex_clipping,
    ec::ex_paper_format,
    ec::ex_oov_words,
    ec::ex_adapt_text,
    ec::ex_adapt_speech,
    ec::ex_adapt_partial,
    ec::ex_untrusted_score,
    ec::ex_read_question,
    ec::ex_keyword_nonsense,
    ec::ex_unsupported_words,
    ec::fail
};

}  // namespace scom
