#pragma once
// The client's private window messages: every number is defined here once, with its name, what
// wParam and lParam carry and who frees a heap payload. The client's own windows use WM_USER + 101
// .. WM_USER + 288 and one above; the tool windows at the end keep numbers of their own. Nothing
// else in the client defines a message number (window_messages_check.sh, a test, fails when
// something does).
//
// A number is private to the windows that receive it, so a few numbers mean one thing to one
// window and another to another; their comment names each receiver.
//
// Ownership: a heap payload belongs to the receiver from the moment the message is posted; the
// receiver frees it on every path, the sender only when the post fails (or no target window
// exists). A message that is sent, not posted, leaves its payload with the sender unless the row
// says otherwise. The words used below:
//   text copy    a char[] made with new[] holding UTF-8 text, freed with delete[];
//   text object  a heap CString, freed with delete;
//   request      a heap MainWndMsgParam (client/core/main_wnd_records.h), freed with delete;
//   extra        a heap MainWndMsgExtra, freed with delete.
// Every heap payload's kind is also in the table at the end (kPayloadRows): senders and receivers
// pack and unpack the texts through message_payload.h, and what is still queued for a window
// when it is destroyed is freed by the same table (msgpayload::Drain), never by the receiver.
// The main window drops a message whose payload is a pointer when it comes from another process
// (main_frame_messages.cpp).
//
// Numbers and the payload table only: this header is included widely and includes nothing heavy.
#include "platform/win/types.h"

// ---- The main window (CMainFrameWnd) -------------------------------------------------------------
// What the main window does with each is in main_frame_messages.cpp and the handlers it names.

