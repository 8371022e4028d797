// Helpers every measurement uses: times in milliseconds, medians, the verdict
// beside a target, this process's memory from /proc, reproducible random
// bytes, and this program started again as a child process.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace bench {

double ms(long long ns);

// The middle of v once sorted (the upper of the two middles of an even
// count); T{} when v is empty.
template<typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

const char *verdict(bool met);

// A field of /proc/self/status given in KiB (VmHWM, VmRSS); -1 when absent.
long readStatusKiB(const char *field);

// The resident set in KiB, from /proc/self/statm.
long residentKiB();

// n bytes of a generator seeded with seed: the same bytes for the same seed.
QByteArray randomBytes(qsizetype n, quint32 seed);

struct SelfRun {
    bool spawned = false; // started and waited for
    int status = 0;       // from wait4
    rusage usage{};       // the child's, from wait4
    std::string output;   // all it wrote to its standard output
};

// Runs this program again as `program MODE START_NS`, START_NS being nowNs()
// just before the spawn, reads its standard output to the end and waits for it.
SelfRun spawnSelf(const char *mode);

} // namespace bench
