// Saves the whole X screen after a delay, for looking at the running Runtime under Xvfb:
//   runtime_app_screen_grab <delay ms> <file.png>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: runtime_app_screen_grab <delay ms> <file.png>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(QString::fromLatin1(argv[1]).toInt(), &app, [path] {
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        QCoreApplication::exit(saved ? 0 : 1);
    });
    return app.exec();
}
