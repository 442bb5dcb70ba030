/*
 * Maps between packed syllable codes, spellings and phone numbers for pinyin and jyutping, and
 * names phones and part-of-speech tags. A spelling is looked up to get a table row; a code carries
 * that row plus one above four tone bits, and the split functions turn it back into an initial, a
 * final and a tone byte. The reverse path goes from an initial and final to a row, and from there
 * to text. All the tables are constant and positions in them serve as identifiers, so their order
 * is part of the data format.
 */
#include "engine/text/normalise/phones.h"

#include <cstring>

namespace {

// One spelling with its two phone numbers, both of which index phone_labels. An initial of 0 means
// the syllable has no separate initial: "an" is {0, 38}, while "ban" is {11, 38}.
struct syllable_row {
  std::uint8_t initial;
  std::uint8_t final_;
  const char* text;
};

// The index is the phone number. Numbers 1 to 80 serve the pinyin rows, 81 to 127 are English
// phones, 128 to 242 serve the jyutping rows, and the last four are markers. Labels repeat between
// the sets ("s" is 3, 81 and 204), so a label alone does not identify a phone. Inserting an entry
// would shift the rows below and the ranges tested in phone_class.
const char* const phone_labels[247] = {
    "XX", "z", "c", "s", "j", "q", "x", "zh", "ch", "sh", "r", "b", "p", "f", "d", "t", "g", "k", "h", "m", "n", "l",
    "a", "o", "uo", "e", "i", "u", "v", "ai", "ei", "uei", "ao", "ou", "iou", "ie", "ve", "er", "an", "ian", "uan",
    "van", "en", "in", "uen", "vn", "ang", "iang", "uang", "eng", "ing", "ong", "iong", "ueng", "ii", "iii", "ia",
    "iao", "ua", "uai", "eh", "fm", "fn", "fng", "io", "aor", "ar", "iaor", "iar", "ier", "ior", "iour", "or", "our",
    "uar", "uer", "uor", "ur", "var", "ver", "iai", "s", "dh", "th", "z", "jh", "zh", "ch", "sh", "r", "f", "v", "b",
    "p", "d", "t", "g", "k", "hh", "dr", "tr", "m", "n", "l", "ng", "y", "w", "el", "aa", "ah", "aw", "ay", "oo",
    "oy", "ao", "ae", "eh", "ey", "ar", "ax", "ow", "er", "ih", "ir", "iy", "uh", "ur", "uw", "aa", "aai", "aak",
    "aam", "aan", "aang", "aap", "aat", "aau", "ai", "ak", "am", "an", "ang", "ap", "at", "au", "b", "c", "d", "e",
    "ei", "ek", "eng", "eoi", "eon", "eot", "f", "fm", "fng", "g", "gw", "h", "i", "iaa", "iai", "iam", "ian", "iap",
    "iat", "iau", "ie", "ieng", "ieoi", "ieon", "ik", "im", "in", "ing", "ioek", "ioeng", "ip", "it", "iu", "iuk",
    "iung", "iyu", "iyun", "iyut", "k", "kw", "l", "m", "n", "ng", "o", "oe", "oek", "oeng", "oi", "ok", "on", "ong",
    "ot", "ou", "p", "s", "t", "u", "uaa", "uaai", "uaak", "uaan", "uaang", "uaat", "uai", "uan", "uang", "uat", "ui",
    "uik", "uing", "uk", "un", "ung", "uo", "uok", "uong", "ut", "yu", "yun", "yut", "z", "ep", "eu", "iaai", "iaak",
    "iaang", "iaap", "iaau", "iek", "io", "uak", "ue", "uet", "sp", "sil", "Head", "Tail",
};

// Row numbers are stored inside syllable codes, so new rows belong at the end. Order also decides
// which spelling wins when several rows share a pair of phones: "bo" stands before the bare "b"
// and "ya" before "ia", so a search by phones finds the full syllable first. Spelling and phones
// can differ: "ju" uses final 28, "v", and "wan" has no initial and final 40, "uan". Case matters
// too, since "ri" and "rI" are separate rows.
const syllable_row pinyin_rows[698] = {
    {0, 22, "a"}, {0, 29, "ai"}, {0, 38, "an"}, {0, 46, "ang"}, {0, 32, "ao"}, {11, 22, "ba"}, {11, 29, "bai"},
    {11, 38, "ban"}, {11, 46, "bang"}, {11, 32, "bao"}, {11, 30, "bei"}, {11, 42, "ben"}, {11, 49, "beng"},
    {11, 26, "bi"}, {11, 39, "bian"}, {11, 57, "biao"}, {11, 35, "bie"}, {11, 43, "bin"}, {11, 50, "bing"},
    {11, 23, "bo"}, {11, 27, "bu"}, {2, 22, "ca"}, {2, 29, "cai"}, {2, 38, "can"}, {2, 46, "cang"}, {2, 32, "cao"},
    {2, 25, "ce"}, {2, 42, "cen"}, {2, 49, "ceng"}, {8, 22, "cha"}, {8, 29, "chai"}, {8, 38, "chan"},
    {8, 46, "chang"}, {8, 32, "chao"}, {8, 25, "che"}, {8, 42, "chen"}, {8, 49, "cheng"}, {8, 55, "chi"},
    {8, 51, "chong"}, {8, 33, "chou"}, {8, 27, "chu"}, {8, 59, "chuai"}, {8, 40, "chuan"}, {8, 48, "chuang"},
    {8, 31, "chui"}, {8, 44, "chun"}, {8, 24, "chuo"}, {2, 54, "ci"}, {2, 51, "cong"}, {2, 33, "cou"}, {2, 27, "cu"},
    {2, 40, "cuan"}, {2, 31, "cui"}, {2, 44, "cun"}, {2, 24, "cuo"}, {14, 22, "da"}, {14, 29, "dai"}, {14, 38, "dan"},
    {14, 46, "dang"}, {14, 32, "dao"}, {14, 25, "de"}, {14, 30, "dei"}, {14, 42, "den"}, {14, 49, "deng"},
    {14, 26, "di"}, {14, 56, "dia"}, {14, 39, "dian"}, {14, 57, "diao"}, {14, 35, "die"}, {14, 50, "ding"},
    {14, 34, "diu"}, {14, 51, "dong"}, {14, 33, "dou"}, {14, 27, "du"}, {14, 40, "duan"}, {14, 31, "dui"},
    {14, 44, "dun"}, {14, 24, "duo"}, {0, 25, "e"}, {0, 30, "ei"}, {0, 42, "en"}, {0, 49, "eng"}, {0, 37, "er"},
    {13, 22, "fa"}, {13, 38, "fan"}, {13, 46, "fang"}, {13, 30, "fei"}, {13, 42, "fen"}, {13, 49, "feng"},
    {13, 23, "fo"}, {13, 33, "fou"}, {13, 27, "fu"}, {16, 22, "ga"}, {16, 29, "gai"}, {16, 38, "gan"},
    {16, 46, "gang"}, {16, 32, "gao"}, {16, 25, "ge"}, {16, 30, "gei"}, {16, 42, "gen"}, {16, 49, "geng"},
    {16, 51, "gong"}, {16, 33, "gou"}, {16, 27, "gu"}, {16, 58, "gua"}, {16, 59, "guai"}, {16, 40, "guan"},
    {16, 48, "guang"}, {16, 31, "gui"}, {16, 44, "gun"}, {16, 24, "guo"}, {18, 22, "ha"}, {18, 29, "hai"},
    {18, 38, "han"}, {18, 46, "hang"}, {18, 32, "hao"}, {18, 25, "he"}, {18, 30, "hei"}, {18, 42, "hen"},
    {18, 49, "heng"}, {18, 51, "hong"}, {18, 33, "hou"}, {18, 27, "hu"}, {18, 58, "hua"}, {18, 59, "huai"},
    {18, 40, "huan"}, {18, 48, "huang"}, {18, 31, "hui"}, {18, 44, "hun"}, {18, 24, "huo"}, {4, 26, "ji"},
    {4, 56, "jia"}, {4, 39, "jian"}, {4, 47, "jiang"}, {4, 57, "jiao"}, {4, 35, "jie"}, {4, 43, "jin"},
    {4, 50, "jing"}, {4, 52, "jiong"}, {4, 34, "jiu"}, {4, 28, "ju"}, {4, 41, "juan"}, {4, 36, "jue"}, {4, 45, "jun"},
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
    {20, 27, "nu"}, {20, 40, "nuan"}, {20, 36, "nue"}, {20, 24, "nuo"}, {20, 28, "nv"}, {0, 23, "o"}, {0, 33, "ou"},
    {12, 22, "pa"}, {12, 29, "pai"}, {12, 38, "pan"}, {12, 46, "pang"}, {12, 32, "pao"}, {12, 30, "pei"},
    {12, 42, "pen"}, {12, 49, "peng"}, {12, 26, "pi"}, {12, 39, "pian"}, {12, 57, "piao"}, {12, 35, "pie"},
    {12, 43, "pin"}, {12, 50, "ping"}, {12, 23, "po"}, {12, 33, "pou"}, {12, 27, "pu"}, {5, 26, "qi"}, {5, 56, "qia"},
    {5, 39, "qian"}, {5, 47, "qiang"}, {5, 57, "qiao"}, {5, 35, "qie"}, {5, 43, "qin"}, {5, 50, "qing"},
    {5, 52, "qiong"}, {5, 34, "qiu"}, {5, 28, "qu"}, {5, 41, "quan"}, {5, 36, "que"}, {5, 45, "qun"}, {10, 38, "ran"},
    {10, 46, "rang"}, {10, 32, "rao"}, {10, 25, "re"}, {10, 42, "ren"}, {10, 49, "reng"}, {10, 55, "ri"},
    {10, 51, "rong"}, {10, 33, "rou"}, {10, 27, "ru"}, {10, 58, "rua"}, {10, 40, "ruan"}, {10, 31, "rui"},
    {10, 44, "run"}, {10, 24, "ruo"}, {3, 22, "sa"}, {3, 29, "sai"}, {3, 38, "san"}, {3, 46, "sang"}, {3, 32, "sao"},
    {3, 25, "se"}, {3, 42, "sen"}, {3, 49, "seng"}, {9, 22, "sha"}, {9, 29, "shai"}, {9, 38, "shan"},
    {9, 46, "shang"}, {9, 32, "shao"}, {9, 25, "she"}, {9, 30, "shei"}, {9, 42, "shen"}, {9, 49, "sheng"},
    {9, 55, "shi"}, {9, 33, "shou"}, {9, 27, "shu"}, {9, 58, "shua"}, {9, 59, "shuai"}, {9, 40, "shuan"},
    {9, 48, "shuang"}, {9, 31, "shui"}, {9, 44, "shun"}, {9, 24, "shuo"}, {3, 54, "si"}, {3, 51, "song"},
    {3, 33, "sou"}, {3, 27, "su"}, {3, 40, "suan"}, {3, 31, "sui"}, {3, 44, "sun"}, {3, 24, "suo"}, {15, 22, "ta"},
    {15, 29, "tai"}, {15, 38, "tan"}, {15, 46, "tang"}, {15, 32, "tao"}, {15, 25, "te"}, {15, 30, "tei"},
    {15, 49, "teng"}, {15, 26, "ti"}, {15, 39, "tian"}, {15, 57, "tiao"}, {15, 35, "tie"}, {15, 50, "ting"},
    {15, 51, "tong"}, {15, 33, "tou"}, {15, 27, "tu"}, {15, 40, "tuan"}, {15, 31, "tui"}, {15, 44, "tun"},
    {15, 24, "tuo"}, {0, 58, "wa"}, {0, 59, "wai"}, {0, 40, "wan"}, {0, 48, "wang"}, {0, 31, "wei"}, {0, 44, "wen"},
    {0, 53, "weng"}, {0, 24, "wo"}, {0, 27, "wu"}, {6, 26, "xi"}, {6, 56, "xia"}, {6, 39, "xian"}, {6, 47, "xiang"},
    {6, 57, "xiao"}, {6, 35, "xie"}, {6, 43, "xin"}, {6, 50, "xing"}, {6, 52, "xiong"}, {6, 34, "xiu"}, {6, 28, "xu"},
    {6, 41, "xuan"}, {6, 36, "xue"}, {6, 45, "xun"}, {0, 56, "ya"}, {0, 39, "yan"}, {0, 47, "yang"}, {0, 57, "yao"},
    {0, 35, "ye"}, {0, 26, "yi"}, {0, 43, "yin"}, {0, 50, "ying"}, {0, 64, "yo"}, {0, 52, "yong"}, {0, 34, "you"},
    {0, 28, "yu"}, {0, 41, "yuan"}, {0, 36, "yue"}, {0, 45, "yun"}, {1, 22, "za"}, {1, 29, "zai"}, {1, 38, "zan"},
    {1, 46, "zang"}, {1, 32, "zao"}, {1, 25, "ze"}, {1, 30, "zei"}, {1, 42, "zen"}, {1, 49, "zeng"}, {7, 22, "zha"},
    {7, 29, "zhai"}, {7, 38, "zhan"}, {7, 46, "zhang"}, {7, 32, "zhao"}, {7, 25, "zhe"}, {7, 30, "zhei"},
    {7, 42, "zhen"}, {7, 49, "zheng"}, {7, 55, "zhi"}, {7, 51, "zhong"}, {7, 33, "zhou"}, {7, 27, "zhu"},
    {7, 58, "zhua"}, {7, 59, "zhuai"}, {7, 40, "zhuan"}, {7, 48, "zhuang"}, {7, 31, "zhui"}, {7, 44, "zhun"},
    {7, 24, "zhuo"}, {1, 54, "zi"}, {1, 51, "zong"}, {1, 33, "zou"}, {1, 27, "zu"}, {1, 40, "zuan"}, {1, 31, "zui"},
    {1, 44, "zun"}, {1, 24, "zuo"}, {2, 30, "cei"}, {8, 58, "chua"}, {13, 57, "fiao"}, {20, 44, "nun"},
    {18, 61, "hm"}, {18, 63, "hng"}, {0, 61, "fm"}, {0, 62, "fn"}, {0, 63, "fng"}, {0, 60, "eh"}, {11, 23, "b"},
    {12, 23, "p"}, {19, 23, "m"}, {13, 23, "f"}, {14, 25, "d"}, {15, 25, "t"}, {20, 25, "n"}, {21, 25, "l"},
    {16, 25, "g"}, {17, 25, "k"}, {18, 25, "h"}, {4, 26, "j"}, {5, 26, "q"}, {6, 26, "x"}, {7, 55, "zh"},
    {8, 55, "ch"}, {9, 55, "sh"}, {10, 55, "r"}, {1, 54, "z"}, {2, 54, "c"}, {3, 54, "s"}, {0, 26, "i"}, {0, 27, "u"},
    {0, 28, "v"}, {0, 56, "ia"}, {0, 35, "ie"}, {0, 57, "iao"}, {0, 34, "iu"}, {0, 39, "ian"}, {0, 43, "in"},
    {0, 47, "iang"}, {0, 50, "ing"}, {0, 64, "io"}, {0, 52, "iong"}, {0, 58, "ua"}, {0, 24, "uo"}, {0, 59, "uai"},
    {0, 31, "ui"}, {0, 40, "uan"}, {0, 44, "un"}, {0, 48, "uang"}, {0, 53, "ueng"}, {0, 36, "ve"}, {0, 41, "van"},
    {0, 45, "vn"}, {0, 35, "yai"}, {0, 65, "aor"}, {0, 66, "ar"}, {11, 65, "baor"}, {11, 66, "bar"}, {11, 37, "ber"},
    {11, 67, "biaor"}, {11, 68, "biar"}, {11, 69, "bier"}, {11, 72, "bor"}, {11, 77, "bur"}, {2, 65, "caor"},
    {2, 66, "car"}, {2, 37, "cer"}, {8, 65, "chaor"}, {8, 66, "char"}, {8, 37, "cher"}, {8, 72, "chor"},
    {8, 73, "chour"}, {8, 74, "chuar"}, {8, 75, "chuer"}, {8, 76, "chuor"}, {8, 77, "chur"}, {2, 72, "cor"},
    {2, 73, "cour"}, {2, 74, "cuar"}, {2, 75, "cuer"}, {2, 76, "cuor"}, {2, 77, "cur"}, {14, 65, "daor"},
    {14, 66, "dar"}, {14, 37, "der"}, {14, 67, "diaor"}, {14, 68, "diar"}, {14, 69, "dier"}, {14, 71, "diur"},
    {14, 72, "dor"}, {14, 73, "dour"}, {14, 74, "duar"}, {14, 75, "duer"}, {14, 76, "duor"}, {14, 77, "dur"},
    {13, 66, "far"}, {13, 37, "fer"}, {13, 67, "fiaor"}, {13, 72, "for"}, {13, 73, "four"}, {13, 77, "fur"},
    {16, 65, "gaor"}, {16, 66, "gar"}, {16, 37, "ger"}, {16, 72, "gor"}, {16, 73, "gour"}, {16, 74, "guar"},
    {16, 75, "guer"}, {16, 76, "guor"}, {16, 77, "gur"}, {18, 65, "haor"}, {18, 66, "har"}, {18, 37, "her"},
    {18, 72, "hor"}, {18, 73, "hour"}, {18, 74, "huar"}, {18, 75, "huer"}, {18, 76, "huor"}, {18, 77, "hur"},
    {4, 67, "jiaor"}, {4, 68, "jiar"}, {4, 69, "jier"}, {4, 70, "jior"}, {4, 71, "jiour"}, {4, 78, "juar"},
    {4, 79, "juer"}, {17, 65, "kaor"}, {17, 66, "kar"}, {17, 37, "ker"}, {17, 72, "kor"}, {17, 73, "kour"},
    {17, 74, "kuar"}, {17, 75, "kuer"}, {17, 76, "kuor"}, {17, 77, "kur"}, {21, 65, "laor"}, {21, 66, "lar"},
    {21, 37, "ler"}, {21, 67, "liaor"}, {21, 68, "liar"}, {21, 69, "lier"}, {21, 71, "liour"}, {21, 72, "lor"},
    {21, 73, "lour"}, {21, 74, "luar"}, {21, 75, "luer"}, {21, 76, "luor"}, {21, 77, "lur"}, {21, 79, "lver"},
    {19, 65, "maor"}, {19, 66, "mar"}, {19, 37, "mer"}, {19, 67, "miaor"}, {19, 68, "miar"}, {19, 69, "mier"},
    {19, 71, "miour"}, {19, 72, "mor"}, {19, 73, "mour"}, {19, 77, "mur"}, {20, 65, "naor"}, {20, 66, "nar"},
    {20, 37, "ner"}, {20, 67, "niaor"}, {20, 68, "niar"}, {20, 69, "nier"}, {20, 71, "niour"}, {20, 72, "nor"},
    {20, 73, "nour"}, {20, 74, "nuar"}, {20, 75, "nuer"}, {20, 76, "nuor"}, {20, 77, "nur"}, {20, 79, "nver"},
    {0, 72, "or"}, {0, 73, "our"}, {12, 65, "paor"}, {12, 66, "par"}, {12, 37, "per"}, {12, 67, "piaor"},
    {12, 68, "piar"}, {12, 69, "pier"}, {12, 72, "por"}, {12, 73, "pour"}, {12, 77, "pur"}, {5, 67, "qiaor"},
    {5, 68, "qiar"}, {5, 69, "qier"}, {5, 70, "qior"}, {5, 71, "qiour"}, {5, 78, "quar"}, {5, 79, "quer"},
    {10, 65, "raor"}, {10, 66, "rar"}, {10, 37, "rer"}, {10, 72, "ror"}, {10, 73, "rour"}, {10, 74, "ruar"},
    {10, 75, "ruer"}, {10, 76, "ruor"}, {10, 77, "rur"}, {3, 65, "saor"}, {3, 66, "sar"}, {3, 37, "ser"},
    {9, 65, "shaor"}, {9, 66, "shar"}, {9, 37, "sher"}, {9, 73, "shour"}, {9, 74, "shuar"}, {9, 75, "shuer"},
    {9, 76, "shuor"}, {9, 77, "shur"}, {3, 72, "sor"}, {3, 73, "sour"}, {3, 74, "suar"}, {3, 75, "suer"},
    {3, 76, "suor"}, {3, 77, "sur"}, {15, 65, "taor"}, {15, 66, "tar"}, {15, 37, "ter"}, {15, 67, "tiaor"},
    {15, 68, "tiar"}, {15, 69, "tier"}, {15, 72, "tor"}, {15, 73, "tour"}, {15, 74, "tuar"}, {15, 75, "tuer"},
    {15, 76, "tuor"}, {15, 77, "tur"}, {0, 74, "war"}, {0, 75, "wer"}, {0, 76, "wor"}, {0, 77, "wur"},
    {6, 67, "xiaor"}, {6, 68, "xiar"}, {6, 69, "xier"}, {6, 70, "xior"}, {6, 71, "xiour"}, {6, 78, "xuar"},
    {6, 79, "xuer"}, {0, 67, "yaor"}, {0, 68, "yar"}, {0, 69, "yer"}, {0, 70, "yor"}, {0, 71, "your"},
    {0, 78, "yuar"}, {0, 79, "yuer"}, {1, 65, "zaor"}, {1, 66, "zar"}, {1, 37, "zer"}, {7, 65, "zhaor"},
    {7, 66, "zhar"}, {7, 37, "zher"}, {7, 72, "zhor"}, {7, 73, "zhour"}, {7, 74, "zhuar"}, {7, 75, "zhuer"},
    {7, 76, "zhuor"}, {7, 77, "zhur"}, {1, 72, "zor"}, {1, 73, "zour"}, {1, 74, "zuar"}, {1, 75, "zuer"},
    {1, 76, "zuor"}, {1, 77, "zur"}, {11, 60, "beh"}, {14, 60, "deh"}, {18, 26, "hi"}, {18, 60, "heh"},
    {17, 60, "keh"}, {17, 26, "ki"}, {16, 60, "geh"}, {16, 26, "gi"}, {19, 60, "meh"}, {20, 60, "neh"},
    {12, 60, "peh"}, {10, 22, "ra"}, {10, 60, "reh"}, {10, 26, "rI"}, {3, 26, "sI"}, {15, 60, "teh"}, {1, 26, "zI"},
    {3, 60, "seh"}, {1, 60, "zeh"}, {0, 51, "ong"},
};

// Follows the same rules as the pinyin table, with phone numbers from 128 to 229 and 230 for "z".
// Glides mostly sit in the final: "gwaa" is initial 158, "g", with final 207, "uaa", and "jaa" has
// no initial and final 162, "iaa". Later rows may repeat an earlier pair under another spelling,
// so "soen" shares {204, 153} with "seon" and turns back into "seon" when it is looked up by
// phones.
const syllable_row jyutping_rows[694] = {
    {0, 128, "aa"}, {0, 129, "aai"}, {0, 130, "aak"}, {0, 131, "aam"}, {0, 132, "aan"}, {0, 133, "aang"},
    {0, 134, "aap"}, {0, 135, "aat"}, {0, 136, "aau"}, {0, 137, "ai"}, {0, 138, "ak"}, {0, 139, "am"}, {0, 140, "an"},
    {0, 141, "ang"}, {0, 144, "au"}, {145, 128, "baa"}, {145, 129, "baai"}, {145, 130, "baak"}, {145, 132, "baan"},
    {145, 133, "baang"}, {145, 135, "baat"}, {145, 136, "baau"}, {145, 137, "bai"}, {145, 138, "bak"},
    {145, 139, "bam"}, {145, 140, "ban"}, {145, 141, "bang"}, {145, 143, "bat"}, {145, 148, "be"}, {145, 149, "bei"},
    {145, 150, "bek"}, {145, 151, "beng"}, {145, 173, "bik"}, {145, 175, "bin"}, {145, 176, "bing"},
    {145, 180, "bit"}, {145, 181, "biu"}, {145, 193, "bo"}, {145, 198, "bok"}, {145, 200, "bong"}, {145, 202, "bou"},
    {145, 217, "bui"}, {145, 220, "buk"}, {145, 221, "bun"}, {145, 222, "bung"}, {145, 226, "but"}, {146, 128, "caa"},
    {146, 129, "caai"}, {146, 130, "caak"}, {146, 131, "caam"}, {146, 132, "caan"}, {146, 133, "caang"},
    {146, 134, "caap"}, {146, 135, "caat"}, {146, 136, "caau"}, {146, 137, "cai"}, {146, 138, "cak"},
    {146, 139, "cam"}, {146, 140, "can"}, {146, 141, "cang"}, {146, 142, "cap"}, {146, 143, "cat"}, {146, 144, "cau"},
    {146, 148, "ce"}, {146, 150, "cek"}, {146, 151, "ceng"}, {146, 152, "ceoi"}, {146, 153, "ceon"},
    {146, 154, "ceot"}, {146, 161, "ci"}, {146, 173, "cik"}, {146, 174, "cim"}, {146, 175, "cin"}, {146, 176, "cing"},
    {146, 179, "cip"}, {146, 180, "cit"}, {146, 181, "ciu"}, {146, 193, "co"}, {146, 195, "coek"},
    {146, 196, "coeng"}, {146, 197, "coi"}, {146, 198, "cok"}, {146, 200, "cong"}, {146, 202, "cou"},
    {146, 220, "cuk"}, {146, 222, "cung"}, {146, 227, "cyu"}, {146, 228, "cyun"}, {146, 229, "cyut"},
    {147, 128, "daa"}, {147, 129, "daai"}, {147, 130, "daak"}, {147, 131, "daam"}, {147, 132, "daan"},
    {147, 134, "daap"}, {147, 135, "daat"}, {147, 137, "dai"}, {147, 138, "dak"}, {147, 139, "dam"},
    {147, 140, "dan"}, {147, 141, "dang"}, {147, 143, "dat"}, {147, 144, "dau"}, {147, 148, "de"}, {147, 149, "dei"},
    {147, 150, "dek"}, {147, 151, "deng"}, {147, 152, "deoi"}, {147, 153, "deon"}, {147, 154, "deot"},
    {147, 173, "dik"}, {147, 174, "dim"}, {147, 175, "din"}, {147, 176, "ding"}, {147, 179, "dip"}, {147, 180, "dit"},
    {147, 181, "diu"}, {147, 193, "do"}, {147, 194, "doe"}, {147, 195, "doek"}, {147, 197, "doi"}, {147, 198, "dok"},
    {147, 200, "dong"}, {147, 202, "dou"}, {147, 206, "du"}, {147, 220, "duk"}, {147, 221, "dun"}, {147, 222, "dung"},
    {147, 228, "dyun"}, {147, 229, "dyut"}, {0, 148, "e"}, {0, 149, "ei"}, {155, 128, "faa"}, {155, 129, "faai"},
    {155, 132, "faan"}, {155, 135, "faat"}, {155, 137, "fai"}, {155, 140, "fan"}, {155, 141, "fang"},
    {155, 143, "fat"}, {155, 144, "fau"}, {155, 148, "fe"}, {155, 149, "fei"}, {155, 193, "fo"}, {155, 198, "fok"},
    {155, 200, "fong"}, {155, 206, "fu"}, {155, 217, "fui"}, {155, 220, "fuk"}, {155, 221, "fun"}, {155, 222, "fung"},
    {155, 226, "fut"}, {158, 128, "gaa"}, {158, 129, "gaai"}, {158, 130, "gaak"}, {158, 131, "gaam"},
    {158, 132, "gaan"}, {158, 133, "gaang"}, {158, 134, "gaap"}, {158, 135, "gaat"}, {158, 136, "gaau"},
    {158, 137, "gai"}, {158, 139, "gam"}, {158, 140, "gan"}, {158, 141, "gang"}, {158, 142, "gap"}, {158, 143, "gat"},
    {158, 144, "gau"}, {158, 148, "ge"}, {158, 149, "gei"}, {158, 151, "geng"}, {158, 152, "geoi"}, {158, 173, "gik"},
    {158, 174, "gim"}, {158, 175, "gin"}, {158, 176, "ging"}, {158, 179, "gip"}, {158, 180, "git"}, {158, 181, "giu"},
    {158, 193, "go"}, {158, 194, "goe"}, {158, 195, "goek"}, {158, 196, "goeng"}, {158, 197, "goi"},
    {158, 198, "gok"}, {158, 199, "gon"}, {158, 200, "gong"}, {158, 201, "got"}, {158, 202, "gou"}, {158, 206, "gu"},
    {158, 217, "gui"}, {158, 220, "guk"}, {158, 221, "gun"}, {158, 222, "gung"}, {158, 207, "gwaa"},
    {158, 208, "gwaai"}, {158, 209, "gwaak"}, {158, 210, "gwaan"}, {158, 211, "gwaang"}, {158, 212, "gwaat"},
    {158, 213, "gwai"}, {158, 214, "gwan"}, {158, 215, "gwang"}, {158, 216, "gwat"}, {158, 218, "gwik"},
    {158, 219, "gwing"}, {158, 223, "gwo"}, {158, 224, "gwok"}, {159, 199, "gwon"}, {158, 225, "gwong"},
    {158, 228, "gyun"}, {158, 229, "gyut"}, {160, 128, "haa"}, {160, 129, "haai"}, {160, 130, "haak"},
    {160, 131, "haam"}, {160, 132, "haan"}, {160, 133, "haang"}, {160, 134, "haap"}, {160, 135, "haat"},
    {160, 136, "haau"}, {160, 137, "hai"}, {160, 138, "hak"}, {160, 139, "ham"}, {160, 140, "han"},
    {160, 141, "hang"}, {160, 142, "hap"}, {160, 143, "hat"}, {160, 144, "hau"}, {160, 149, "hei"}, {160, 150, "hek"},
    {160, 151, "heng"}, {160, 152, "heoi"}, {160, 174, "him"}, {160, 175, "hin"}, {160, 176, "hing"},
    {160, 179, "hip"}, {160, 180, "hit"}, {160, 181, "hiu"}, {160, 156, "hm"}, {160, 157, "hng"}, {160, 193, "ho"},
    {160, 194, "hoe"}, {160, 196, "hoeng"}, {160, 197, "hoi"}, {160, 198, "hok"}, {160, 199, "hon"},
    {160, 200, "hong"}, {160, 201, "hot"}, {160, 202, "hou"}, {160, 220, "huk"}, {160, 222, "hung"},
    {160, 228, "hyun"}, {160, 229, "hyut"}, {0, 162, "jaa"}, {0, 163, "jai"}, {0, 164, "jam"}, {0, 165, "jan"},
    {0, 166, "jap"}, {0, 167, "jat"}, {0, 168, "jau"}, {0, 169, "je"}, {0, 170, "jeng"}, {0, 171, "jeoi"},
    {0, 172, "jeon"}, {0, 161, "ji"}, {0, 173, "jik"}, {0, 174, "jim"}, {0, 175, "jin"}, {0, 176, "jing"},
    {0, 179, "jip"}, {0, 180, "jit"}, {0, 181, "jiu"}, {0, 177, "joek"}, {0, 178, "joeng"}, {0, 182, "juk"},
    {0, 183, "jung"}, {0, 184, "jyu"}, {0, 185, "jyun"}, {0, 186, "jyut"}, {187, 128, "kaa"}, {187, 129, "kaai"},
    {187, 130, "kaak"}, {187, 135, "kaat"}, {187, 136, "kaau"}, {187, 137, "kai"}, {187, 139, "kam"},
    {187, 140, "kan"}, {187, 141, "kang"}, {187, 142, "kap"}, {187, 143, "kat"}, {187, 144, "kau"}, {187, 148, "ke"},
    {187, 149, "kei"}, {187, 150, "kek"}, {187, 152, "keoi"}, {187, 173, "kik"}, {187, 174, "kim"}, {187, 175, "kin"},
    {187, 176, "king"}, {187, 180, "kit"}, {187, 181, "kiu"}, {187, 193, "ko"}, {187, 195, "koek"},
    {187, 196, "koeng"}, {187, 197, "koi"}, {187, 198, "kok"}, {187, 200, "kong"}, {187, 206, "ku"},
    {187, 217, "kui"}, {187, 220, "kuk"}, {187, 222, "kung"}, {187, 226, "kut"}, {187, 207, "kwaa"},
    {187, 208, "kwaai"}, {187, 211, "kwaang"}, {187, 213, "kwai"}, {187, 214, "kwan"}, {187, 218, "kwik"},
    {187, 224, "kwok"}, {187, 225, "kwong"}, {187, 217, "kwui"}, {187, 228, "kyun"}, {187, 229, "kyut"},
    {189, 128, "laa"}, {189, 129, "laai"}, {189, 130, "laak"}, {189, 131, "laam"}, {189, 132, "laan"},
    {189, 133, "laang"}, {189, 134, "laap"}, {189, 135, "laat"}, {189, 136, "laau"}, {189, 137, "lai"},
    {189, 138, "lak"}, {189, 139, "lam"}, {189, 141, "lang"}, {189, 142, "lap"}, {189, 143, "lat"}, {189, 144, "lau"},
    {189, 148, "le"}, {189, 149, "lei"}, {189, 150, "lek"}, {189, 151, "leng"}, {189, 152, "leoi"},
    {189, 153, "leon"}, {189, 154, "leot"}, {189, 161, "li"}, {189, 173, "lik"}, {189, 174, "lim"}, {189, 175, "lin"},
    {189, 176, "ling"}, {189, 179, "lip"}, {189, 180, "lit"}, {189, 181, "liu"}, {189, 193, "lo"}, {189, 195, "loek"},
    {189, 196, "loeng"}, {189, 197, "loi"}, {189, 198, "lok"}, {189, 200, "long"}, {189, 202, "lou"},
    {189, 217, "lui"}, {189, 220, "luk"}, {189, 222, "lung"}, {189, 228, "lyun"}, {189, 229, "lyut"}, {0, 156, "m"},
    {190, 128, "maa"}, {190, 129, "maai"}, {190, 130, "maak"}, {190, 132, "maan"}, {190, 133, "maang"},
    {190, 135, "maat"}, {190, 136, "maau"}, {190, 137, "mai"}, {190, 138, "mak"}, {190, 140, "man"},
    {190, 141, "mang"}, {190, 143, "mat"}, {190, 144, "mau"}, {190, 148, "me"}, {190, 149, "mei"}, {190, 151, "meng"},
    {190, 161, "mi"}, {190, 173, "mik"}, {190, 175, "min"}, {190, 176, "ming"}, {190, 180, "mit"}, {190, 181, "miu"},
    {190, 193, "mo"}, {190, 198, "mok"}, {190, 200, "mong"}, {190, 201, "mot"}, {190, 202, "mou"}, {190, 217, "mui"},
    {190, 220, "muk"}, {190, 221, "mun"}, {190, 222, "mung"}, {190, 226, "mut"}, {191, 128, "naa"},
    {191, 129, "naai"}, {191, 131, "naam"}, {191, 132, "naan"}, {191, 134, "naap"}, {191, 135, "naat"},
    {191, 136, "naau"}, {191, 137, "nai"}, {191, 139, "nam"}, {191, 140, "nan"}, {191, 141, "nang"},
    {191, 142, "nap"}, {191, 143, "nat"}, {191, 144, "nau"}, {191, 148, "ne"}, {191, 149, "nei"}, {191, 152, "neoi"},
    {191, 154, "neot"}, {0, 157, "ng"}, {192, 128, "ngaa"}, {192, 129, "ngaai"}, {192, 130, "ngaak"},
    {192, 131, "ngaam"}, {192, 132, "ngaan"}, {192, 133, "ngaang"}, {192, 134, "ngaap"}, {192, 135, "ngaat"},
    {192, 136, "ngaau"}, {192, 137, "ngai"}, {192, 138, "ngak"}, {192, 139, "ngam"}, {192, 140, "ngan"},
    {192, 141, "ngang"}, {192, 142, "ngap"}, {192, 143, "ngat"}, {192, 144, "ngau"}, {192, 180, "ngit"},
    {192, 193, "ngo"}, {192, 197, "ngoi"}, {192, 198, "ngok"}, {192, 199, "ngon"}, {192, 200, "ngong"},
    {192, 202, "ngou"}, {192, 220, "nguk"}, {192, 222, "ngung"}, {191, 161, "ni"}, {191, 173, "nik"},
    {191, 174, "nim"}, {191, 175, "nin"}, {191, 176, "ning"}, {191, 179, "nip"}, {191, 181, "niu"}, {191, 193, "no"},
    {191, 196, "noeng"}, {191, 197, "noi"}, {191, 198, "nok"}, {191, 200, "nong"}, {191, 202, "nou"},
    {191, 220, "nuk"}, {191, 222, "nung"}, {191, 228, "nyun"}, {0, 193, "o"}, {0, 197, "oi"}, {0, 198, "ok"},
    {0, 199, "on"}, {0, 200, "ong"}, {0, 202, "ou"}, {203, 128, "paa"}, {203, 129, "paai"}, {203, 130, "paak"},
    {203, 132, "paan"}, {203, 133, "paang"}, {203, 136, "paau"}, {203, 137, "pai"}, {203, 140, "pan"},
    {203, 141, "pang"}, {203, 143, "pat"}, {203, 144, "pau"}, {203, 149, "pei"}, {203, 150, "pek"},
    {203, 151, "peng"}, {203, 173, "pik"}, {203, 175, "pin"}, {203, 176, "ping"}, {203, 180, "pit"},
    {203, 181, "piu"}, {203, 193, "po"}, {203, 198, "pok"}, {203, 200, "pong"}, {203, 202, "pou"}, {203, 217, "pui"},
    {203, 220, "puk"}, {203, 221, "pun"}, {203, 222, "pung"}, {203, 226, "put"}, {204, 128, "saa"},
    {204, 129, "saai"}, {204, 130, "saak"}, {204, 131, "saam"}, {204, 132, "saan"}, {204, 133, "saang"},
    {204, 134, "saap"}, {204, 135, "saat"}, {204, 136, "saau"}, {204, 137, "sai"}, {204, 138, "sak"},
    {204, 139, "sam"}, {204, 140, "san"}, {204, 141, "sang"}, {204, 142, "sap"}, {204, 143, "sat"}, {204, 144, "sau"},
    {204, 148, "se"}, {204, 149, "sei"}, {204, 150, "sek"}, {204, 151, "seng"}, {204, 152, "seoi"},
    {204, 153, "seon"}, {204, 154, "seot"}, {204, 161, "si"}, {204, 173, "sik"}, {204, 174, "sim"}, {204, 175, "sin"},
    {204, 176, "sing"}, {204, 179, "sip"}, {204, 180, "sit"}, {204, 181, "siu"}, {204, 193, "so"}, {204, 195, "soek"},
    {204, 196, "soeng"}, {204, 197, "soi"}, {204, 198, "sok"}, {204, 200, "song"}, {204, 201, "sot"},
    {204, 202, "sou"}, {204, 220, "suk"}, {204, 222, "sung"}, {204, 227, "syu"}, {204, 228, "syun"},
    {204, 229, "syut"}, {205, 128, "taa"}, {205, 129, "taai"}, {205, 131, "taam"}, {205, 132, "taan"},
    {205, 134, "taap"}, {205, 135, "taat"}, {205, 137, "tai"}, {205, 139, "tam"}, {205, 140, "tan"},
    {205, 141, "tang"}, {205, 144, "tau"}, {205, 150, "tek"}, {205, 151, "teng"}, {205, 152, "teoi"},
    {205, 153, "teon"}, {205, 173, "tik"}, {205, 174, "tim"}, {205, 175, "tin"}, {205, 176, "ting"},
    {205, 179, "tip"}, {205, 180, "tit"}, {205, 181, "tiu"}, {205, 193, "to"}, {205, 194, "toe"}, {205, 197, "toi"},
    {205, 198, "tok"}, {205, 200, "tong"}, {205, 202, "tou"}, {205, 220, "tuk"}, {205, 222, "tung"},
    {205, 228, "tyun"}, {205, 229, "tyut"}, {0, 220, "uk"}, {0, 222, "ung"}, {0, 207, "waa"}, {0, 208, "waai"},
    {0, 209, "waak"}, {0, 210, "waan"}, {0, 211, "waang"}, {0, 212, "waat"}, {0, 213, "wai"}, {0, 214, "wan"},
    {0, 215, "wang"}, {0, 216, "wat"}, {0, 218, "wik"}, {0, 219, "wing"}, {0, 223, "wo"}, {0, 224, "wok"},
    {0, 225, "wong"}, {0, 206, "wu"}, {0, 217, "wui"}, {0, 221, "wun"}, {0, 226, "wut"}, {230, 128, "zaa"},
    {230, 129, "zaai"}, {230, 130, "zaak"}, {230, 131, "zaam"}, {230, 132, "zaan"}, {230, 133, "zaang"},
    {230, 134, "zaap"}, {230, 135, "zaat"}, {230, 136, "zaau"}, {230, 137, "zai"}, {230, 138, "zak"},
    {230, 139, "zam"}, {230, 140, "zan"}, {230, 141, "zang"}, {230, 142, "zap"}, {230, 143, "zat"}, {230, 144, "zau"},
    {230, 148, "ze"}, {230, 150, "zek"}, {230, 151, "zeng"}, {230, 152, "zeoi"}, {230, 153, "zeon"},
    {230, 154, "zeot"}, {230, 161, "zi"}, {230, 173, "zik"}, {230, 174, "zim"}, {230, 175, "zin"}, {230, 176, "zing"},
    {230, 179, "zip"}, {230, 180, "zit"}, {230, 181, "ziu"}, {230, 193, "zo"}, {230, 195, "zoek"},
    {230, 196, "zoeng"}, {230, 197, "zoi"}, {230, 198, "zok"}, {230, 200, "zong"}, {230, 202, "zou"},
    {230, 220, "zuk"}, {230, 222, "zung"}, {230, 227, "zyu"}, {230, 228, "zyun"}, {230, 229, "zyut"}, {0, 142, "ap"},
    {0, 143, "at"}, {145, 144, "bau"}, {145, 206, "bu"}, {146, 221, "cun"}, {147, 133, "daang"}, {147, 136, "daau"},
    {147, 142, "dap"}, {147, 144, "deu"}, {147, 161, "di"}, {147, 196, "doeng"}, {0, 154, "eot"}, {155, 136, "faau"},
    {155, 173, "fik"}, {155, 180, "fit"}, {155, 181, "fiu"}, {158, 138, "gak"}, {158, 148, "gep"}, {158, 226, "gut"},
    {158, 207, "gwe"}, {158, 217, "gwi"}, {158, 226, "gwit"}, {160, 148, "he"}, {0, 162, "jaak"}, {0, 178, "jaang"},
    {0, 166, "jaap"}, {0, 168, "jaau"}, {0, 181, "jo"}, {187, 131, "kaam"}, {187, 132, "kaan"}, {187, 134, "kaap"},
    {187, 138, "kak"}, {187, 179, "kip"}, {187, 194, "koe"}, {187, 209, "kwaak"}, {187, 210, "kwaan"},
    {187, 212, "kwaat"}, {189, 140, "lan"}, {189, 194, "loe"}, {190, 139, "mam"}, {191, 133, "naang"},
    {191, 138, "nak"}, {191, 151, "neng"}, {203, 135, "paat"}, {203, 138, "pak"}, {203, 148, "pe"}, {204, 194, "soe"},
    {205, 136, "taau"}, {205, 142, "tap"}, {205, 161, "ti"}, {0, 216, "wak"}, {0, 207, "we"}, {0, 216, "wet"},
    {147, 226, "dut"}, {158, 206, "gwu"}, {158, 217, "gwui"}, {158, 226, "gwut"}, {204, 153, "soen"},
};

// The position is the tag number, so inserting a name renumbers the tags after it. Names are
// case-sensitive: "r" is 17 and "R" is 18.
const char* const pos_names[pos_count] = {
    "XX", "a",   "c",  "d",    "f",  "m",  "n",   "ng",  "p",   "q",   "s",   "t",  "u",  "v",
    "h",  "k",   "o",  "r",    "R",  "y",  "ngp", "jj",  "jjr", "jjs", "vb",  "vbd", "vbg", "vbn",
    "vbz", "vbp", "rb", "rbr", "rbs", "wrb", "cd", "nn",  "nns", "nnp", "nnps", "pos", "prp", "wp",
    "dt", "pdt", "wdt", "in",  "cc", "of",  "to", "rp",  "ex",  "md",  "uh",  "fw",  "sym"};

// Tone bytes for tone codes 10 to 15, indexed by the code minus 10. Codes 10 and 11 give 0, the
// same answer as for an invalid code.
const std::uint8_t pinyin_high_tones[6] = {0, 0, 181, 196, 181, 195};
// The jyutping counterpart, with the same index and the same two zero entries at the front.
const std::uint8_t jyutping_high_tones[6] = {0, 0, 206, 46, 144, 152};

// The code map of the Chinese lexicon's English phones.
const std::uint8_t code_phones[21] = {0, 97, 99, 100, 102, 109, 110, 124, 112, 113, 115,
                                      116, 117, 118, 104, 107, 111, 114, 82, 121, 125};

// Both ends are included, so callers that check an array index pass the count minus one as the
// upper limit.
bool in(int n, int lo, int hi) { return n >= lo && n <= hi; }

// Bits 4 to 14 hold the row plus one, so an empty code 0 gives -1 rather than the first row. For
// example, 0x61 holds 6 there and yields row 5, "ba", with tone code 1 in the low four bits. Bit
// 15 is masked off and does not affect the row.
int row_of_code(std::uint16_t code) { return static_cast<int>((code >> 4) & 0x7ffu) - 1; }

// Copies a row's spelling and returns its length without writing a terminator, so the caller must
// use the length or add the zero itself. The longest spellings in both tables have six letters,
// such as "zhuang" and "ngaang", and the buffer must have room for them.
template <int N>
int text_of(const syllable_row (&rows)[N], int row, char* buffer) {
  // A row outside the table returns 0 and leaves the buffer as it was. This also covers the -1 of
  // an empty code and the 0xFFFF of a failed lookup.
  if (row < 0 || row >= N) return 0;
  const int n = static_cast<int>(std::strlen(rows[row].text));
  std::memcpy(buffer, rows[row].text, static_cast<std::size_t>(n));
  return n;
}

// Linear search for an exact match. The length is compared before the bytes, so "ba" does not
// match "ban", and the input needs no terminator.
template <int N>
std::uint16_t row_by_text(const syllable_row (&rows)[N], const char* text, int length) {
  // 0xFFFF means not found, and no table is long enough for it to be a real row. Callers must test
  // for it before building a code, because adding one and shifting would turn it into something
  // that looks like a code.
  if (text == nullptr || length <= 0) return 0xFFFF;
  for (int r = 0; r < N; ++r)
    if (static_cast<int>(std::strlen(rows[r].text)) == length && std::memcmp(rows[r].text, text, static_cast<std::size_t>(length)) == 0)
      return static_cast<std::uint16_t>(r);
  return 0xFFFF;
}

// Returns the first row with this pair of phones, which makes table order the tie-breaker: (7, 55)
// gives "zhi", not the later bare "zh".
template <int N>
int row_by_units(const syllable_row (&rows)[N], int initial, int final_) {
  for (int r = 0; r < N; ++r)
    if (rows[r].initial == initial && rows[r].final_ == final_) return r;
  return -1;
}

}  // namespace

