/*
 * Builds the Chinese message for a failed read and hands it out through an optional pointer. Fail
 * takes a ReadProblem, for which ReadProblemText picks a fixed reason, while FailWith takes a
 * reason worded by the caller. Both end in ReadErrorText, which puts file name and reason into one
 * sentence.
 */
#include "sheetio/readerror.h"

namespace sheetio {

QString ReadProblemText(ReadProblem problem, const QString& fileName)
{
    QString reason;
    // With no default case, compilers that check enum switches can warn when a new ReadProblem has
    // no text here.
    switch (problem) {
    case ReadProblem::Missing:
        reason = QStringLiteral("文件不存在，请检查文件名和所在的文件夹");
        break;
    case ReadProblem::CannotOpen:
        reason = QStringLiteral("文件无法打开，请检查文件是否存在、是否正被其他程序占用");
        break;
    case ReadProblem::UnknownType:
        reason = QStringLiteral("不支持这种文件类型，请选择.xls、.xlsx、.xlsm或.csv文件");
        break;
    case ReadProblem::Corrupt:
        reason = QStringLiteral("文件已损坏或不是Excel工作簿");
        break;
    case ReadProblem::Encrypted:
        reason = QStringLiteral("工作簿已加密，请在Excel中取消密码后另存，再重新选择");
        break;
    case ReadProblem::OldFormat:
        reason = QStringLiteral("不支持Excel 5.0/95及更早格式的工作簿，请在Excel中另存为.xls或.xlsx格式");
        break;
    case ReadProblem::TooLarge:
        reason = QStringLiteral("工作簿过大，超出了可读取的范围");
        break;
    case ReadProblem::NotAFile:
        reason = QStringLiteral("不是普通文件（而是设备、管道或文件夹），请选择保存在磁盘上的名单文件");
        break;
    case ReadProblem::Empty:
        reason = QStringLiteral("该文件是空文件");
        break;
    }
    return ReadErrorText(fileName, reason);
}

QString ReadErrorText(const QString& fileName, const QString& reason)
{
    // One arg call fills both places in a single pass, so a file named "a%2.xls" keeps its "%2".
    return QStringLiteral("无法读取文件“%1”：%2").arg(fileName, reason);
}

bool FailWith(QString* error, const QString& fileName, const QString& reason)
{
    if (error)
        *error = ReadErrorText(fileName, reason);
    return false;
}

bool Fail(QString* error, ReadProblem problem, const QString& fileName)
{
    if (error)
        *error = ReadProblemText(problem, fileName);
    return false;
}

} // namespace sheetio