// Media player and recorder end of playback, posted to the window that owns the player. wParam
// the player (not owned), lParam 0. Item windows, the sound and voice tests: the media ended;
// the simulated test receives wParam 1. The main window hands it to its page controller.
inline constexpr UINT WM_MEDIA_END = 1125;
// Opens the Me page. lParam the entry: 2 profile, 3 profile and e-mail, 4 profile and phone.
inline constexpr UINT WM_OPEN_ME_PAGE = 1129;
// The homework page's date controls were clicked: the main window does nothing. No payload.
inline constexpr UINT WM_HOMEWORK_DATE_CLICKED = 1132;
// The homework page reloads its selected sub-tab. No payload.
inline constexpr UINT WM_REFRESH_HOMEWORK_TABS = 1133;
// The account name and head picture changed. No payload.
inline constexpr UINT WM_ACCOUNT_CHANGED = 1136;
// A page's record command. To the main window: wParam a text copy "<paper id>_<item part>",
// freed by the main window; lParam 1 play, 2 pause, 3 stop. The main window relays it to the
// practice window of the paper: wParam a heap std::vector<CString> (paper id, item part, whole
// text), freed by the item window; the same lParam.
inline constexpr UINT WM_RECORD_COMMAND = 1137;
// Refreshes a resource row of the current page. wParam the row's key: a text object when lParam
// is kPaperRowKeyMark, else a text copy (or 0); lParam otherwise the resource type. Freed by the
// main window.
inline constexpr UINT WM_PAPER_ROW_REFRESH = 1140;
inline constexpr LPARAM kPaperRowKeyMark = 127;
// ShowWindow on the main window with lParam as the show command; the senders pass 0 (hide).
inline constexpr UINT WM_HIDE_MAIN = 1142;
// Shows (lParam 1) or hides (lParam 0) the homework badge.
inline constexpr UINT WM_HOMEWORK_DOT_SHOW = 1144;
// A mark-report row was handled. wParam the MarkLog row id, lParam the handled value.
inline constexpr UINT WM_MARK_LOG_HANDLED = 1148;
// Replaces the current page by the tab option of a name. wParam a text object (the option's
// name), freed by the main window.
inline constexpr UINT WM_OPEN_TAB_BY_NAME = 1150;
// Refreshes the homework badge from the homework-list counts. No payload.
inline constexpr UINT WM_HOMEWORK_BADGE = 1154;
// Opens the teacher page on its homework entry. No payload.
inline constexpr UINT WM_OPEN_TEACHER_PAGE = 1155;
// Paper download progress (to the main window and the download window). wParam the paper's
// publish number, lParam the percent.
inline constexpr UINT WM_PAPER_PROGRESS = 1157;
// Paper download ended (to the main window, the download window and the paper-check window).
// wParam the publish number; lParam 0 done, otherwise failed or cancelled.
inline constexpr UINT WM_PAPER_DONE = 1158;
// Shows or hides the exam entry button by the exam-entry flag. No payload.
inline constexpr UINT WM_EXAMINE_BUTTON = 1159;
// Shows the update dot when wParam (the new update id) is not 0.
inline constexpr UINT WM_UPDATE_DOT = 1161;
// The icon advert's picture is ready. No payload.
inline constexpr UINT WM_ICON_IMAGE_READY = 1163;
// The logo advert's picture is ready. No payload.
inline constexpr UINT WM_LOGO_IMAGE_READY = 1164;
// Marks a recording's upload flags. lParam the RecDataForUpload row id.
inline constexpr UINT WM_REC_UPLOAD_FLAGS = 1165;
// Opens a module work. wParam a heap PageJumpRequest, freed by the main window; lParam the mode.
inline constexpr UINT WM_MAIN_OPEN_MODULE_WORK = 1177;
// The answer-submission job asks whether to submit. wParam the job (CUpdateChooseThread), owned
// by the job, which waits for the answer.
inline constexpr UINT WM_SUBMIT_QUESTION = 1178;
// A listening paper's section selector is asked for. wParam a text copy (the paper's publish
// number), freed by the main window.
inline constexpr UINT WM_OPEN_LISTEN_SELECT = 1182;
// A phonetic-symbol paper was clicked. wParam a text copy (the publish number), freed by the
// main window.
inline constexpr UINT WM_SYMBOL_PAPER = 1185;
// Text for the phonetic-symbol page. wParam a text object, freed by the main window.
inline constexpr UINT WM_SYMBOL_TEXT = 1195;
// An essay item (1199) or an essay state (1200) for the essay page. wParam a heap
// MainWndTwoTexts, freed by the main window.
inline constexpr UINT WM_ESSAY_ITEM = 1199;
inline constexpr UINT WM_ESSAY_STATE = 1200;
// The drop-down menu's local paper import. No payload.
inline constexpr UINT WM_IMPORT_LOCAL_PAPER = 1212;
// A step of the local paper import. wParam a text copy (the step's name), lParam its value; for
// "endProgress" lParam is a heap std::vector<CString> of the failed papers. Both freed by the
// main window.
inline constexpr UINT WM_LOCAL_PAPER_PROGRESS = 1213;
// Opens the homework tab on a sub-tab. lParam the sub-tab.
inline constexpr UINT WM_OPEN_HOMEWORK_TAB = 1215;
// The upload indicator. wParam a heap int (the pending recordings), freed by the main window.
inline constexpr UINT WM_UPLOAD_STATUS = 1221;
// Back to the main window from a module frame: the current page refreshes or a kept frame shows
// again. lParam 0, or 1 when the homework page is not to reload its sub-tab.
inline constexpr UINT WM_RETURN_TO_MAIN = 1228;
// Re-applies the account's resources to the main window. lParam the follow-up: 0 home page,
// 1 message window, other neither.
inline constexpr UINT WM_ACCOUNT_RESOURCES = 1233;
// Jumps to the home page. No payload.
inline constexpr UINT WM_SHOW_HOME_PAGE = 1237;
// The safe e-mail was bound: e-mail icon and tip. No payload.
inline constexpr UINT WM_MAIL_BOUND = 1240;
// Shows the "Track" option when wParam is 1, hides it otherwise.
inline constexpr UINT WM_TRACK_OPTION = 1241;
// Page bridge "JoinClass": the prediction page asks for the teacher page. No payload.
inline constexpr UINT WM_JOIN_CLASS = 1242;
// Page bridge "help": the prediction page's help. No payload.
inline constexpr UINT WM_PREDICTION_HELP = 1243;
// Page bridge "JumpToForecast" and kin: selects "Track" with wParam the kind (1, 2 or 3).
inline constexpr UINT WM_JUMP_TO_FORECAST = 1244;
// The Return button. wParam a text object (the page to go back to, may be empty), freed by the
// main window; lParam 1 show, other hide.
inline constexpr UINT WM_MAIN_TAB_REQUEST = 1246;
// The message dot. wParam the unread count; lParam non-zero: fetch the count first.
inline constexpr UINT WM_MESSAGE_DOT = 1248;
// Shows the message layout when lParam is 1, hides it otherwise.
inline constexpr UINT WM_MESSAGE_LAYOUT = 1249;
// Opens the homework a notification points at. wParam a heap MSG_Detail, freed by the main
// window.
inline constexpr UINT WM_OPEN_NOTIFICATION = 1250;
// Opens the message window unless it is open. No payload.
inline constexpr UINT WM_OPEN_MESSAGE_WINDOW = 1251;
// Refreshes a read-write exam's scores and reopens its selection window. wParam a text object
// (the exam id), freed by the main window.
inline constexpr UINT WM_WRITE_TEXT = 1255;
// Opens a homework's page in its own frame. wParam a heap PageJumpRequest, freed by the main
// window.
inline constexpr UINT WM_MAIN_PAGE_JUMP = 1256;
// Homework expired or session gone: the homework page's notice. No payload.
inline constexpr UINT WM_HOMEWORK_EXPIRED = 1266;
// Wrongbook badges and the wrongbook "new" state. No payload.
inline constexpr UINT WM_WRONGBOOK_BADGES = 1268;
// Refreshes the wrongbook page when it is current. No payload.
inline constexpr UINT WM_WRONGBOOK_REFRESH = 1270;
// Refreshes the classroom or study-centre page when it is current. No payload.
inline constexpr UINT WM_CLASSROOM_REFRESH = 1272;
// Asks to complete the student profile. No payload.
inline constexpr UINT WM_COMPLETE_PROFILE = 1285;
// Selects the wrongbook tab. wParam the value attached to the tab option.
inline constexpr UINT WM_MAIN_WRONGBOOK = 1286;
// Text for the wrongbook page. wParam a text object (the follow-up id), freed by the main window.
inline constexpr UINT WM_WRONGBOOK_TEXT = 1287;
// The login expired: tell, then restart into the login. lParam the service code. Sent.
inline constexpr UINT WM_LOGIN_EXPIRED = 1292;
// Page bridge "UploadAdClickInfo": report an advert click. wParam a text object (the advert
// id), freed by the main window.
inline constexpr UINT WM_ADVERT_CLICK = 1302;
// Rebuilds the module entries of the home or synchronised-learning page. No payload.
inline constexpr UINT WM_REBUILD_MODULE_ENTRIES = 1305;

