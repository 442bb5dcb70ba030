-- The main client's local database "localdata\VEK.db", as it ships: every table the client
-- reads or writes, created once here. The client never creates or alters a table.
--
-- Rules the client relies on:
--  * Rows are read with "select *" and by exact, case-sensitive column name, so every column is
--    declared in the case the client reads it.
--  * Tables written by positional inserts ("insert into X values (...)") declare their columns
--    in the order of those values.
--  * Names that are SQL words are quoted ([Order], [Column], [Update], [Create], [New], [Lock],
--    [Show], [Hide], [Desc], [Option], [Begin], [End]); the column name itself is the bare word.
--  * Texts are in the client's narrow code page unless a column is noted UTF-8.
--  * Times are local time texts "%Y-%m-%d %H:%M:%S" unless noted.
--
-- Column names of our own choosing (no statement names them; the inserts are positional):
--  * LastAccess.SecID        - the second column: section of the item last opened.
--  * PPRRes.Reserved         - the first column: always written empty.
--
-- The updater's database upgrade takes this file as its base.

-- ---------------------------------------------------------------------------------------------
-- Accounts and installation settings
-- ---------------------------------------------------------------------------------------------

-- One row per account that logged in on this computer. Positional insert: 16 values.
-- Token and Password are stored protected (a "VmtEUAEA..." text); older plain values still read.
CREATE TABLE User (
  Account        TEXT PRIMARY KEY,
  Name           TEXT,              -- UTF-8
  Cover          TEXT,
  CoverID        TEXT,
  Token          TEXT,
  AutoLogin      INTEGER,
  CurResItemID   TEXT,
  Password       TEXT,
  SavePwd        INTEGER,
  Mail           TEXT,
  School_year_id INTEGER,
  Grade_id       INTEGER,
  Province_id    INTEGER,
  City_id        INTEGER,
  PrivacyVersion TEXT,
  UserType       INTEGER
);

-- Key/value settings and one-time flags. No unique key: the readers take the last of
-- several rows of one section and entry.
CREATE TABLE Config (
  Section    TEXT,
  Entry      TEXT,
  Value      TEXT,
  UpdateTime TEXT
);
-- Requests go to the service only while this switch reads "1"; the installation ships it on.
INSERT INTO Config VALUES ('Debug', 'PostToServer_Flag', '1', '');

-- The day an advert was last shown (date "%Y-%m-%d").
CREATE TABLE AdvertSetting (
  ID       TEXT,
  Type     TEXT,
  IsShow   INTEGER,
  ShowDate TEXT
);

-- Append-only journal of application events ("Startup", "Shutdown", "Crash").
CREATE TABLE UserOper (
  Action     TEXT,
  ActionDesc TEXT,                  -- UTF-8
  RecordTime TEXT
);

-- Pronunciations and translations; "replace into" relies on Word being unique.
CREATE TABLE WordDict (
  Word        TEXT PRIMARY KEY,     -- lower case
  AudioUrl_EN TEXT,
  AudioUrl_US TEXT,
  Trans       TEXT,
  Spell_EN    TEXT,
  Spell_US    TEXT
);

-- ---------------------------------------------------------------------------------------------
-- Paper structure (keys assigned by the client: largest + 1)
-- ---------------------------------------------------------------------------------------------

CREATE TABLE Paper (
  PaperID       INTEGER PRIMARY KEY,
  Paper_mc      TEXT,
  Paper_jc      TEXT,
  Publish_no    TEXT,
  Publish_mc    TEXT,
  Lev1_no       TEXT,
  Lev1_mc       TEXT,
  Lev2_no       TEXT,
  Lev2_mc       TEXT,
  Filename      TEXT,
  Score_max     REAL,
  Section_count INTEGER,
  Item_count    INTEGER,
  Paper_order   INTEGER,
  Category      TEXT,
  Interface_sim TEXT
);
CREATE INDEX Paper_Publish_no ON Paper(Publish_no);

-- The owning paper's column is declared "Paperid": the section reader takes it by that name.
CREATE TABLE Section (
  SecID      INTEGER PRIMARY KEY,
  Sec_mc     TEXT,                  -- UTF-8
  Paperid    INTEGER,
  Category   TEXT,                  -- UTF-8
  Sec_order  INTEGER,
  Score_max  REAL,
  Item_count INTEGER,
  SecTypeID  INTEGER
);

