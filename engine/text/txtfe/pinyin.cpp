#include "engine/text/txtfe/pinyin.h"

#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

const fe_pinyin_row fe_pinyin_table[fe_pinyin_rows] = {
    {0, 22, "a"}, {0, 29, "ai"}, {0, 38, "an"}, {0, 46, "ang"}, {0, 32, "ao"}, {11, 22, "ba"},
    {11, 29, "bai"}, {11, 38, "ban"}, {11, 46, "bang"}, {11, 32, "bao"}, {11, 30, "bei"}, {11, 42, "ben"},
    {11, 49, "beng"}, {11, 26, "bi"}, {11, 39, "bian"}, {11, 57, "biao"}, {11, 35, "bie"}, {11, 43, "bin"},
    {11, 50, "bing"}, {11, 23, "bo"}, {11, 27, "bu"}, {2, 22, "ca"}, {2, 29, "cai"}, {2, 38, "can"},
    {2, 46, "cang"}, {2, 32, "cao"}, {2, 25, "ce"}, {2, 42, "cen"}, {2, 49, "ceng"}, {8, 22, "cha"},
    {8, 29, "chai"}, {8, 38, "chan"}, {8, 46, "chang"}, {8, 32, "chao"}, {8, 25, "che"}, {8, 42, "chen"},
    {8, 49, "cheng"}, {8, 55, "chi"}, {8, 51, "chong"}, {8, 33, "chou"}, {8, 27, "chu"}, {8, 59, "chuai"},
    {8, 40, "chuan"}, {8, 48, "chuang"}, {8, 31, "chui"}, {8, 44, "chun"}, {8, 24, "chuo"}, {2, 54, "ci"},
    {2, 51, "cong"}, {2, 33, "cou"}, {2, 27, "cu"}, {2, 40, "cuan"}, {2, 31, "cui"}, {2, 44, "cun"},
    {2, 24, "cuo"}, {14, 22, "da"}, {14, 29, "dai"}, {14, 38, "dan"}, {14, 46, "dang"}, {14, 32, "dao"},
    {14, 25, "de"}, {14, 30, "dei"}, {14, 42, "den"}, {14, 49, "deng"}, {14, 26, "di"}, {14, 56, "dia"},
    {14, 39, "dian"}, {14, 57, "diao"}, {14, 35, "die"}, {14, 50, "ding"}, {14, 34, "diu"}, {14, 51, "dong"},
    {14, 33, "dou"}, {14, 27, "du"}, {14, 40, "duan"}, {14, 31, "dui"}, {14, 44, "dun"}, {14, 24, "duo"},
    {0, 25, "e"}, {0, 30, "ei"}, {0, 42, "en"}, {0, 49, "eng"}, {0, 37, "er"}, {13, 22, "fa"},
    {13, 38, "fan"}, {13, 46, "fang"}, {13, 30, "fei"}, {13, 42, "fen"}, {13, 49, "feng"}, {13, 23, "fo"},
    {13, 33, "fou"}, {13, 27, "fu"}, {16, 22, "ga"}, {16, 29, "gai"}, {16, 38, "gan"}, {16, 46, "gang"},
    {16, 32, "gao"}, {16, 25, "ge"}, {16, 30, "gei"}, {16, 42, "gen"}, {16, 49, "geng"}, {16, 51, "gong"},
    {16, 33, "gou"}, {16, 27, "gu"}, {16, 58, "gua"}, {16, 59, "guai"}, {16, 40, "guan"}, {16, 48, "guang"},
    {16, 31, "gui"}, {16, 44, "gun"}, {16, 24, "guo"}, {18, 22, "ha"}, {18, 29, "hai"}, {18, 38, "han"},
    {18, 46, "hang"}, {18, 32, "hao"}, {18, 25, "he"}, {18, 30, "hei"}, {18, 42, "hen"}, {18, 49, "heng"},
    {18, 51, "hong"}, {18, 33, "hou"}, {18, 27, "hu"}, {18, 58, "hua"}, {18, 59, "huai"}, {18, 40, "huan"},
    {18, 48, "huang"}, {18, 31, "hui"}, {18, 44, "hun"}, {18, 24, "huo"}, {4, 26, "ji"}, {4, 56, "jia"},
    {4, 39, "jian"}, {4, 47, "jiang"}, {4, 57, "jiao"}, {4, 35, "jie"}, {4, 43, "jin"}, {4, 50, "jing"},
    {4, 52, "jiong"}, {4, 34, "jiu"}, {4, 28, "ju"}, {4, 41, "juan"}, {4, 36, "jue"}, {4, 45, "jun"},
    {17, 22, "ka"}, {17, 29, "kai"}, {17, 38, "kan"}, {17, 46, "kang"}, {17, 32, "kao"}, {17, 25, "ke"},
    {17, 30, "kei"}, {17, 42, "ken"}, {17, 49, "keng"}, {17, 51, "kong"}, {17, 33, "kou"}, {17, 27, "ku"},
    {17, 58, "kua"}, {17, 59, "kuai"}, {17, 40, "kuan"}, {17, 48, "kuang"}, {17, 31, "kui"}, {17, 44, "kun"},
    {17, 24, "kuo"}, {21, 22, "la"}, {21, 29, "lai"}, {21, 38, "lan"}, {21, 46, "lang"}, {21, 32, "lao"},
    {21, 25, "le"}, {21, 30, "lei"}, {21, 49, "leng"}, {21, 26, "li"}, {21, 56, "lia"}, {21, 39, "lian"},
    {21, 47, "liang"}, {21, 57, "liao"}, {21, 35, "lie"}, {21, 43, "lin"}, {21, 50, "ling"}, {21, 34, "liu"},
    {21, 23, "lo"}, {21, 51, "long"}, {21, 33, "lou"}, {21, 27, "lu"}, {21, 40, "luan"}, {21, 36, "lue"},
    {21, 44, "lun"}, {21, 24, "luo"}, {21, 28, "lv"}, {21, 36, "lve"}, {19, 22, "ma"}, {19, 29, "mai"},
    {19, 38, "man"}, {19, 46, "mang"}, {19, 32, "mao"}, {19, 25, "me"}, {19, 30, "mei"}, {19, 42, "men"},
    {19, 49, "meng"}, {19, 26, "mi"}, {19, 39, "mian"}, {19, 57, "miao"}, {19, 35, "mie"}, {19, 43, "min"},
    {19, 50, "ming"}, {19, 34, "miu"}, {19, 23, "mo"}, {19, 33, "mou"}, {19, 27, "mu"}, {20, 22, "na"},
    {20, 29, "nai"}, {20, 38, "nan"}, {20, 46, "nang"}, {20, 32, "nao"}, {20, 25, "ne"}, {20, 30, "nei"},
    {20, 42, "nen"}, {20, 49, "neng"}, {20, 26, "ni"}, {20, 39, "nian"}, {20, 47, "niang"}, {20, 57, "niao"},
    {20, 35, "nie"}, {20, 43, "nin"}, {20, 50, "ning"}, {20, 34, "niu"}, {20, 51, "nong"}, {20, 33, "nou"},
    {20, 27, "nu"}, {20, 40, "nuan"}, {20, 36, "nue"}, {20, 24, "nuo"}, {20, 28, "nv"}, {0, 23, "o"},
    {0, 33, "ou"}, {12, 22, "pa"}, {12, 29, "pai"}, {12, 38, "pan"}, {12, 46, "pang"}, {12, 32, "pao"},
    {12, 30, "pei"}, {12, 42, "pen"}, {12, 49, "peng"}, {12, 26, "pi"}, {12, 39, "pian"}, {12, 57, "piao"},
    {12, 35, "pie"}, {12, 43, "pin"}, {12, 50, "ping"}, {12, 23, "po"}, {12, 33, "pou"}, {12, 27, "pu"},
    {5, 26, "qi"}, {5, 56, "qia"}, {5, 39, "qian"}, {5, 47, "qiang"}, {5, 57, "qiao"}, {5, 35, "qie"},
    {5, 43, "qin"}, {5, 50, "qing"}, {5, 52, "qiong"}, {5, 34, "qiu"}, {5, 28, "qu"}, {5, 41, "quan"},
    {5, 36, "que"}, {5, 45, "qun"}, {10, 38, "ran"}, {10, 46, "rang"}, {10, 32, "rao"}, {10, 25, "re"},
    {10, 42, "ren"}, {10, 49, "reng"}, {10, 55, "ri"}, {10, 51, "rong"}, {10, 33, "rou"}, {10, 27, "ru"},
    {10, 58, "rua"}, {10, 40, "ruan"}, {10, 31, "rui"}, {10, 44, "run"}, {10, 24, "ruo"}, {3, 22, "sa"},
    {3, 29, "sai"}, {3, 38, "san"}, {3, 46, "sang"}, {3, 32, "sao"}, {3, 25, "se"}, {3, 42, "sen"},
    {3, 49, "seng"}, {9, 22, "sha"}, {9, 29, "shai"}, {9, 38, "shan"}, {9, 46, "shang"}, {9, 32, "shao"},
    {9, 25, "she"}, {9, 30, "shei"}, {9, 42, "shen"}, {9, 49, "sheng"}, {9, 55, "shi"}, {9, 33, "shou"},
    {9, 27, "shu"}, {9, 58, "shua"}, {9, 59, "shuai"}, {9, 40, "shuan"}, {9, 48, "shuang"}, {9, 31, "shui"},
    {9, 44, "shun"}, {9, 24, "shuo"}, {3, 54, "si"}, {3, 51, "song"}, {3, 33, "sou"}, {3, 27, "su"},
    {3, 40, "suan"}, {3, 31, "sui"}, {3, 44, "sun"}, {3, 24, "suo"}, {15, 22, "ta"}, {15, 29, "tai"},
    {15, 38, "tan"}, {15, 46, "tang"}, {15, 32, "tao"}, {15, 25, "te"}, {15, 30, "tei"}, {15, 49, "teng"},
    {15, 26, "ti"}, {15, 39, "tian"}, {15, 57, "tiao"}, {15, 35, "tie"}, {15, 50, "ting"}, {15, 51, "tong"},
    {15, 33, "tou"}, {15, 27, "tu"}, {15, 40, "tuan"}, {15, 31, "tui"}, {15, 44, "tun"}, {15, 24, "tuo"},
    {0, 58, "wa"}, {0, 59, "wai"}, {0, 40, "wan"}, {0, 48, "wang"}, {0, 31, "wei"}, {0, 44, "wen"},
    {0, 53, "weng"}, {0, 24, "wo"}, {0, 27, "wu"}, {6, 26, "xi"}, {6, 56, "xia"}, {6, 39, "xian"},
    {6, 47, "xiang"}, {6, 57, "xiao"}, {6, 35, "xie"}, {6, 43, "xin"}, {6, 50, "xing"}, {6, 52, "xiong"},
    {6, 34, "xiu"}, {6, 28, "xu"}, {6, 41, "xuan"}, {6, 36, "xue"}, {6, 45, "xun"}, {0, 56, "ya"},
    {0, 39, "yan"}, {0, 47, "yang"}, {0, 57, "yao"}, {0, 35, "ye"}, {0, 26, "yi"}, {0, 43, "yin"},
    {0, 50, "ying"}, {0, 64, "yo"}, {0, 52, "yong"}, {0, 34, "you"}, {0, 28, "yu"}, {0, 41, "yuan"},
    {0, 36, "yue"}, {0, 45, "yun"}, {1, 22, "za"}, {1, 29, "zai"}, {1, 38, "zan"}, {1, 46, "zang"},
    {1, 32, "zao"}, {1, 25, "ze"}, {1, 30, "zei"}, {1, 42, "zen"}, {1, 49, "zeng"}, {7, 22, "zha"},
    {7, 29, "zhai"}, {7, 38, "zhan"}, {7, 46, "zhang"}, {7, 32, "zhao"}, {7, 25, "zhe"}, {7, 30, "zhei"},
    {7, 42, "zhen"}, {7, 49, "zheng"}, {7, 55, "zhi"}, {7, 51, "zhong"}, {7, 33, "zhou"}, {7, 27, "zhu"},
    {7, 58, "zhua"}, {7, 59, "zhuai"}, {7, 40, "zhuan"}, {7, 48, "zhuang"}, {7, 31, "zhui"}, {7, 44, "zhun"},
    {7, 24, "zhuo"}, {1, 54, "zi"}, {1, 51, "zong"}, {1, 33, "zou"}, {1, 27, "zu"}, {1, 40, "zuan"},
    {1, 31, "zui"}, {1, 44, "zun"}, {1, 24, "zuo"}, {2, 30, "cei"}, {8, 58, "chua"}, {13, 57, "fiao"},
    {20, 44, "nun"}, {0, 61, "hm"}, {0, 63, "hng"}, {0, 61, "fm"}, {0, 62, "fn"}, {0, 63, "fng"},
    {0, 60, "eh"}, {11, 23, "b"}, {12, 23, "p"}, {19, 23, "m"}, {13, 23, "f"}, {14, 25, "d"},
    {15, 25, "t"}, {20, 25, "n"}, {21, 25, "l"}, {16, 25, "g"}, {17, 25, "k"}, {18, 25, "h"},
    {4, 26, "j"}, {5, 26, "q"}, {6, 26, "x"}, {7, 55, "zh"}, {8, 55, "ch"}, {9, 55, "sh"},
    {10, 55, "r"}, {1, 54, "z"}, {2, 54, "c"}, {3, 54, "s"}, {0, 26, "i"}, {0, 27, "u"},
    {0, 28, "v"}, {0, 56, "ia"}, {0, 35, "ie"}, {0, 57, "iao"}, {0, 34, "iu"}, {0, 39, "ian"},
    {0, 43, "in"}, {0, 47, "iang"}, {0, 50, "ing"}, {0, 64, "io"}, {0, 52, "iong"}, {0, 58, "ua"},
    {0, 24, "uo"}, {0, 59, "uai"}, {0, 31, "ui"}, {0, 40, "uan"}, {0, 44, "un"}, {0, 48, "uang"},
    {0, 53, "ueng"}, {0, 36, "ve"}, {0, 41, "van"}, {0, 45, "vn"}, {0, 29, "yai"}, {0, 65, "aor"},
    {0, 66, "ar"}, {11, 65, "baor"}, {11, 66, "bar"}, {11, 37, "ber"}, {11, 67, "biaor"}, {11, 68, "biar"},
    {11, 69, "bier"}, {11, 72, "bor"}, {11, 77, "bur"}, {2, 65, "caor"}, {2, 66, "car"}, {2, 37, "cer"},
    {8, 65, "chaor"}, {8, 66, "char"}, {8, 37, "cher"}, {8, 72, "chor"}, {8, 73, "chour"}, {8, 74, "chuar"},
    {8, 75, "chuer"}, {8, 76, "chuor"}, {8, 77, "chur"}, {2, 72, "cor"}, {2, 73, "cour"}, {2, 74, "cuar"},
    {2, 75, "cuer"}, {2, 76, "cuor"}, {2, 77, "cur"}, {14, 65, "daor"}, {14, 66, "dar"}, {14, 37, "der"},
    {14, 67, "diaor"}, {14, 68, "diar"}, {14, 69, "dier"}, {14, 71, "diur"}, {14, 72, "dor"}, {14, 73, "dour"},
    {14, 74, "duar"}, {14, 75, "duer"}, {14, 76, "duor"}, {14, 77, "dur"}, {13, 66, "far"}, {13, 37, "fer"},
    {13, 67, "fiaor"}, {13, 72, "for"}, {13, 73, "four"}, {13, 77, "fur"}, {16, 65, "gaor"}, {16, 66, "gar"},
    {16, 37, "ger"}, {16, 72, "gor"}, {16, 73, "gour"}, {16, 74, "guar"}, {16, 75, "guer"}, {16, 76, "guor"},
    {16, 77, "gur"}, {18, 65, "haor"}, {18, 66, "har"}, {18, 37, "her"}, {18, 72, "hor"}, {18, 73, "hour"},
    {18, 74, "huar"}, {18, 75, "huer"}, {18, 76, "huor"}, {18, 77, "hur"}, {4, 67, "jiaor"}, {4, 68, "jiar"},
    {4, 69, "jier"}, {4, 70, "jior"}, {4, 71, "jiour"}, {4, 78, "juar"}, {4, 79, "juer"}, {17, 65, "kaor"},
    {17, 66, "kar"}, {17, 37, "ker"}, {17, 72, "kor"}, {17, 73, "kour"}, {17, 74, "kuar"}, {17, 75, "kuer"},
    {17, 76, "kuor"}, {17, 77, "kur"}, {21, 65, "laor"}, {21, 66, "lar"}, {21, 37, "ler"}, {21, 67, "liaor"},
    {21, 68, "liar"}, {21, 69, "lier"}, {21, 71, "liour"}, {21, 72, "lor"}, {21, 73, "lour"}, {21, 74, "luar"},
    {21, 75, "luer"}, {21, 76, "luor"}, {21, 77, "lur"}, {21, 79, "lver"}, {19, 65, "maor"}, {19, 66, "mar"},
    {19, 37, "mer"}, {19, 67, "miaor"}, {19, 68, "miar"}, {19, 69, "mier"}, {19, 71, "miour"}, {19, 72, "mor"},
    {19, 73, "mour"}, {19, 77, "mur"}, {20, 65, "naor"}, {20, 66, "nar"}, {20, 37, "ner"}, {20, 67, "niaor"},
    {20, 68, "niar"}, {20, 69, "nier"}, {20, 71, "niour"}, {20, 72, "nor"}, {20, 73, "nour"}, {20, 74, "nuar"},
    {20, 75, "nuer"}, {20, 76, "nuor"}, {20, 77, "nur"}, {20, 79, "nver"}, {0, 72, "or"}, {0, 73, "our"},
    {12, 65, "paor"}, {12, 66, "par"}, {12, 37, "per"}, {12, 67, "piaor"}, {12, 68, "piar"}, {12, 69, "pier"},
    {12, 72, "por"}, {12, 73, "pour"}, {12, 77, "pur"}, {5, 67, "qiaor"}, {5, 68, "qiar"}, {5, 69, "qier"},
    {5, 70, "qior"}, {5, 71, "qiour"}, {5, 78, "quar"}, {5, 79, "quer"}, {10, 65, "raor"}, {10, 66, "rar"},
    {10, 37, "rer"}, {10, 72, "ror"}, {10, 73, "rour"}, {10, 74, "ruar"}, {10, 75, "ruer"}, {10, 76, "ruor"},
    {10, 77, "rur"}, {3, 65, "saor"}, {3, 66, "sar"}, {3, 37, "ser"}, {9, 65, "shaor"}, {9, 66, "shar"},
    {9, 37, "sher"}, {9, 73, "shour"}, {9, 74, "shuar"}, {9, 75, "shuer"}, {9, 76, "shuor"}, {9, 77, "shur"},
    {3, 72, "sor"}, {3, 73, "sour"}, {3, 74, "suar"}, {3, 75, "suer"}, {3, 76, "suor"}, {3, 77, "sur"},
    {15, 65, "taor"}, {15, 66, "tar"}, {15, 37, "ter"}, {15, 67, "tiaor"}, {15, 68, "tiar"}, {15, 69, "tier"},
    {15, 72, "tor"}, {15, 73, "tour"}, {15, 74, "tuar"}, {15, 75, "tuer"}, {15, 76, "tuor"}, {15, 77, "tur"},
    {0, 74, "war"}, {0, 75, "wer"}, {0, 76, "wor"}, {0, 77, "wur"}, {6, 67, "xiaor"}, {6, 68, "xiar"},
    {6, 69, "xier"}, {6, 70, "xior"}, {6, 71, "xiour"}, {6, 78, "xuar"}, {6, 79, "xuer"}, {0, 67, "yaor"},
    {0, 68, "yar"}, {0, 69, "yer"}, {0, 70, "yor"}, {0, 71, "your"}, {0, 78, "yuar"}, {0, 79, "yuer"},
    {1, 65, "zaor"}, {1, 66, "zar"}, {1, 37, "zer"}, {7, 65, "zhaor"}, {7, 66, "zhar"}, {7, 37, "zher"},
    {7, 72, "zhor"}, {7, 73, "zhour"}, {7, 74, "zhuar"}, {7, 75, "zhuer"}, {7, 76, "zhuor"}, {7, 77, "zhur"},
    {1, 72, "zor"}, {1, 73, "zour"}, {1, 74, "zuar"}, {1, 75, "zuer"}, {1, 76, "zuor"}, {1, 77, "zur"},
    {11, 60, "beh"}, {14, 60, "deh"}, {18, 26, "hi"}, {18, 60, "heh"}, {17, 60, "keh"}, {17, 26, "ki"},
    {16, 60, "geh"}, {16, 26, "gi"}, {19, 60, "meh"}, {20, 60, "neh"}, {12, 60, "peh"}, {10, 22, "ra"},
    {10, 60, "reh"}, {10, 55, "rI"}, {3, 54, "sI"}, {15, 60, "teh"}, {1, 54, "zI"}, {0, 51, "ong"},
};