// ---- Page frames: forwarded by the main window to its page controller -----------------------------
// Each opens one frame (page_frame_openers.cpp holds the one table: message, opener, forwarded).
// wParam a request, taken over and freed by the page controller (by the main window when there
// is no controller); lParam per row: a flag, or an extra (1207, 1264, 1265) freed the same way.
inline constexpr UINT WM_OPEN_LISTEN_ITEM = 1173;
inline constexpr UINT WM_OPEN_SYMBOL_ITEM = 1187;   // lParam: the flag
inline constexpr UINT WM_OPEN_SYMBOL_LEARN = 1188;
// Phonetic-symbol item window: an item picked in the navigation window (wParam a heap
// SymbolItemPick of section id and item id, freed by the item window; by its request's receiver
// when it is never posted); every item now has a score (no payload).
inline constexpr UINT WM_SYMBOL_NAVI_PICK = 1184;
inline constexpr UINT WM_SYMBOL_CHALLENGE_DONE = 1190;
inline constexpr UINT WM_OPEN_ESSAY_QUESTION = 1196;  // lParam: the flag
inline constexpr UINT WM_OPEN_FOLLOW_STUDY = 1202;
inline constexpr UINT WM_OPEN_FOLLOW_LIST = 1203;
inline constexpr UINT WM_OPEN_FOLLOW_RESULT = 1207;  // lParam: an extra
inline constexpr UINT WM_OPEN_FOLLOW_ITEM = 1208;
inline constexpr UINT WM_OPEN_LISTEN_LIST = 1211;
inline constexpr UINT WM_OPEN_WRITE_ITEM = 1223;
inline constexpr UINT WM_OPEN_WRITE_ANSWER = 1224;
inline constexpr UINT WM_OPEN_WRITE_SHEET = 1225;
inline constexpr UINT WM_OPEN_WRITE_REPORT = 1226;
inline constexpr UINT WM_OPEN_WRITE_HOME = 1227;
inline constexpr UINT WM_OPEN_WRITE_SELECT = 1252;
inline constexpr UINT WM_OPEN_ESSAY_WRITING = 1253;  // lParam: the flag in its low byte
inline constexpr UINT WM_OPEN_SYMBOL_NAVI = 1257;    // lParam: the flag
inline constexpr UINT WM_OPEN_PRACTICE_ITEM = 1261;
inline constexpr UINT WM_OPEN_PRACTICE_LIST = 1262;
inline constexpr UINT WM_OPEN_SPECIAL_ITEM = 1263;
inline constexpr UINT WM_OPEN_VOICE_TEST = 1264;     // lParam: an extra
inline constexpr UINT WM_OPEN_EXAMINE_ITEM = 1265;   // lParam: an extra
inline constexpr UINT WM_OPEN_PPT_COURSE = 1271;
inline constexpr UINT WM_OPEN_DUB_PRACTICE = 1295;
inline constexpr UINT WM_OPEN_DUB_RESULT = 1296;
inline constexpr UINT WM_OPEN_WORD_PRAC = 1297;
inline constexpr UINT WM_OPEN_WORD_RESULT = 1298;
inline constexpr UINT WM_OPEN_WORD_LIST = 1299;
inline constexpr UINT WM_OPEN_WORD_DETAIL = 1300;
inline constexpr UINT WM_OPEN_TEXT_LIST = 1301;
inline constexpr UINT WM_MAIN_STUDY_PLAN = 1303;
inline constexpr UINT WM_OPEN_CC_PAPER = 1306;
inline constexpr UINT WM_OPEN_CC_PAPER_PRAC = 1308;
inline constexpr UINT WM_OPEN_FOLLOW_SENTENCE = 1309;
inline constexpr UINT WM_OPEN_ZXXL_DETAIL = 1311;
inline constexpr UINT WM_OPEN_DUB_LIST = 1312;

