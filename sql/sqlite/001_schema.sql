-- Schema of the embedded database (SQLite). The per-user task list "User(<UserCode>).Insts" and
-- the per-task student tables "User(<UserCode>).Inst(<InstID>).Students" are created by the
-- registration of a task (the client runs the steps of the server's NewInst function in one
-- transaction), not here.
--
-- Column defaults are a new user's preferences and check thresholds; they equal the program's
-- TUserPrefs and TCKBook::Defaults().

CREATE TABLE "Users" (
    "UserCode" varchar(10) NOT NULL PRIMARY KEY CHECK (length("UserCode") BETWEEN 1 AND 10),
    -- libsodium's Argon2id string (at most 128 characters); rows of older databases may still
    -- hold 32 hexadecimal digits, replaced at the user's next sign-in.
    "Password" varchar(128) NOT NULL DEFAULT '',
    "MenuedTracks" text NOT NULL DEFAULT '4,6,8,10,12',
    "PBStyle" varchar(4) NOT NULL DEFAULT '分值' CHECK ("PBStyle" IN ('分值', '名次')),
    "AutoGenHMexparas" boolean NOT NULL DEFAULT 1,
    "AutoGenLMexparas" boolean NOT NULL DEFAULT 1,
    "XingmingYinEnabled" boolean NOT NULL DEFAULT 1,
    "自动分班时机" integer NOT NULL DEFAULT 0,
    "DivisionThreshold" double precision NOT NULL DEFAULT 0.5,
    "AutoZK" boolean NOT NULL DEFAULT 1,
    "预设班级可见" boolean NOT NULL DEFAULT 1,
    "OTCK" integer NOT NULL DEFAULT 1000000,
    "ZeroNeglect" boolean NOT NULL DEFAULT 0,
    "ExecuteBest" boolean NOT NULL DEFAULT 0,
    "ExecuteFastTripCountUpperLimit" integer NOT NULL DEFAULT 10,
    "CK_WishMeet_失望率" double precision NOT NULL DEFAULT 0.05,
    "CK_Maverage_班均SD" double precision NOT NULL DEFAULT 1,
    "CK_HMexpara_班积SD增一基数" double precision NOT NULL DEFAULT 10,
    "CK_LMexpara_班积SD增一基数" double precision NOT NULL DEFAULT 10,
    "CK_DivisionItem_班积SD增一基数" double precision NOT NULL DEFAULT 2,
    "CK_San_班积SD增一基数" double precision NOT NULL DEFAULT 2,
    "XingmingWarning" boolean NOT NULL DEFAULT 1,
    "LowMarkWarning" boolean NOT NULL DEFAULT 1,
    "LowMarkCordon" double precision NOT NULL DEFAULT 0.3,
    "HighMarkWarning" boolean NOT NULL DEFAULT 1,
    "HighMarkCordon" double precision NOT NULL DEFAULT 1.8,
    "WelcomePage" text NOT NULL DEFAULT '',
    "HelpPage" text NOT NULL DEFAULT '',
    -- The number of the user's last registered task; the next task's InstID is this plus one.
    "InstSerial" integer NOT NULL DEFAULT 0,
    "CreatedAt" timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- Operation log, insert only.
CREATE TABLE "UserLogs" (
    "ID" integer PRIMARY KEY AUTOINCREMENT,
    "LoggedAt" timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP,
    "UserCode" text NOT NULL DEFAULT '',
    "IP" text NOT NULL DEFAULT '',
    "City" text NOT NULL DEFAULT '',
    "Operation" text NOT NULL DEFAULT '',
    "Note" text NOT NULL DEFAULT ''
);

-- Field-name rules of the import, one list shared by all users, in the order of ItemIndex.
CREATE TABLE "FNMRules" (
    "ItemIndex" integer NOT NULL PRIMARY KEY,
    "Flag" text NOT NULL,
    "FlagPos" text NOT NULL CHECK ("FlagPos" IN ('等于', '开头为', '结尾为', '包含')),
    "DefaultFieldKind" text NOT NULL,
    -- Null for the fixed-name kinds (姓名, 预设标识, 录取班级, 预设班级), which do not use it.
    "NoFlagWhenNotXBWB" boolean,
    "Enabled" boolean NOT NULL DEFAULT 1
);

-- Usual readings of polyphonic characters in a surname and in a given name (toneless
-- syllables, initial in capitals, ü as v; empty when not set).
CREATE TABLE "多音字常用音" (
    "HC" varchar(1) NOT NULL PRIMARY KEY CHECK (length("HC") = 1),
    "作姓常用音" varchar(10) NOT NULL DEFAULT '',
    "作名常用音" varchar(10) NOT NULL DEFAULT ''
);