namespace {
constexpr std::uint8_t vowel = 0x80;
constexpr std::uint8_t class_of(int code) {
  return (code >= 22 && code <= 80) || (code >= 107 && code <= 127) ? vowel : 0;
}
}  // namespace

const std::uint8_t fe_phone_classes[128] = {
#define FE_C8(b) class_of(b), class_of(b + 1), class_of(b + 2), class_of(b + 3), class_of(b + 4), class_of(b + 5), class_of(b + 6), class_of(b + 7)
    FE_C8(0),  FE_C8(8),  FE_C8(16), FE_C8(24), FE_C8(32),  FE_C8(40),  FE_C8(48),  FE_C8(56),
    FE_C8(64), FE_C8(72), FE_C8(80), FE_C8(88), FE_C8(96), FE_C8(104), FE_C8(112), FE_C8(120),
#undef FE_C8
};

bool fe_phone_is_vowel(int code) { return code >= 1 && code <= 127 && (fe_phone_classes[code] & vowel) != 0; }
bool fe_phone_is_consonant(int code) { return code >= 1 && code <= 127 && (fe_phone_classes[code] & vowel) == 0; }

std::uint8_t fe_tone_code(int field) { return field >= 1 && field <= 9 ? static_cast<std::uint8_t>(field + 4) : 0; }

