#pragma once

// What a bench prints about the machine it ran on: the cores it may use, the
// load beside it and its own peak memory; and the raw statements with which
// a bench prepares its file.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <sqlite3.h>
#include <sys/resource.h>

// The machine's load average over the last minute, as uptime gives it.
inline double BenchLoadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

// Peak resident memory of the process so far, in MB.
inline double BenchPeakMegabytes()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The cores the process may run on, as `taskset -c` gives them ("6",
// "0-1,4"), and how many: the program reads a long list on a second thread
// only where it has a second core.
inline QString BenchAllowedCores(int* count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    *count = 0;
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return QStringLiteral("?");
    QStringList ranges;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        ranges << (last == cpu ? QString::number(cpu) : QStringLiteral("%1-%2").arg(cpu).arg(last));
        *count += last - cpu + 1;
        cpu = last;
    }
    return ranges.join(u',');
}

// Runs statements raw on a bench's own file; a bench cannot go on from a
// file it could not prepare, so a failure ends it.
inline void BenchExecOrExit(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        std::exit(2);
    }
}