CREATE TABLE SecType (
  SecTypeID        INTEGER PRIMARY KEY,
  SecTypeName      TEXT,            -- UTF-8
  PaperID          INTEGER,
  LastAccessItemID INTEGER
);

CREATE TABLE Item (
  ItemID     INTEGER PRIMARY KEY,
  Item_mc    TEXT,
  PublishID  TEXT,
  Publish_no TEXT,
  Publish_xh TEXT,
  PaperID    INTEGER,
  SecID      INTEGER,
  Category   TEXT,
  Item_order INTEGER,
  Score_max  REAL,
  Min_Unit   INTEGER
);
CREATE INDEX Item_PaperID ON Item(PaperID);

-- Words and sentences of the items.
CREATE TABLE Word (
  ItemID        INTEGER,
  Publishid     TEXT,
  PaperID       INTEGER,
  SecID         INTEGER,
  Score_max     REAL,
  Content       TEXT,               -- UTF-8
  Content_bz    TEXT,
  Translate     TEXT,
  Analyze       TEXT,
  Symbol_std    TEXT,
  Symbol_split  TEXT,
  Symbol_norv   TEXT,
  AudioFilename TEXT,
  BeginTime     REAL,
  EndTime       REAL,
  Role          TEXT
);

-- Play steps of every item, and the paper-level steps of older packages.
CREATE TABLE ItemCtrl (
  PublishID      TEXT,
  PaperID        INTEGER,
  Serial         INTEGER,
  Playtype       TEXT,
  Filename       TEXT,
  Fileparams     TEXT,
  Playtime       INTEGER,
  Playparams     TEXT,
  Playhint       TEXT,              -- UTF-8
  Synchro        TEXT,
  Title          TEXT,
  Titledesc      TEXT,
  extendedfield1 TEXT,
  extendedfield2 TEXT
);

CREATE TABLE PaperCtrl (
  PaperID    INTEGER,
  Serial     INTEGER,
  Playtype   TEXT,
  Filename   TEXT,
  Fileparams TEXT,
  Playtime   INTEGER,
  Playparams TEXT,
  Playhint   TEXT,
  Synchro    TEXT,
  Title      TEXT,
  Titledesc  TEXT
);

-- ---------------------------------------------------------------------------------------------
-- Scores: practice and homework tables of the same shape
-- ---------------------------------------------------------------------------------------------

CREATE TABLE HistoryScore (
  PaperID          INTEGER,
  SecID            INTEGER,
  ItemID           INTEGER,
  Score            REAL,
  EngineScore      REAL,
  MaxScore         REAL,
  Integrity        REAL,
  Fluency          REAL,
  Accuracy         REAL,
  WordList         TEXT,
  WordSyll         TEXT,            -- UTF-8
  WordTone         TEXT,            -- UTF-8
  Answer           TEXT,
  RecordTime       TEXT,
  RecordFile       TEXT,
  XMLFile          TEXT,
  RecordFileUrl    TEXT,
  XMLFileUrl       TEXT,
  IsRecordDownload INTEGER,
  IsXmlDownload    INTEGER,
  SyllAccentScore  REAL,
  StandardScore    REAL,
  RawEngineScore   REAL,
  SeqID            TEXT
);

CREATE TABLE HistoryScore_HW (
  PaperID          INTEGER,
  SecID            INTEGER,
  ItemID           INTEGER,
  Score            REAL,
  EngineScore      REAL,
  MaxScore         REAL,
  Integrity        REAL,
  Fluency          REAL,
  Accuracy         REAL,
  WordList         TEXT,
  WordSyll         TEXT,
  WordTone         TEXT,
  Answer           TEXT,
  RecordTime       TEXT,
  RecordFile       TEXT,
  XMLFile          TEXT,
  RecordFileUrl    TEXT,
  XMLFileUrl       TEXT,
  IsRecordDownload INTEGER,
  IsXmlDownload    INTEGER,
  SyllAccentScore  REAL,
  StandardScore    REAL,
  RawEngineScore   REAL,
  SeqID            TEXT
);