// ---- Follow-up messages: posted by the page controller to the frame it just opened ----------------
// (the request's follow-up number and wParam; lParam 0).
// The frame opens and receives it, and the controller leaves the main window and the other
// frames as they are.
inline constexpr UINT WM_FOLLOW_UP_LEAVE_AS_IS = 1194;
// The read-write report frame: wParam the view to show.
inline constexpr UINT WM_WRITE_REPORT_VIEW = 1230;
// The study-plan frame shown again. No payload.
inline constexpr UINT WM_STUDY_PLAN_FOLLOW_UP = 1304;
// A list frame (text list, dub list, practice detail) fills its list again. No payload. Also
// sent to those frames directly.
inline constexpr UINT WM_REFRESH_LIST = 1310;

// ---- Item windows (practice, exam, special training, listening, simulated test) -------------------
// The microphone level. wParam the level; also the sound and voice tests' level bar.
inline constexpr UINT WM_MIC_LEVEL = 1134;
// Special training: the choice answers were scored. lParam the ShowResult mode (1).
inline constexpr UINT WM_SPECIAL_CHOICES_SCORED = 1135;
// Page bridge "PlayWord" and kin, to the current module window. wParam a text copy
// "<word>_<suffix>", freed by the receiver; lParam 1 play, 2 stop.
inline constexpr UINT WM_WORD_SOUND = 1146;
// Page bridge "ReturnChoose" and kin, sent to the answer window. wParam a text copy (the
// answers), freed by the receiver; lParam the answer kind 1..5.
inline constexpr UINT WM_CHOICE_ANSWER = 1149;
// Simulated test: the microphone samples. wParam the samples (short*), lParam their count; sent,
// the sender keeps them.
inline constexpr UINT WM_MIC_SAMPLES = 1151;
// Item windows: reload the page control. No payload. The paper and courseware import jobs also
// post it to the main window when an import ends; the main window has no row for it.
inline constexpr UINT WM_RELOAD_PAGE = 1152;
// One choice answer was stored and scored (practice, exam, simulated test). No payload.
inline constexpr UINT WM_CHOICE_SCORED = 1172;
// Page bridge "UserSummit", sent to the listening window. No payload.
inline constexpr UINT WM_USER_SUBMIT = 1174;
// Listening: the choice answers were scored. wParam a heap bool (the result), freed by the
// receiver.
inline constexpr UINT WM_LISTEN_CHOICES_SCORED = 1175;
// Listening: the window asks itself to press "PlayBtn" (an oral item shown). No payload.
inline constexpr UINT WM_LISTEN_PRESS_PLAY = 1176;
// Listening: the window asks itself to press "btnReplayMedia" (an answer item shown). No payload.
inline constexpr UINT WM_LISTEN_PRESS_REPLAY = 1181;
// Page bridge "PlayAnswerVideo", to the current module window. wParam a text copy (the video's
// file name), freed by the receiver.
inline constexpr UINT WM_ANSWER_VIDEO = 1198;
// Scoring wait window to its owner (the item window): score the unscored tasks again.
inline constexpr UINT WM_SCORE_AGAIN = 1216;
// Scoring wait window to its owner: the results are confirmed. lParam the ShowResult mode.
inline constexpr UINT WM_SCORE_CONFIRMED = 1217;
// Item window to the scoring wait window: lParam 0 every task has its result, -1 some failed or
// the wait timed out.
inline constexpr UINT WM_SCORE_WAIT_END = 1218;
// Item windows: redo the paper (the homework's uploads are done). No payload.
inline constexpr UINT WM_REDO = 1220;
// Item windows: leave without asking; posted by the scoring wait window when the student gives
// up. No payload.
inline constexpr UINT WM_EXIT_WITHOUT_ASKING = 1222;
// The follow-reading practice page to itself (no payload): start a recording after the prompt,
// play the model segment, stop the recording and score it, replay the recording, play the
// spoken comment, toggle the mode (smart / speed).
inline constexpr UINT WM_FOLLOW_RECORD = 1204;
inline constexpr UINT WM_FOLLOW_PLAY_SEGMENT = 1205;
inline constexpr UINT WM_FOLLOW_STOP_RECORD = 1206;
inline constexpr UINT WM_FOLLOW_REPLAY = 1209;
inline constexpr UINT WM_FOLLOW_COMMENT = 1210;
inline constexpr UINT WM_FOLLOW_TOGGLE_MODE = 1219;
// Essay practice window, from its marking job: the composition was marked. wParam a text object
// (the new sequence id), freed by the window.
inline constexpr UINT WM_ESSAY_MARKED = 1201;
// Applies the configured page zoom (item windows; the owner of the font window). No payload.
inline constexpr UINT WM_APPLY_ZOOM = 1273;
// Classroom blackboard, from its pen pop-up: leave the blackboard (1274), wipe it (1275). No payload.
inline constexpr UINT WM_BOARD_LEAVE = 1274;
inline constexpr UINT WM_BOARD_ERASE = 1275;
// Audio and video control windows: the play position. wParam a heap float (the ratio), freed by
// the control window; lParam CAudioControlWnd::kProgressMark, or 0. The video control window
// ("VideoControlWnd") takes the time in ms instead, and the length in ms as a heap float lParam.
inline constexpr UINT WM_PLAY_PROGRESS = 1291;

