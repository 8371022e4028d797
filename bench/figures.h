// Small helpers every measurement uses: milliseconds, medians and
// percentiles, a verdict, and this process's own memory figures.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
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

} // namespace bench
