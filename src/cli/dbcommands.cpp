#include "cli/dbcommands.h"
#include "cli/exitstatus.h"

#include "cli/console.h"

#include "core/storage/dbconnection.h"
#include "core/storage/useradmin.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {
// Used both to declare the options and to look them up; the parser finds a value only under a
// declared name.
const QString kDb = QStringLiteral("db");
const QString kServer = QStringLiteral("server");
const QString kDatabase = QStringLiteral("database");
const QString kLogin = QStringLiteral("login");

// A null error is allowed and drops the text.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// One line of a C stream, at most kMaxPasswordBytes bytes before the line end. Read byte by
// byte: a NUL inside the line is a byte of it, not its end.
bool ReadBoundedLine(std::FILE* stream, QString& line, QString* error)
{
    QByteArray bytes;
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        if (bytes.size() > kMaxPasswordBytes) {
            SetError(error, QStringLiteral("密码过长：一行不得超过%1字节").arg(kMaxPasswordBytes));
            return false;
        }
        bytes.append(static_cast<char>(c));
    }
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.size() > kMaxPasswordBytes) {
        SetError(error, QStringLiteral("密码过长：一行不得超过%1字节").arg(kMaxPasswordBytes));
        return false;
    }
    if (bytes.contains('\0')) {
        SetError(error, QStringLiteral("密码中含有空字符（NUL），不能使用"));
        return false;
    }
    line = QString::fromUtf8(bytes);
    return true;
}

QString DbUsage()
{
    return QStringLiteral(
        "用法: zeb db init [--db 文件 | --server 主机[,端口] --database 库名 --login 登录名]\n"
        "创建数据库（不存在时）并升级其结构；--db 给出的文件只在此时新建。\n");
}

QString UserUsage()
{
    return QStringLiteral(
        "用法: zeb user add|passwd 用户代码 [--db 文件 | --server 主机[,端口] --database 库名 "
        "--login 登录名]\n"
        "add 添加用户，passwd 设置新密码；密码从终端或标准输入读取（一行，不超过1 KiB）。\n");
}
} // namespace

QList<QCommandLineOption> DBOptions()
{
    // A non-empty value name is what makes the parser expect a value after the option. It is not
    // shown, since --help prints the commands' own usage texts.
    const QString value = QStringLiteral("value");
    return {QCommandLineOption(kDb, QString(), value), QCommandLineOption(kServer, QString(), value),
            QCommandLineOption(kDatabase, QString(), value), QCommandLineOption(kLogin, QString(), value)};
}

bool DBSettingsFromOptions(const QCommandLineParser& parser, TDBSettings& settings, QString* error,
                           TDBFileUse use)
{
    if (!parser.isSet(kServer)) {
        if (parser.isSet(kDb)) {
            const QString file = parser.value(kDb);
            if (file.trimmed().isEmpty()) {
                SetError(error, QStringLiteral("选项 --db 的文件名不能为空"));
                return false;
            }
            const QFileInfo info(file);
            if (use == TDBFileUse::MustExist && !info.exists()) {
                SetError(
                    error,
                    QStringLiteral("数据库文件“%1”不存在（新数据库请先用 zeb db init --db 创建）").arg(file));
                return false;
            }
            // SQLite would take an empty file for a new database and fill it: only zeb db init
            // makes one.
            if (use == TDBFileUse::MustExist && info.isFile() && info.size() == 0) {
                SetError(error, QStringLiteral(
                                    "“%1”不是数据库文件：文件为空（新数据库请先用 zeb db init --db 创建）")
                                    .arg(file));
                return false;
            }
            if (info.exists() && !CheckEmbeddedDatabaseFile(file, error))
                return false;
        }
        settings = TDBSettings::Embedded(parser.value(kDb));
        return true;
    }
    if (parser.isSet(kDb)) {
        SetError(error, QStringLiteral("选项 --db 与 --server 只能用一个"));
        return false;
    }
    TDBSettings s;
    if (!s.SetServerText(parser.value(kServer)) || s.Host.isEmpty()) {
        SetError(error, QStringLiteral("服务器地址“%1”不正确，应为 主机[,端口]").arg(parser.value(kServer)));
        return false;
    }
    s.Database = parser.isSet(kDatabase) ? parser.value(kDatabase) : QStringLiteral("zebclient");
    s.Login = parser.value(kLogin);
    s.Password = qEnvironmentVariable("ZEB_DB_PASSWORD");
    settings = s;
    return true;
}

bool ReadPassword(const QString& prompt, QTextStream* in, QTextStream& err, QString& password, QString* error)
{
    if (in) {
        password = in->readLine(kMaxPasswordBytes + 1);
        if (password.toUtf8().size() > kMaxPasswordBytes) {
            SetError(error, QStringLiteral("密码过长：一行不得超过%1字节").arg(kMaxPasswordBytes));
            return false;
        }
        if (password.contains(QChar(u'\0'))) {
            SetError(error, QStringLiteral("密码中含有空字符（NUL），不能使用"));
            return false;
        }
        return true;
    }
    if (IsTerminal(TStdStream::In)) {
        err << prompt << Qt::flush;
        bool ok = false;
        {
            const TNoEcho noEcho;
            ok = ReadBoundedLine(stdin, password, error);
        }
        err << Qt::endl;
        return ok;
    }
    return ReadBoundedLine(stdin, password, error);
}

