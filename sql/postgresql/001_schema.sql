-- Schema of a shared PostgreSQL server. The per-user task list "User(<UserCode>).Insts" and
-- the per-task student tables "User(<UserCode>).Inst(<InstID>).Students" are created by the
-- function "NewInst" below, not here.
--
-- Column defaults are a new user's preferences and check thresholds; they equal the program's
-- TUserPrefs and TCKBook::Defaults().

CREATE TABLE "Users" (
    "UserCode" varchar(10) NOT NULL PRIMARY KEY CHECK (length("UserCode") >= 1),
    -- libsodium's Argon2id string (at most 128 characters); rows of older databases may still
    -- hold 32 hexadecimal digits, replaced at the user's next sign-in.
    "Password" varchar(128) NOT NULL DEFAULT '',
    "MenuedTracks" text NOT NULL DEFAULT '4,6,8,10,12',
    "PBStyle" varchar(4) NOT NULL DEFAULT '分值' CHECK ("PBStyle" IN ('分值', '名次')),
    "AutoGenHMexparas" boolean NOT NULL DEFAULT true,
    "AutoGenLMexparas" boolean NOT NULL DEFAULT true,
    "XingmingYinEnabled" boolean NOT NULL DEFAULT true,
    "自动分班时机" integer NOT NULL DEFAULT 0,
    "DivisionThreshold" double precision NOT NULL DEFAULT 0.5,
    "AutoZK" boolean NOT NULL DEFAULT true,
    "预设班级可见" boolean NOT NULL DEFAULT true,
    "OTCK" integer NOT NULL DEFAULT 1000000,
    "ZeroNeglect" boolean NOT NULL DEFAULT false,
    "ExecuteBest" boolean NOT NULL DEFAULT false,
    "ExecuteFastTripCountUpperLimit" integer NOT NULL DEFAULT 10,
    "CK_WishMeet_失望率" double precision NOT NULL DEFAULT 0.05,
    "CK_Maverage_班均SD" double precision NOT NULL DEFAULT 1,
    "CK_HMexpara_班积SD增一基数" double precision NOT NULL DEFAULT 10,
    "CK_LMexpara_班积SD增一基数" double precision NOT NULL DEFAULT 10,
    "CK_DivisionItem_班积SD增一基数" double precision NOT NULL DEFAULT 2,
    "CK_San_班积SD增一基数" double precision NOT NULL DEFAULT 2,
    "XingmingWarning" boolean NOT NULL DEFAULT true,
    "LowMarkWarning" boolean NOT NULL DEFAULT true,
    "LowMarkCordon" double precision NOT NULL DEFAULT 0.3,
    "HighMarkWarning" boolean NOT NULL DEFAULT true,
    "HighMarkCordon" double precision NOT NULL DEFAULT 1.8,
    "WelcomePage" text NOT NULL DEFAULT '',
    "HelpPage" text NOT NULL DEFAULT '',
    -- The number of the user's last registered task; the next task's InstID is this plus one.
    "InstSerial" integer NOT NULL DEFAULT 0,
    "CreatedAt" timestamp with time zone NOT NULL DEFAULT now()
);

-- Operation log, insert only.
CREATE TABLE "UserLogs" (
    "ID" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    "LoggedAt" timestamp with time zone NOT NULL DEFAULT now(),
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
    "Enabled" boolean NOT NULL DEFAULT true
);

-- Usual readings of polyphonic characters in a surname and in a given name (toneless
-- syllables, initial in capitals, ü as v; empty when not set).
CREATE TABLE "多音字常用音" (
    "HC" varchar(1) NOT NULL PRIMARY KEY,
    "作姓常用音" varchar(10) NOT NULL DEFAULT '',
    "作名常用音" varchar(10) NOT NULL DEFAULT ''
);

-- Registers a task of a user and creates its empty student table. The identifier is the
-- user's next task number; the update of the user's row locks it, so two registrations of
-- one user take turns. Raises when the user does not exist or when the student table's name
-- would exceed PostgreSQL's 63-byte identifiers (it would be cut silently and collide).
CREATE FUNCTION "NewInst"(
    p_user_code varchar,
    p_task_brief varchar,
    p_track_count smallint,
    p_pb_style varchar,
    p_pv_style varchar,
    p_xingming_yin_enabled boolean,
    OUT p_inst_id varchar)
LANGUAGE plpgsql
AS $$
DECLARE
    v_serial integer;
    v_insts text;
    v_students text;
BEGIN
    UPDATE "Users" SET "InstSerial" = "InstSerial" + 1
        WHERE "UserCode" = p_user_code
        RETURNING "InstSerial" INTO v_serial;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'NewInst: no user %', p_user_code;
    END IF;
    p_inst_id := v_serial::text;
    v_insts := 'User(' || p_user_code || ').Insts';
    v_students := 'User(' || p_user_code || ').Inst(' || p_inst_id || ').Students';
    IF octet_length(v_insts) > 63 OR octet_length(v_students) > 63 THEN
        RAISE EXCEPTION 'NewInst: table name too long: %', v_students;
    END IF;

    -- The user's task list is made with his first task.
    IF to_regclass(format('%I', v_insts)) IS NULL THEN
        EXECUTE format('CREATE TABLE %I ('
                       '"ID" varchar(14) NOT NULL PRIMARY KEY, '
                       '"TaskBrief" varchar(255) NOT NULL DEFAULT '''', '
                       '"TrackCount" smallint NOT NULL, '
                       '"PBStyle" varchar(4) NOT NULL, '
                       '"PVStyle" varchar(4) NOT NULL, '
                       '"XingmingYinEnabled" boolean NOT NULL, '
                       '"CreatedAt" timestamp with time zone NOT NULL DEFAULT now())', v_insts);
    END IF;
    EXECUTE format('INSERT INTO %I ("ID", "TaskBrief", "TrackCount", "PBStyle", "PVStyle", "XingmingYinEnabled") '
                   'VALUES ($1, $2, $3, $4, $5, $6)', v_insts)
        USING p_inst_id, left(p_task_brief, 255), p_track_count, p_pb_style, p_pv_style, p_xingming_yin_enabled;
    EXECUTE format('CREATE TABLE %I ('
                   '"SN1" integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, '
                   '"Xingming" text NOT NULL DEFAULT '''', '
                   '"Mark" double precision)', v_students);
END
$$;