// Covers the whole number range, including 0 and the four markers, and returns null outside it.
// phone_count must not exceed the 247 entries of the table, because the bounds check relies on it
// alone.
const char* phone_label(int number) { return in(number, 0, phone_count - 1) ? phone_labels[number] : nullptr; }

// Returns two flag bits. 0x80 marks a phone that can carry a syllable, and 0x40 is set for those
// phones and for a few initials as well. phone_is_initial and phone_is_nucleus read the first bit,
// phone_kind reads the second.
std::uint8_t phone_class(int number) {
  // The part from 128 up is in nearly alphabetical order, with initials scattered among finals,
  // hence the many ranges. The gaps are initials, for example 145 to 147 for "b", "c" and "d", or
  // 203 to 205 for "p", "s" and "t". A phone added to this part needs its range checked here.
  if (in(number, 22, 80) || in(number, 107, 127) || in(number, 128, 144) || in(number, 148, 154) ||
      in(number, 156, 157) || in(number, 161, 186) || in(number, 193, 202) || in(number, 206, 229) ||
      in(number, 231, 242))
    return 0xC0;
  // These initials get 0x40 without 0x80: "m", "n" and "l" of the pinyin set, and "gw", "kw", "l",
  // "m", "n" and "ng" of the jyutping set. The English "m", "n", "l" and "ng", 101 to 104, are not
  // included and fall through to 0.
  if (in(number, 19, 21) || number == 159 || in(number, 188, 192)) return 0x40;
  return 0;
}