// ---- Windows the page bridge addresses by title or class ---------------------------------------------
// Phonetic-symbol study window: wParam the command 1..6; sent.
inline constexpr UINT WM_SYMBOL_STUDY_COMMAND = 1191;
// Read-write practice page ("PCreg"): wParam a text copy, freed by the receiver.
inline constexpr UINT WM_PC_REG = 1231;
// Read-write practice window: show the first page. No payload.
inline constexpr UINT WM_WRITE_FIRST_PAGE = 1288;
// Read-write practice window: jump to a question or composition; wParam a WriteJumpRequest
// (main_wnd_records.h), freed by the receiver.
inline constexpr UINT WM_WRITE_JUMP = 1229;
// Read-write practice window: its answer time has run out (posted by its own clock). No payload.
inline constexpr UINT WM_WRITE_TIME_UP = 1236;
// Privacy window: show the privacy page. No payload.
inline constexpr UINT WM_SHOW_PRIVACY = 1259;
// Classroom window: wParam a text object, freed by the receiver (1276 record, 1277 page,
// 1279 stop recording); no payload for the others.
inline constexpr UINT WM_CLASS_RECORD = 1276;
inline constexpr UINT WM_CLASS_PAGE = 1277;
inline constexpr UINT WM_CLASS_PEN = 1278;
inline constexpr UINT WM_CLASS_STOP_RECORD = 1279;
inline constexpr UINT WM_CLASS_CLOSE_RESULT = 1280;  // to the classroom's result window
inline constexpr UINT WM_CLASS_QUIT_FULL = 1281;
inline constexpr UINT WM_CLASS_RETURN = 1282;
inline constexpr UINT WM_CLASS_NEXT = 1283;
// Classroom window to itself: the next lesson's package is in place, open it. No payload.
inline constexpr UINT WM_CLASS_OPEN_NEXT = 1284;
// Login window: a partner platform's login. wParam a heap EduExtLoginParam, freed by the login
// window.
inline constexpr UINT WM_LOGIN_EDU_DATA = 1293;
// The homework home page takes it and passes it on to nobody. No payload.
inline constexpr UINT WM_HOMEPAGE_IGNORED = 1289;

