#include "zebcli.h"

#include <QCoreApplication>

int RunZeb(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(out);
    err << QStringLiteral("用法: zeb divide 文件 --classes N --report 报告.json [--seed S]") << Qt::endl;
    return args.isEmpty() ? 2 : 2;
}

int ZebMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    return RunZeb(args, out, err);
}