// An index out of range yields the text "(error)" instead of null, unlike phone_label, so the
// result can be printed without a check. pos_count has to match the number of names listed, since
// any surplus entries would be null.
const char* pos_name(int index) { return in(index, 0, pos_count - 1) ? pos_names[index] : "(error)"; }

// The range test is needed as well as the flag, because number 0 and the markers 243 to 246 also
// have class 0 and would otherwise count as initials.
bool phone_is_initial(int number) { return in(number, 1, 242) && (phone_class(number) & 0x80) == 0; }
// The exact complement of phone_is_initial within 1 to 242. Outside that range both return false,
// so "not an initial" does not imply "a nucleus".
bool phone_is_nucleus(int number) { return in(number, 1, 242) && (phone_class(number) & 0x80) != 0; }

// Combines the 0x40 flag with the boundary at 81, where the pinyin phones end. Below it the answer
// is 0 or 1, from 81 up it is 3 or 2: "b" at 11 gives 0, "n" at 20 and "a" at 22 give 1, "aa" at
// 128 gives 2, and "b" at 145 gives 3.
int phone_kind(int number) {
  // Numbers out of range also return 0, so a result of 0 does not prove that the number is a valid
  // phone.
  if (!in(number, 1, 242)) return 0;
  if ((phone_class(number) & 0x40) != 0) return number < 81 ? 1 : 2;
  return number < 81 ? 0 : 3;
}