std::uint8_t fe_pinyin_decode(fe_cn_syll* syllable, std::uint16_t code, std::uint8_t* initial, std::uint8_t* final_) {
  const int number = (code >> 4) & 0x7ff;
  const std::uint8_t tone = fe_tone_code(code & 0xf);
  std::uint8_t i = 0, f = 0;
  if (number >= 1 && number <= fe_pinyin_rows) {
    i = fe_pinyin_table[number - 1].initial;
    f = fe_pinyin_table[number - 1].final_;
  }
  if (initial != nullptr) *initial = i;
  if (final_ != nullptr) *final_ = f;
  if (syllable != nullptr) syllable->tone = tone;
  return tone;
}

std::uint16_t fe_pinyin_find(const char* text, int length) {
  if (text == nullptr || length <= 0) return 0xffff;
  for (int row = 0; row < fe_pinyin_rows; ++row) {
    const char* t = fe_pinyin_table[row].text;
    int i = 0;
    while (i < length && t[i] != 0 && t[i] == text[i]) ++i;
    if (i == length && t[i] == 0) return static_cast<std::uint16_t>(row);
  }
  return 0xffff;
}

std::uint16_t fe_pinyin_parse(const char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  int tone = 5;
  if (text[length - 1] >= '1' && text[length - 1] <= '5') {
    tone = text[length - 1] - '0';
    --length;
  }
  const std::uint16_t row = fe_pinyin_find(text, length);
  if (row == 0xffff) return 0;
  return fe_pinyin_code(row, tone);
}

int fe_pinyin_text(std::uint16_t code, char* out, int capacity) {
  const int number = (code >> 4) & 0x7ff;
  const std::uint8_t tone = fe_tone_code(code & 0xf);
  if (number < 1 || number > fe_pinyin_rows || capacity < 1) return 0;
  const char* t = fe_pinyin_table[number - 1].text;
  int n = 0;
  while (t[n] != 0 && n + 2 < capacity) {
    out[n] = t[n];
    ++n;
  }
  if (tone != 0 && n + 1 < capacity) out[n++] = static_cast<char>('0' + (tone >= 10 ? tone - 9 : tone - 4));
  out[n] = 0;
  return n;
}

}  // namespace txtfe