-- Answers of the items that the page scores itself; [Order] is a text.
CREATE TABLE ScoreForChoose (
  PaperID    INTEGER,
  SecID      INTEGER,
  ItemID     INTEGER,
  EntityID   TEXT,
  [Order]    TEXT,
  Score      REAL,
  MaxScore   REAL,
  Choose     TEXT,
  Answer     TEXT,
  IsUpdated  INTEGER,
  RecordTime TEXT
);

CREATE TABLE ScoreForChoose_HW (
  PaperID    INTEGER,
  SecID      INTEGER,
  ItemID     INTEGER,
  EntityID   TEXT,
  [Order]    TEXT,
  Score      REAL,
  MaxScore   REAL,
  Choose     TEXT,
  Answer     TEXT,
  IsUpdated  INTEGER,
  RecordTime TEXT
);

-- ---------------------------------------------------------------------------------------------
-- Small paper-side tables (positional inserts)
-- ---------------------------------------------------------------------------------------------

CREATE TABLE FileMD5 (
  PaperPubNo TEXT,
  MD5        TEXT,                  -- 32 lower-case hex digits
  RecordTime TEXT
);

CREATE TABLE SpecMarkType (
  PaperPubNo TEXT,
  ItemPubID  TEXT,
  EntityID   TEXT,
  [Order]    INTEGER,
  MarkType   TEXT,
  RecordTime TEXT
);

CREATE TABLE LastAccess (
  PaperID          INTEGER,
  SecID            INTEGER,         -- name of our choosing
  LastAccessItemID INTEGER,
  HomeworkID       TEXT             -- "0" outside a homework (older rows may hold "")
);

CREATE TABLE lastselectmode (
  PaperPubNo TEXT,
  lastmode   INTEGER,
  HomeworkID TEXT
);

CREATE TABLE lastSelectCol (
  type   TEXT,
  selcol TEXT
);

-- Reference-text ids by entity and order; "replace into" relies on (entityid, ord) being unique.
CREATE TABLE PPRRes (
  Reserved TEXT,                    -- name of our choosing; written empty
  entityid TEXT,
  ord      INTEGER,
  resid    TEXT,
  marktype TEXT,
  UNIQUE (entityid, ord)
);

-- Reference-text ids by material; "replace into" relies on MaterialID being unique.
CREATE TABLE PPRResMtl (
  MaterialID TEXT PRIMARY KEY,
  resid      TEXT,
  mark_type  TEXT
);

-- ---------------------------------------------------------------------------------------------
-- Queues: uploads, telemetry, scoring incidents
-- ---------------------------------------------------------------------------------------------

-- RecID is assigned by the database and rises; Retry starts at 0.
CREATE TABLE RecDataForUpload (
  RecID          INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID         TEXT,
  Resource_id    TEXT,
  Serial_id      TEXT,
  Detail_file_id TEXT,
  Upload_File_Id TEXT,
  Entity_Id      TEXT,
  Entity_OrderId TEXT,
  PaperItemType  TEXT,              -- UTF-8
  PaperID        TEXT,              -- the paper's publish number
  Score          REAL,
  ScoreJson      TEXT,
  XmlPath        TEXT,
  FilePath       TEXT,
  IsUploadData   INTEGER DEFAULT 0,
  IsUploadXml    INTEGER DEFAULT 0,
  IsUploadRec    INTEGER DEFAULT 0,
  C_Time         TEXT,
  IsMissed       INTEGER DEFAULT 0,
  HomeworkID     TEXT,
  MistakeID      TEXT,
  UseTime        INTEGER,
  Correct        INTEGER,
  WavUrl         TEXT,
  XMLUrl         TEXT,
  SeqID          TEXT,
  Retry          INTEGER NOT NULL DEFAULT 0
);

-- LogID is assigned by the database and rises. LogTime: seconds since 1970 (UTC), 64 bits.
CREATE TABLE TLMLog (
  LogID         INTEGER PRIMARY KEY AUTOINCREMENT,
  MsgType       TEXT,               -- UTF-8
  EventID       TEXT,               -- UTF-8
  EventLabel    TEXT,               -- UTF-8
  EventMsg      TEXT,               -- UTF-8
  EventDuration INTEGER,
  LogTime       INTEGER,
  IsHandled     INTEGER DEFAULT 0
);

