// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Small helpers every measurement uses: milliseconds, medians and
// percentiles, a verdict, this process's own memory figures, and random
// bytes. Child processes are started through child.h.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

inline double ms(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The value below which the fraction p of the sorted values lie.
template<typename T> T percentile(std::vector<T> v, double p)
{
    if (v.empty())
        return T{};
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size()));
    return v[std::min(at, v.size() - 1)];
}

template<typename T> T median(std::vector<T> v)
{
    return percentile(std::move(v), 0.5);
}

// The cores this process may run on, as taskset -c writes them ("0-3").
inline std::string allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return "?";
    std::string text;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &set))
            continue;
        int end = c;
        while (end + 1 < CPU_SETSIZE && CPU_ISSET(end + 1, &set))
            ++end;
        text += (text.empty() ? "" : ",") + std::to_string(c);
        if (end > c)
            text += "-" + std::to_string(end);
        c = end;
    }
    return text;
}

// The median, quartiles and extremes of some figures, and how many.
struct Quartiles {
    int n = 0;
    double median = 0, q1 = 0, q3 = 0, low = 0, high = 0;
};

inline Quartiles quartiles(const std::vector<double> &v)
{
    Quartiles q;
    q.n = static_cast<int>(v.size());
    if (v.empty())
        return q;
    q.median = median(v);
    q.q1 = percentile(v, 0.25);
    q.q3 = percentile(v, 0.75);
    q.low = *std::min_element(v.begin(), v.end());
    q.high = *std::max_element(v.begin(), v.end());
    return q;
}

inline const char *verdict(bool met)
{
    return met ? "MET" : "MISSED";
}

// A "VmHWM"-style field of /proc/self/status, in KiB; -1 if missing.
inline long readStatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    }
    return -1;
}

// The resident set in KiB, from /proc/self/statm.
inline long residentKiB()
{
    std::ifstream statm("/proc/self/statm"); // in pages
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// n bytes of a generator seeded with seed: the same bytes for the same seed.
inline QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace bench
