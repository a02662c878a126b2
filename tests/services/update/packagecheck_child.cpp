// A second program for the package check tests: checks the package folder given as its
// argument, as the command-line update does, and ends when the check ends (0 passed, 1
// failed). The tests end it from outside while the check still runs.
#include "services/update/packagecheck.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

using namespace vtl;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    PackageCheck check;
    check.setTimeout(60000);
    QObject::connect(&check, &PackageCheck::passed, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&check, &PackageCheck::failed, &app, [](const QString &reason) {
        QTextStream(stderr) << reason << '\n';
        QCoreApplication::exit(1);
    });
    // Started from the loop, so that a check that fails at once still ends it. The line tells
    // the test that the check has taken over the signals that end this program.
    QTimer::singleShot(0, &check, [&check, folder = args.at(1)] {
        check.start(folder);
        QTextStream(stdout) << "checking" << Qt::endl;
    });
    return app.exec();
}
