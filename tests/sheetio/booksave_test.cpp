// Why a file could not be written, as the user reads it: in Chinese, never Qt's English text.
#include "sheetio/booksave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(BookSave, AFailureIsGivenItsCauseInChinese)
{
    QTemporaryDir dir;
    const struct
    {
        QString Path, Cause;
    } cases[] = {
        {dir.filePath(QStringLiteral("none/x.xlsx")), QStringLiteral("文件或其所在的文件夹不存在")},
        {dir.path(), QStringLiteral("这是一个文件夹")},
    };
    for (const auto& c : cases) {
        QFile file(c.Path);
        ASSERT_FALSE(file.open(QIODevice::WriteOnly)) << c.Path.toStdString();
        EXPECT_EQ(sheetio::FileErrorReason(file), c.Cause) << file.errorString().toStdString();
    }
    QString error;
    EXPECT_FALSE(sheetio::SaveBookBytes(dir.filePath(QStringLiteral("none/x.xlsx")), "x", &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("文件或其所在的文件夹不存在"))) << error.toStdString();
}
