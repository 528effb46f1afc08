-- The built-in column-name rules and usual readings a new database starts with. Users edit
-- both lists in the program afterwards.
--
-- Rules, in priority order. NoFlagWhenNotXBWB is null for the fixed-name kinds (姓名, 预设标识,
-- 预设班级), false where the flag is the whole useful name (语文, 总分, 性别 …), and true for
-- the suffixes 成绩 and 分数 ("语文成绩" becomes a mark field named 语文). An imported 读音
-- column is kept as a note: the task makes its own 读音 field from the names. An imported 序号
-- column is offered as 序号, which the column check then refuses with its explanation (the
-- program numbers the students itself).
INSERT INTO "FNMRules" ("ItemIndex", "Flag", "FlagPos", "DefaultFieldKind", "NoFlagWhenNotXBWB", "Enabled") VALUES
    (0, '姓名', '等于', '姓名', NULL, TRUE),
    (1, '性别', '包含', '分类', FALSE, TRUE),
    (2, '语文', '等于', '分值', FALSE, TRUE),
    (3, '数学', '等于', '分值', FALSE, TRUE),
    (4, '英语', '等于', '分值', FALSE, TRUE),
    (5, '物理', '等于', '分值', FALSE, TRUE),
    (6, '化学', '等于', '分值', FALSE, TRUE),
    (7, '生物', '等于', '分值', FALSE, TRUE),
    (8, '政治', '等于', '分值', FALSE, TRUE),
    (9, '历史', '等于', '分值', FALSE, TRUE),
    (10, '地理', '等于', '分值', FALSE, TRUE),
    (11, '总分', '包含', '分值', FALSE, TRUE),
    (12, '成绩', '结尾为', '分值', TRUE, TRUE),
    (13, '分数', '结尾为', '分值', TRUE, TRUE),
    (14, '预设标识', '等于', '预设标识', NULL, TRUE),
    (15, '预设班级', '等于', '预设班级', NULL, TRUE),
    (16, '序号', '等于', '序号', FALSE, TRUE),
    (17, '读音', '等于', '备注', FALSE, TRUE);

-- Usual readings of common polyphonic surnames: as a surname, and in a given name. Only
-- characters with two or more toneless readings belong here (华, 任, 宁, 纪 have one toneless
-- reading each, and the program refuses rows for characters that are not polyphonic).
INSERT INTO "多音字常用音" ("HC", "作姓常用音", "作名常用音") VALUES
    ('单', 'SHan', 'Dan'),
    ('曾', 'Zeng', 'Ceng'),
    ('仇', 'Qiu', 'CHou'),
    ('查', 'ZHa', 'CHa'),
    ('朴', 'Piao', 'Pu'),
    ('乐', 'Yve', 'Le'),
    ('尉', 'Wei', 'Wei'),
    ('区', 'ou', 'Qv'),
    ('解', 'Xie', 'Jie'),
    ('缪', 'Miao', 'Miu'),
    ('盖', 'Ge', 'Gai'),
    ('覃', 'Qin', 'Tan'),
    ('翟', 'ZHai', 'Di'),
    ('召', 'SHao', 'ZHao'),
    ('祭', 'ZHai', 'Ji'),
    ('繁', 'Po', 'Fan'),
    ('秘', 'Bi', 'Mi'),
    ('员', 'Yvn', 'Yvan'),
    ('种', 'CHong', 'ZHong'),
    ('朝', 'CHao', 'ZHao'),
    ('莘', 'SHen', 'Xin'),
    ('车', 'CHe', 'CHe'),
    ('石', 'SHi', 'SHi'),
    ('卜', 'Bu', 'Bu'),
    ('薄', 'Bo', 'Bo'),
    ('叶', 'Ye', 'Ye'),
    ('柏', 'Bai', 'Bai'),
    ('都', 'Du', 'Du'),
    ('万', 'Wan', 'Wan'),
    ('奇', 'Qi', 'Qi'),
    ('传', 'CHuan', 'CHuan');