QString ParserErrorText(const QCommandLineParser& parser)
{
    // Qt gives unknown names without their dashes, so these are restored by length: x becomes -x
    // and foo becomes --foo. Only the first unknown name is reported.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return QStringLiteral("未知选项 %1%2")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // Qt gives "Missing value after '--x'." or "Unexpected value after '--x'."; only the
    // option is taken from it.
    const QString text = parser.errorText();
    // From "Missing value after '--db'." the group takes --db. A text with neither of the two
    // known beginnings is passed on whole at the end.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("'([^']*)'")).match(text);
    const QString option = m.hasMatch() ? m.captured(1) : QString();
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("选项 %1 缺少值").arg(option);
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("选项 %1 不带值").arg(option);
    return QStringLiteral("命令行有误：%1").arg(text);
}

namespace {

// Parses a database subcommand's arguments with the database options and --help. Returns the
// exit status when the command ends here (a parse error, or the help printed), else nothing.
std::optional<int> ParseDBCommand(QCommandLineParser& parser, const QStringList& args, const QString& usage,
                                  QTextStream& out, QTextStream& err)
{
    parser.addOptions(DBOptions());
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    // parse() skips the first element as the program's name, hence the added word. Unlike
    // process() it neither prints nor exits, which leaves both to the commands.
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args)) {
        err << ParserErrorText(parser) << Qt::endl << usage;
        return kBadInput;
    }
    // Tested before the callers look at the positional words, so "zeb db --help" works without
    // init.
    if (parser.isSet(QStringLiteral("help"))) {
        out << usage;
        return kOk;
    }
    return std::nullopt;
}

} // namespace

int DbCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("init"), QString());
    if (const std::optional<int> done = ParseDBCommand(parser, args, DbUsage(), out, err))
        return *done;
    if (parser.positionalArguments() != QStringList{QStringLiteral("init")}) {
        err << (parser.positionalArguments().isEmpty()
                    ? QStringLiteral("缺少子命令 init")
                    : QStringLiteral("未知子命令“%1”，应为 init")
                          .arg(parser.positionalArguments().join(QLatin1Char(' '))))
            << Qt::endl
            << DbUsage();
        return kBadInput;
    }
    TDBSettings settings;
    QString error;
    if (!DBSettingsFromOptions(parser, settings, &error, TDBFileUse::MayCreate)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (!TryCreateDatabase(settings, &error)) {
        err << QStringLiteral("创建数据库失败：") << error << Qt::endl;
        return kFailure;
    }
    out << QStringLiteral("数据库已就绪：")
        << (settings.IsServer() ? settings.Host + QLatin1Char('/') + settings.Database
                                : settings.EmbeddedFile())
        << Qt::endl;
    return kOk;
}

int UserCommand(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("add|passwd"), QString());
    parser.addPositionalArgument(QStringLiteral("code"), QString());
    if (const std::optional<int> done = ParseDBCommand(parser, args, UserUsage(), out, err))
        return *done;
    const QStringList pos = parser.positionalArguments();
    if (pos.isEmpty() || (pos[0] != QStringLiteral("add") && pos[0] != QStringLiteral("passwd"))) {
        err << (pos.isEmpty() ? QStringLiteral("缺少子命令 add 或 passwd")
                              : QStringLiteral("未知子命令“%1”，应为 add 或 passwd").arg(pos[0]))
            << Qt::endl
            << UserUsage();
        return kBadInput;
    }
    if (pos.size() != 2) {
        err << (pos.size() < 2 ? QStringLiteral("缺少用户代码")
                               : QStringLiteral("多余的参数：%1").arg(pos.mid(2).join(QLatin1Char(' '))))
            << Qt::endl
            << UserUsage();
        return kBadInput;
    }
    TDBSettings settings;
    QString error;
    if (!DBSettingsFromOptions(parser, settings, &error, TDBFileUse::MustExist)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QString code = pos[1];
    if (!CheckUserCode(code, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    QString password;
    if (!ReadPassword(QStringLiteral("密码: "), in, err, password, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (password.isEmpty()) {
        err << QStringLiteral("密码不能为空！") << Qt::endl;
        return kBadInput;
    }
    const bool ok = pos[0] == QStringLiteral("add") ? TryAddUser(settings, code, password, &error)
                                                    : TryStorePassword(settings, code, password, &error);
    if (!ok) {
        err << error << Qt::endl;
        return kFailure;
    }
    out << (pos[0] == QStringLiteral("add") ? QStringLiteral("已添加用户 ") : QStringLiteral("已修改密码 "))
        << code << Qt::endl;
    return kOk;
}