// Takes a row, not a syllable code; a code must first lose its tone bits and the offset of one.
int pinyin_text(int row, char* buffer) { return text_of(pinyin_rows, row, buffer); }
int jyutping_text(int row, char* buffer) { return text_of(jyutping_rows, row, buffer); }
// The result is a bare row. A code for it is the row plus one, shifted left by four, with the tone
// code in the low bits: "ba" is row 5, and with tone 1 it becomes 0x61.
std::uint16_t pinyin_row(const char* text, int length) { return row_by_text(pinyin_rows, text, length); }
std::uint16_t jyutping_row(const char* text, int length) { return row_by_text(jyutping_rows, text, length); }

// Tone codes 1 to 9 map to 5 to 13 by adding 4, and codes 10 to 15 go through the small table. The
// jyutping bytes for codes 1 to 9 start right after, at 14, so the two systems do not collide
// there.
std::uint8_t pinyin_tone_byte(int tone_code) {
  // Keeps the table index within 0 to 5 and makes 0 the answer for a missing tone.
  if (tone_code <= 0 || tone_code > 15) return 0;
  return tone_code <= 9 ? static_cast<std::uint8_t>(tone_code + 4) : pinyin_high_tones[tone_code - 10];
}

// Works like the pinyin version with an offset of 13, so codes 1 to 9 become 14 to 22.
std::uint8_t jyutping_tone_byte(int tone_code) {
  if (tone_code <= 0 || tone_code > 15) return 0;
  return tone_code <= 9 ? static_cast<std::uint8_t>(tone_code + 13) : jyutping_high_tones[tone_code - 10];
}