// ---- Other windows -------------------------------------------------------------------------------
// The translucent layer closes itself. No payload.
inline constexpr UINT WM_CLOSE_TRANS_LAYOUT = 1138;
// Start-up window: the initialisation is done. wParam 100.
inline constexpr UINT WM_STARTUP_DONE = 1141;
// Network listener: a check found no network. No payload.
inline constexpr UINT WM_NETWORK_LOST = 1160;
// Import progress window: one more paper imported. No payload.
inline constexpr UINT WM_ITEM_IMPORTED = 1214;
// Me card (MeInfoFrame): arm the close-on-leave. No payload.
inline constexpr UINT WM_ME_INFO_ARM = 1239;
// Login window: the partner-login buttons. lParam the setting "mobile_login_education".
inline constexpr UINT WM_LOGIN_EDU_BUTTONS = 1294;
// Scoring wait window, from its own upload check: the checks ran out. No payload.
inline constexpr UINT WM_SCORE_CHECKS_RAN_OUT = 2497;

// ---- Tool windows ------------------------------------------------------------------------------------
// The paper-check window (CPPRCheckFrame), from its run (CPPRCheckHandler); sent unless the row
// says posted. Texts travel as a text object, freed by the window.
inline constexpr UINT WM_PPR_CHECK_TEXT = 11024;         // wParam a text object: the status line
inline constexpr UINT WM_PPR_CHECK_PAPER_START = 11025;  // lParam the paper's recording steps
inline constexpr UINT WM_PPR_CHECK_RUN_END = 11026;      // posted; no payload
inline constexpr UINT WM_PPR_CHECK_ANSWERED = 11027;     // one recording step answered; no payload
inline constexpr UINT WM_PPR_CHECK_PAPER_NO = 11028;     // wParam a text object: the publish number
inline constexpr UINT WM_PPR_CHECK_FILE_MISSING = 11029;  // no payload
// wParam a text object: "<task id>\x01<description>".
inline constexpr UINT WM_PPR_CHECK_TASK_SENT = 11030;
// The engine test window (CEngineTest), posted by its batch: every task has its reply. No payload.
inline constexpr UINT WM_ENGINE_BATCH_DONE = 99999;

