#include "core/common/zeberror.h"
#include "core/division/enums.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(Enums, BanWantKindTexts)
{
    EXPECT_EQ(StringToBWK(QStringLiteral("限定")), bwkForced);
    EXPECT_EQ(StringToBWK(QStringLiteral("优先")), bwkWish);
    EXPECT_EQ(StringToBWK(QString()), bwkUnmeaning);
    // Going to text and back must return the same kind, including bwkUnmeaning.
    for (TBanWantKind k : {bwkForced, bwkWish, bwkUnmeaning})
        EXPECT_EQ(StringToBWK(BWKToString(k)), k);
    try {
        // The blank is not trimmed away, and the message repeats it.
        StringToBWK(QStringLiteral(" 限定"));
        FAIL() << "a blank before 限定 must raise";
    } catch (const EZebError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("StringToBWK( 限定)"));
    }
}

TEST(Enums, StylesAndSides)
{
    EXPECT_EQ(StringToPBStyle(QStringLiteral("名次")), pbs名次);
    EXPECT_EQ(PBStyleToString(pbs分值), QStringLiteral("分值"));
    EXPECT_THROW(StringToPBStyle(QStringLiteral("分数")), EZebError);
    EXPECT_EQ(PVStyleToString(pvs拟值), QStringLiteral("拟值"));
    EXPECT_EQ(MextremeKindToCHChar(meH), QChar(0x9AD8));
    EXPECT_EQ(MextremeKindToENChar(meL), QLatin1Char('L'));
    try {
        // me0 has no character of its own, so both conversions raise.
        MextremeKindToCHChar(me0);
        FAIL();
    } catch (const EZebError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("MextremeKindToCHChar(me0)"));
    }
    EXPECT_THROW(MextremeKindToENChar(me0), EZebError);
}

TEST(Enums, StudentFieldKindTexts)
{
    const QStringList texts{QStringLiteral("序号"),     QStringLiteral("姓名"),
                            QStringLiteral("读音"),     QStringLiteral("预设标识"),
                            QStringLiteral("录取班级"), QStringLiteral("预设班级"),
                            QStringLiteral("分值"),     QStringLiteral("自动分值"),
                            QStringLiteral("分类"),     QStringLiteral("备注")};
    for (int k = sfkSN1; k <= sfkNote; ++k) {
        const auto kind = static_cast<TStudentFieldKind>(k);
        EXPECT_EQ(StudentFieldKindToString(kind), texts[k]);
        TStudentFieldKind back;
        if (kind == sfkXingmingYin) {
            // 读音 is written but not read back.
            EXPECT_FALSE(TryStringToStudentFieldKind(texts[k], back));
            try {
                StringToStudentFieldKind(texts[k]);
                FAIL();
            } catch (const EZebError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("StringToStudentFieldKind(读音)"));
            }
        } else {
            ASSERT_TRUE(TryStringToStudentFieldKind(texts[k], back));
            EXPECT_EQ(back, kind);
        }
    }
}
