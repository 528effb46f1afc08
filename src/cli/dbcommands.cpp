#include "dbcommands.h"

#include "storage/useradmin.h"

#include <QFile>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kBadInput = 2;

const QString kDb = QStringLiteral("db");
const QString kServer = QStringLiteral("server");
const QString kDatabase = QStringLiteral("database");
const QString kLogin = QStringLiteral("login");
} // namespace

QList<QCommandLineOption> DBOptions()
{
    return {QCommandLineOption(kDb, QString(), QStringLiteral("file")),
            QCommandLineOption(kServer, QString(), QStringLiteral("host,port")),
            QCommandLineOption(kDatabase, QString(), QStringLiteral("name")),
            QCommandLineOption(kLogin, QString(), QStringLiteral("login"))};
}

bool DBSettingsFromOptions(const QCommandLineParser& parser, TDBSettings& settings, QString* error)
{
    if (!parser.isSet(kServer)) {
        settings = TDBSettings::Embedded(parser.value(kDb));
        return true;
    }
    TDBSettings s;
    if (!s.SetServerText(parser.value(kServer)) || s.Host.isEmpty()) {
        *error = QStringLiteral("服务器地址“%1”不正确，应为 主机[,端口]").arg(parser.value(kServer));
        return false;
    }
    s.Database = parser.isSet(kDatabase) ? parser.value(kDatabase) : QStringLiteral("zebclient");
    s.Login = parser.value(kLogin);
    s.Password = qEnvironmentVariable("ZEB_DB_PASSWORD");
    settings = s;
    return true;
}

QString ReadPassword(const QString& prompt, QTextStream* in, QTextStream& err)
{
    if (in)
        return in->readLine();
    if (isatty(STDIN_FILENO)) {
        err << prompt << Qt::flush;
        termios old{};
        tcgetattr(STDIN_FILENO, &old);
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
        QTextStream tty(stdin);
        const QString line = tty.readLine();
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << Qt::endl;
        return line;
    }
    QTextStream input(stdin);
    return input.readLine();
}

int DbCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    parser.addOptions(DBOptions());
    parser.addPositionalArgument(QStringLiteral("init"), QString());
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args) || parser.positionalArguments() !=
                                                                         QStringList{QStringLiteral("init")}) {
        err << QStringLiteral("用法: zeb db init [--db 文件 | --server 主机[,端口] --database 库名 --login 登录名]")
            << Qt::endl;
        return kBadInput;
    }
    TDBSettings settings;
    QString error;
    if (!DBSettingsFromOptions(parser, settings, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (!TryCreateDatabase(settings, &error)) {
        err << QStringLiteral("创建数据库失败：") << error << Qt::endl;
        return kFailure;
    }
    out << QStringLiteral("数据库已就绪：")
        << (settings.IsServer() ? settings.Host + QLatin1Char('/') + settings.Database : settings.EmbeddedFile())
        << Qt::endl;
    return kOk;
}

int UserCommand(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in)
{
    QCommandLineParser parser;
    parser.addOptions(DBOptions());
    parser.addPositionalArgument(QStringLiteral("add|passwd"), QString());
    parser.addPositionalArgument(QStringLiteral("code"), QString());
    const QStringList pos = parser.parse(QStringList{QStringLiteral("zeb")} + args) ? parser.positionalArguments()
                                                                                     : QStringList();
    if (pos.size() != 2 || (pos[0] != QStringLiteral("add") && pos[0] != QStringLiteral("passwd"))) {
        err << QStringLiteral("用法: zeb user add|passwd 用户代码 [--db 文件 | --server …]（密码从终端或标准输入读取）")
            << Qt::endl;
        return kBadInput;
    }
    TDBSettings settings;
    QString error;
    if (!DBSettingsFromOptions(parser, settings, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QString code = pos[1];
    if (!CheckUserCode(code, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QString password = ReadPassword(QStringLiteral("密码: "), in, err);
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
    out << (pos[0] == QStringLiteral("add") ? QStringLiteral("已添加用户 ") : QStringLiteral("已修改密码 ")) << code
        << Qt::endl;
    return kOk;
}