// Unpacks a code into phones and a tone byte: 0x61 gives initial 11, final 22 and tone byte 5, and
// returns 1. The return value is the raw tone code from the low four bits, whereas jyutping_split
// returns the converted byte, so the two results are not interchangeable.
int pinyin_split(std::uint16_t code, std::uint8_t* initial, std::uint8_t* final_, std::uint8_t* tone_byte) {
  const int row = row_of_code(code);
  const int tone = code & 0xf;
  // The array is indexed on the strength of this check, so pinyin_row_count must not exceed the
  // number of rows in the table. With a bad row both phones become 0, but the tone is still
  // decoded.
  const bool ok = row >= 0 && row < pinyin_row_count;
  *initial = ok ? pinyin_rows[row].initial : 0;
  *final_ = ok ? pinyin_rows[row].final_ : 0;
  *tone_byte = pinyin_tone_byte(tone);
  // Returned even when the row was invalid, so a nonzero tone is no sign of success. Callers can
  // test the final instead, since no row has a final of 0.
  return tone;
}

// For example, 0x103 holds 16 above the tone bits, which is row 15, "baa". It gives initial 145,
// final 128 and tone byte 3 + 13 = 16, and that byte is also the return value.
int jyutping_split(std::uint16_t code, std::uint8_t* initial, std::uint8_t* final_, std::uint8_t* tone_byte) {
  const int row = row_of_code(code);
  // A bad code falls back to final 128, "aa", with no initial and no tone. The final alone
  // therefore cannot reveal the failure, as 128 also occurs in valid rows.
  if (row < 0 || row >= jyutping_row_count) {
    *initial = 0;
    *final_ = 128;
    *tone_byte = 0;
    // Zero is ambiguous: a valid row whose tone code is 0, 10 or 11 returns it as well.
    return 0;
  }
  *initial = jyutping_rows[row].initial;
  *final_ = jyutping_rows[row].final_;
  *tone_byte = jyutping_tone_byte(code & 0xf);
  // This is the converted byte, not the low four bits of the code.
  return *tone_byte;
}