// ---- Payload types -------------------------------------------------------------------------------
// The kind of heap payload each message carries, whoever sends it: one row per message (a
// message whose payload differs by receiver has a row per receiver, the one bound to a window
// class first). message_payload.h packs and unpacks the text kinds by this table, so a sender
// and its receivers read the same kind, and frees by it every payload still queued for a window
// that is destroyed before its queue runs (msgpayload::Drain). A message not listed carries no
// heap payload (or, as 1178, one its sender keeps).
enum class Payload : unsigned char {
  kNone,
  kTextCopy,      // char[] made with new[] holding UTF-8 text, freed with delete[]
  kTextObject,    // CString, freed with delete
  kRowKey,        // 1140's key: a text object when lParam is kPaperRowKeyMark, else a text copy
  kTextList,      // std::vector<CString>, freed with delete
  kRequest,       // MainWndMsgParam (main_wnd_records.h), freed with delete
  kExtra,         // MainWndMsgExtra, freed with delete
  kPageJump,      // PageJumpRequest, freed with delete
  kTwoTexts,      // MainWndTwoTexts, freed with delete
  kWriteJump,     // WriteJumpRequest, freed with delete
  kNotification,  // MSG_Detail, freed with delete
  kPartnerLogin,  // EduExtLoginParam, freed with delete
  kInt,           // int, freed with delete
  kBool,          // bool, freed with delete
  kFloat,         // float, freed with delete
  kFailedPapers,  // 1213's lParam: a std::vector<CString> when wParam's step is "endProgress"
  kItemPick,      // SymbolItemPick (main_wnd_records.h), freed with delete
};

// The main window's class: the rows that only the main window receives are bound to it.
inline constexpr char kMainWindowClass[] = "NorvVekMainWndForPC";

struct PayloadRow {
  UINT message;
  Payload wParam;
  Payload lParam = Payload::kNone;
  const char* receiver = nullptr;  // the receiving window's class; null: any receiver
};