CREATE TABLE MarkLog (
  LogID          INTEGER PRIMARY KEY AUTOINCREMENT,
  RecordStatus   INTEGER,
  UploadStatus   INTEGER,
  UploadFileID   INTEGER,
  MarkCount      INTEGER,
  PointCount     INTEGER,
  ResultStatus   INTEGER,
  UseTime        INTEGER,
  System         INTEGER,
  MarkType       TEXT,              -- UTF-8
  Memo           TEXT,              -- UTF-8
  IsHandled      INTEGER DEFAULT 0,
  AICloudChannel INTEGER,
  AICloudErrCode INTEGER
);

-- ---------------------------------------------------------------------------------------------
-- Resources
-- ---------------------------------------------------------------------------------------------

-- Nodes of the resource trees. Column, PaperName, UnitName, Introduction, ModuleName: UTF-8.
CREATE TABLE ResourceDetail (
  ResID          TEXT,
  PaperPubNo     TEXT,
  Type           TEXT,
  [Column]       TEXT,
  PaperName      TEXT,
  EngineArea     TEXT,
  Link           TEXT,
  Point          REAL,
  TotalPoint     REAL,
  AvgPoint       REAL,
  CompleteRate   REAL,
  IsPaperNew     INTEGER,
  [Order]        INTEGER,
  UnitName       TEXT,
  FollowType     INTEGER,
  Introduction   TEXT,
  ModuleName     TEXT,
  [Hide]         INTEGER,
  [Lock]         INTEGER,
  NewStruct      INTEGER,
  Struct         TEXT,
  BaseURL        TEXT,
  Structs        TEXT,
  CreateTime     TEXT,
  IsNew          INTEGER,
  DifficultyRate REAL,
  ParentID       TEXT,
  [Show]         INTEGER,
  UnitID         INTEGER,
  BookID         INTEGER
);
CREATE INDEX ResourceDetail_PaperPubNo ON ResourceDetail(PaperPubNo);

-- The student's resource entries. Positional insert: one value per column in this order.
-- Texts in UTF-8.
CREATE TABLE ResourceList (
  ID                   TEXT,
  ResID                TEXT,
  EngineArea           TEXT,
  ConfigUrl            TEXT,
  Name                 TEXT,
  Year                 TEXT,
  Grade                TEXT,
  Cover                TEXT,
  Account              TEXT,
  StudentNo            TEXT,
  StudentName          TEXT,
  StudentCover         TEXT,
  FamilyPhone          TEXT,
  ClassName            TEXT,
  TeacherGivenName     TEXT,
  TeacherFirstName     TEXT,
  TeacherCover         TEXT,
  SchoolProvince       TEXT,
  SchoolCity           TEXT,
  SchoolArea           TEXT,
  SchoolName           TEXT,
  Status               INTEGER,
  [Desc]               TEXT,
  Instruction          TEXT,
  Mobile               TEXT,
  CanChangeStudentName INTEGER,
  CurrentType          INTEGER,
  CanAddClass          INTEGER,
  SchoolLevel          INTEGER,
  ClassID              TEXT,
  ParentID             TEXT,
  ParentName           TEXT,
  ParentResID          TEXT,
  ProductID            TEXT,
  ClassGrade           TEXT,
  EngineType           TEXT
);

-- Level-1/level-2 columns of a resource. Positional insert: 11 values.
CREATE TABLE setcolumn (
  L1_id      TEXT,
  L1_name    TEXT,                  -- UTF-8
  L2_id      TEXT,
  L2_name    TEXT,                  -- UTF-8
  [Order]    INTEGER,
  Downloaded INTEGER,
  SetCount   INTEGER,
  Complete   REAL,
  AvgPoint   REAL,
  Text       TEXT,                  -- UTF-8
  ResID      TEXT
);

-- ---------------------------------------------------------------------------------------------
-- Read-write practice
-- ---------------------------------------------------------------------------------------------

CREATE TABLE RW_Comb (
  ID         TEXT,
  HomeworkID TEXT,
  ExamID     TEXT,
  Name       TEXT,                  -- UTF-8
  Content    TEXT,
  Point      REAL,
  TotalPoint REAL,
  ModuleName TEXT                   -- UTF-8
);

CREATE TABLE RW_Ques (
  ID         TEXT,
  CombID     TEXT,
  Name       TEXT,                  -- UTF-8
  Content    TEXT,
  Type       INTEGER,
  ModuleName TEXT                   -- UTF-8
);

