// Another program in the middle of saving a profile: takes the profile's lock
// (the file named on the command line), says "held" and keeps it until it is
// ended.
#include <QCoreApplication>
#include <QLockFile>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock(10000))
        return 1;
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