// The way back from phones to a row, giving -1 when no row has this pair. It undoes pinyin_split
// except where several spellings share the same phones, in which case the earliest row is
// returned.
int pinyin_row_of(int initial, int final_) {
  // "lue" and "lve" both have phones 21 and 36, and "lue" comes first in the table. The plain
  // search would return "lue", so this pair is looked up by its spelling to get "lve". The text
  // must stay in the table, or the result becomes 0xFFFF.
  if (initial == 21 && final_ == 36) return pinyin_row("lve", 3);
  return row_by_units(pinyin_rows, initial, final_);
}

// Reports a missing pair as 0xFFFF, like the searches by text, while pinyin_row_of reports -1. A
// caller serving both systems has to handle both values; a test for a negative number misses this
// one.
int jyutping_row_of(int initial, int final_) {
  const int r = row_by_units(jyutping_rows, initial, final_);
  return r < 0 ? 0xFFFF : r;
}

// Codes 1 to 20 are translated, and everything else gives 0. Entry 0 of the table holds 0 too, so
// an empty code and an unknown one look the same to the caller.
std::uint8_t code_phone(int code) { return in(code, 1, 20) ? code_phones[code] : 0; }

namespace {
// A second numbering, separate from phone_labels: "k" is 8 here but 97 there. From "m" at 21 to
// "uw" at 47 the two differ by exactly 80, but the entries before "m" are ordered differently, so
// that offset cannot be used as a general conversion.
const char* const en_phone_names[en_phone_count] = {
    "XX", "s",  "ch", "sh", "th", "f",  "p",  "t",  "k",  "hh", "r",  "dr", "tr", "zh", "dh", "z",  "jh",
    "v",  "b",  "d",  "g",  "m",  "n",  "l",  "ng", "y",  "w",  "el", "aa", "ah", "aw", "ay", "oo", "oy",
    "ao", "ae", "eh", "ey", "ar", "ax", "ow", "er", "ih", "ir", "iy", "uh", "ur", "uw", ""};
}  // namespace

// Names a phone in the English numbering and returns null for an unknown number. Its argument must
// not come from the syllable tables: number 1 is "s" here, but "z" in phone_label.
const char* phone_name(int number) {
  // This test runs first, so the four marker constants handled below must lie outside 0 to
  // en_phone_count - 1; a marker inside that range would get an ordinary name from the table.
  if (number >= 0 && number < en_phone_count) return en_phone_names[number];
  switch (number) {
    case en_phone_head: return "Head";
    case en_phone_tail: return "Tail";
    case en_phone_sil: return "sil";
    case en_phone_sp: return "sp";
    default: return nullptr;
  }
}