CREATE TABLE RW_Info (
  QuesID    TEXT,
  CombID    TEXT,
  Analysis  TEXT,
  Choose    TEXT,
  Content   TEXT,
  Translate TEXT,
  Tag       TEXT,
  Answer    TEXT,
  keyword   TEXT,
  Type      INTEGER,
  [Order]   INTEGER,
  PreOrder  INTEGER,
  HasNext   INTEGER,
  Point     REAL
);

-- [Order] is the order key text: "3" or "2_3".
CREATE TABLE RW_Result (
  HomeworkID TEXT,
  ExamID     TEXT,
  CombID     TEXT,
  QuesID     TEXT,
  Input      TEXT,
  Answer     TEXT,
  CTime      TEXT,
  [Order]    TEXT,
  IsHandled  INTEGER,
  IsMissed   INTEGER,
  Point      REAL,
  MaxPoint   REAL
);

CREATE TABLE RW_Result_Sub (
  HomeworkID TEXT,
  ExamID     TEXT,
  CombID     TEXT,
  QuesID     TEXT,
  Input      TEXT,
  Answer     TEXT,
  CTime      TEXT,
  [Order]    TEXT,
  IsHandled  INTEGER,
  IsMissed   INTEGER,
  Point      REAL
);

CREATE TABLE RW_Result_Ex (
  HomeworkID TEXT,
  ExamID     TEXT,
  CombID     TEXT,
  QuesID     TEXT,
  Answer     TEXT,
  Input      TEXT,
  CTime      TEXT,
  [Order]    TEXT,
  IsHandled  INTEGER,
  Point      REAL
);

-- Writing exams of a resource. Positional insert: 18 values.
CREATE TABLE RW_Struct (
  ExamID         TEXT,
  Type           TEXT,
  [column]       TEXT,              -- UTF-8
  [Lock]         INTEGER,
  Name           TEXT,              -- UTF-8
  Point          REAL,
  PointLast      REAL,
  TotalPoint     REAL,
  AvgPoint       REAL,
  AvgPointLast   REAL,
  Complete       REAL,
  [Order]        INTEGER,
  [Hide]         INTEGER,
  [Update]       TEXT,
  SubmitTime     TEXT,
  CreateTime     TEXT,
  IsNew          INTEGER,
  DifficultyRate REAL
);

-- ---------------------------------------------------------------------------------------------
-- Courseware pages and word practice
-- ---------------------------------------------------------------------------------------------

-- [Order] is assigned by the database, rising in insertion order; clearing the table also
-- resets its sqlite_sequence entry.
CREATE TABLE PptPage (
  PptID   TEXT,
  Id      TEXT,
  PId     TEXT,
  Caption TEXT,                     -- UTF-8
  Html    TEXT,                     -- UTF-8
  Ppr     TEXT,                     -- UTF-8
  [Order] INTEGER PRIMARY KEY AUTOINCREMENT
);

-- Questions of a saved word practice run. Positional insert: 10 values.
CREATE TABLE WordPracHist (
  QuesID         INTEGER,
  WordID         INTEGER,
  Ord            INTEGER,
  Finish         INTEGER,
  QuesType       INTEGER,
  [Option]       TEXT,
  Answer         TEXT,
  UnitID         INTEGER,
  QuesTypeStatus INTEGER,
  IsFullMode     INTEGER
);

-- Word units of the resource. Positional insert: 16 values.
CREATE TABLE WordStruct (
  BookID        INTEGER,
  [Column]      TEXT,
  [Create]      TEXT,
  [Hide]        INTEGER,
  ID            INTEGER,
  [Lock]        INTEGER,
  Name          TEXT,
  [New]         INTEGER,
  [Order]       INTEGER,
  SetModuleID   INTEGER,
  SetType       INTEGER,
  Type          INTEGER,
  Complete      INTEGER,
  FirstColumnID TEXT,
  UnitID        INTEGER,
  [Update]      TEXT
);

-- ---------------------------------------------------------------------------------------------
-- Homework
-- ---------------------------------------------------------------------------------------------

