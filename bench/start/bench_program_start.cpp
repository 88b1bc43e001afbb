// The program's start to its first window (the clock question), beside a
// bare Qt Widgets program opening one question box: both started as
// processes in turn, each with a plugin that reports the moment its first
// window has been painted and then closes it. The program starts on a program
// folder of its own: the first start makes the database, the others open it
// (--database FILE: a copy of that counter's file instead). Medians of
// --rounds N starts each (11). Offscreen unless QT_QPA_PLATFORM
// says otherwise; the first line names the cores the run may use.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sched.h>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct CStart
{
    double seconds = -1; // to the first window; -1: none reported
    QString window;      // its class and title
};

// Starts a program and waits for it to end; the time from the start to the
// first window it reports.
CStart startOnce(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = monotonicNs();
    process.start(program, {});
    CStart result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("FIRST WINDOW "))
            continue;
        const QList<QByteArray> parts = line.mid(13).split(' ');
        result.seconds = (parts.value(0).toLongLong() - started) / 1e9;
        result.window = QString::fromUtf8(line.mid(13 + parts.value(0).size() + 1));
        break;
    }
    if (result.seconds < 0)
        std::printf("%s reported no window: %s\n", qPrintable(program),
                    process.readAllStandardError().left(400).constData());
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return QStringLiteral("?");
    QStringList cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cores << QString::number(cpu);
    return QStringLiteral("%1 (%2)").arg(cores.size()).arg(cores.join(u','));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = std::max(1, at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : 11);
    const qsizetype databaseAt = args.indexOf(QStringLiteral("--database"));
    const QString database = databaseAt >= 0 && databaseAt + 1 < args.size() ? args[databaseAt + 1] : QString();

    QTemporaryDir folder;
    if (!database.isEmpty()) {
        QDir(folder.path()).mkpath(QStringLiteral("work"));
        if (!QFile::copy(database, folder.filePath(QStringLiteral("work/Qrdb.db")))) {
            std::printf("cannot copy %s\n", qPrintable(database));
            return 2;
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KV_FIRST_WINDOW_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kvfirstwindow"));
    environment.insert(QStringLiteral("QUILLMER_APPDIR"), folder.path());
    const QString program = QStringLiteral(QUILLMER_PROGRAM);
    const QString bare = QStringLiteral(KV_BARE_WINDOW);

    std::printf("start to the first window, platform %s, on cores %s\n",
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))), qPrintable(allowedCores()));
    const CStart bareFirst = startOnce(bare, environment);
    const CStart first = startOnce(program, environment);
    std::printf("first start (%s): program %.3f s (%s), bare %.3f s (%s); ratio %.2f\n",
                database.isEmpty() ? "the database made" : qPrintable(QStringLiteral("on a copy of ") + database),
                first.seconds, qPrintable(first.window), bareFirst.seconds, qPrintable(bareFirst.window),
                first.seconds / bareFirst.seconds);

    std::vector<double> programTimes, bareTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        const CStart b = startOnce(bare, environment);
        const CStart p = startOnce(program, environment);
        if (b.seconds <= 0 || p.seconds <= 0)
            return 1;
        bareTimes.push_back(b.seconds);
        programTimes.push_back(p.seconds);
        ratios.push_back(p.seconds / b.seconds);
    }
    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return QString::asprintf("%.3f-%.3f", v.front(), v.back());
    };
    std::printf("later starts, %d each in turn: program median %.3f s (%s s), bare median %.3f s (%s s); "
                "ratio of medians %.2f, single rounds %s (target at most 2)\n",
                rounds, median(programTimes), qPrintable(range(programTimes)), median(bareTimes),
                qPrintable(range(bareTimes)), median(programTimes) / median(bareTimes), qPrintable(range(ratios)));
    return 0;
}