inline constexpr PayloadRow kPayloadRows[] = {
    // As the pages and the client call send it to the main window; the main window's relay to an
    // item window carries a text list.
    {WM_RECORD_COMMAND, Payload::kTextCopy, Payload::kNone, kMainWindowClass},
    {WM_RECORD_COMMAND, Payload::kTextList},
    {WM_WORD_SOUND, Payload::kTextCopy},
    {WM_CHOICE_ANSWER, Payload::kTextCopy},
    {WM_OPEN_LISTEN_SELECT, Payload::kTextCopy},
    {WM_SYMBOL_PAPER, Payload::kTextCopy},
    {WM_ANSWER_VIDEO, Payload::kTextCopy},
    {WM_PC_REG, Payload::kTextCopy},
    {WM_WRITE_JUMP, Payload::kWriteJump},
    {WM_OPEN_TAB_BY_NAME, Payload::kTextObject},
    {WM_SYMBOL_TEXT, Payload::kTextObject},
    {WM_MAIN_TAB_REQUEST, Payload::kTextObject},
    {WM_WRITE_TEXT, Payload::kTextObject},
    {WM_WRONGBOOK_TEXT, Payload::kTextObject},
    {WM_CLASS_RECORD, Payload::kTextObject},
    {WM_CLASS_PAGE, Payload::kTextObject},
    {WM_CLASS_STOP_RECORD, Payload::kTextObject},
    {WM_ADVERT_CLICK, Payload::kTextObject},
    {WM_PPR_CHECK_TEXT, Payload::kTextObject},
    {WM_PPR_CHECK_PAPER_NO, Payload::kTextObject},
    {WM_PPR_CHECK_TASK_SENT, Payload::kTextObject},
    {WM_ESSAY_MARKED, Payload::kTextObject},
    // The main window's records and values.
    {WM_PAPER_ROW_REFRESH, Payload::kRowKey, Payload::kNone, kMainWindowClass},
    {WM_MAIN_OPEN_MODULE_WORK, Payload::kPageJump, Payload::kNone, kMainWindowClass},
    {WM_MAIN_PAGE_JUMP, Payload::kPageJump, Payload::kNone, kMainWindowClass},
    {WM_ESSAY_ITEM, Payload::kTwoTexts, Payload::kNone, kMainWindowClass},
    {WM_ESSAY_STATE, Payload::kTwoTexts, Payload::kNone, kMainWindowClass},
    {WM_LOCAL_PAPER_PROGRESS, Payload::kTextCopy, Payload::kFailedPapers, kMainWindowClass},
    {WM_UPLOAD_STATUS, Payload::kInt, Payload::kNone, kMainWindowClass},
    {WM_OPEN_NOTIFICATION, Payload::kNotification, Payload::kNone, kMainWindowClass},
    // The page frames the main window forwards to its page controller: a request, and an extra
    // for 1207, 1264 and 1265 (page_frame_openers.cpp marks the same rows).
    {WM_OPEN_LISTEN_ITEM, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_SYMBOL_ITEM, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_SYMBOL_LEARN, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_ESSAY_QUESTION, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_FOLLOW_STUDY, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_FOLLOW_LIST, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_FOLLOW_RESULT, Payload::kRequest, Payload::kExtra, kMainWindowClass},
    {WM_OPEN_FOLLOW_ITEM, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_LISTEN_LIST, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WRITE_ITEM, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WRITE_ANSWER, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WRITE_SHEET, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WRITE_REPORT, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WRITE_HOME, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WRITE_SELECT, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_ESSAY_WRITING, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_SYMBOL_NAVI, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_PRACTICE_ITEM, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_PRACTICE_LIST, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_SPECIAL_ITEM, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_VOICE_TEST, Payload::kRequest, Payload::kExtra, kMainWindowClass},
    {WM_OPEN_EXAMINE_ITEM, Payload::kRequest, Payload::kExtra, kMainWindowClass},
    {WM_OPEN_PPT_COURSE, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_DUB_PRACTICE, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_DUB_RESULT, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WORD_PRAC, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WORD_RESULT, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WORD_LIST, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_WORD_DETAIL, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_TEXT_LIST, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_MAIN_STUDY_PLAN, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_CC_PAPER, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_CC_PAPER_PRAC, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_FOLLOW_SENTENCE, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_ZXXL_DETAIL, Payload::kRequest, Payload::kNone, kMainWindowClass},
    {WM_OPEN_DUB_LIST, Payload::kRequest, Payload::kNone, kMainWindowClass},
    // Other windows' values and records.
    {WM_LISTEN_CHOICES_SCORED, Payload::kBool},
    {WM_PLAY_PROGRESS, Payload::kFloat, Payload::kFloat, "VideoControlWnd"},
    {WM_PLAY_PROGRESS, Payload::kFloat},
    {WM_LOGIN_EDU_DATA, Payload::kPartnerLogin},
    // A page request's follow-up to the symbol item window.
    {WM_SYMBOL_NAVI_PICK, Payload::kItemPick},
};

constexpr bool SameClass(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The row of a message as a window of the class receives it (class names ignore case, as the
// window system's do); null when it carries no heap payload there.
constexpr const PayloadRow* PayloadRowFor(UINT message, const char* receiverClass) {
  for (const PayloadRow& row : kPayloadRows) {
    if (row.message != message) continue;
    if (row.receiver == nullptr || (receiverClass != nullptr && SameClass(row.receiver, receiverClass))) return &row;
  }
  return nullptr;
}

// The wParam payload of a message as its first row gives it (the main window's, where the rows
// differ by receiver).
constexpr Payload PayloadOf(UINT message) {
  for (const PayloadRow& row : kPayloadRows) {
    if (row.message == message) return row.wParam;
  }
  return Payload::kNone;
}