-- One row per homework of the last loaded page. Positional insert ("INSERT OR REPLACE"):
-- 59 values in this order. Begin, End and PlanBegin: seconds since 1970 (UTC).
CREATE TABLE homeworklist (
  UserNo          TEXT,
  HomeworkID      TEXT PRIMARY KEY,
  Set_ID          TEXT,
  [Begin]         INTEGER,
  [End]           INTEGER,
  IsFinished      INTEGER,
  IsExpired       INTEGER,
  Point           REAL,
  AvgPoint        REAL,
  TotalPoint      REAL,
  Complete        REAL,
  Status          INTEGER,
  Expire          INTEGER,
  EssayID         TEXT,
  SeqID           TEXT,
  Exam            INTEGER,
  Remark          TEXT,
  Marked          INTEGER,
  NeedMark        INTEGER,
  ShowAnswerTime  INTEGER,
  UnitName        TEXT,
  [Column]        TEXT,
  Type            INTEGER,
  Name            TEXT,             -- UTF-8
  Use_time        INTEGER,
  Limit_time      INTEGER,
  SetType         INTEGER,
  [Lock]          INTEGER,
  FirstColumnID   TEXT,
  FirstColumnName TEXT,
  SetModuleID     TEXT,
  SetModuleName   TEXT,
  EngineArea      TEXT,
  Link            TEXT,
  FollowType      INTEGER,
  Introduction    TEXT,
  offline         INTEGER,
  ResID           TEXT,
  ShowRank        INTEGER,
  Operation       INTEGER,
  Competition     INTEGER,
  LastUseTime     INTEGER,
  SubmitTime      TEXT,
  RegionName      TEXT,
  RejectScore     INTEGER,
  Overtime        INTEGER,
  AllowOvertime   INTEGER,
  PlanType        TEXT,
  Week            INTEGER,
  HWOrd           REAL,
  ParentHWID      TEXT,
  PlanBegin       INTEGER,
  Mock            INTEGER,
  DifficultyRate  REAL,
  PassLine        REAL,
  Pass            INTEGER,
  OnSentence      INTEGER,
  PractiseCount   INTEGER,
  CompleteCount   INTEGER
);

-- ---------------------------------------------------------------------------------------------
-- Essays
-- ---------------------------------------------------------------------------------------------

-- One row per essay of the essay list. Positional insert: 20 values.
CREATE TABLE essay (
  EssayID       TEXT,
  ScoreType     TEXT,
  [Column]      TEXT,
  Name          TEXT,
  BackendName   TEXT,
  Cover         TEXT,
  Instruction   TEXT,
  [Desc]        TEXT,
  Draft         TEXT,
  MaxScore      REAL,
  Point         REAL,
  AvgPoint      REAL,
  SeqID         TEXT,
  CreateTime    TEXT,
  [Order]       INTEGER,
  [Hide]        INTEGER,
  IsNew         INTEGER,
  HasChild      INTEGER,
  ActiveChildID TEXT,
  ChildIDList   TEXT
);

-- Sub-topics of an essay; "replace into" relies on EssayID being unique.
CREATE TABLE EssayChild (
  EssayID TEXT PRIMARY KEY,
  [Desc]  TEXT
);

-- The essay of a homework: one row per homework and essay.
CREATE TABLE Essay_HW (
  HomeworkID    TEXT,
  EssayID       TEXT,
  Draft         TEXT,
  MaxScore      REAL,
  Point         REAL,
  AvgPoint      REAL,
  SeqID         TEXT,
  CreateTime    TEXT,
  ModuleName    TEXT,
  ModuleID      TEXT,
  name          TEXT,
  ActiveChildID TEXT
);

-- The essay of a read-write exam (or of a mistake redone): one row per exam and essay.
CREATE TABLE Essay_Write (
  ExamID        TEXT,
  ModuleName    TEXT,
  ModuleID      TEXT,
  EssayID       TEXT,
  Draft         TEXT,
  MaxScore      REAL,
  Point         REAL,
  AvgPoint      REAL,
  SeqID         TEXT,
  CreateTime    TEXT,
  name          TEXT,
  ActiveChildID TEXT
);

-- The dubbing videos of a homework: one row per uploaded dub video. Status 1: uploaded.
-- Positional insert: 6 values.
CREATE TABLE DubVideo (
  HomeworkID TEXT,
  DubID      TEXT,
  FileID     TEXT,
  FileTitle  TEXT,
  Status     INTEGER,
  UpdateTime TEXT
);
