// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "child.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {
namespace {

// Drops an inherited platform setting so that the one appended is the sole entry. The 16
// characters compared include the equals sign, which keeps longer names such as
// QT_QPA_PLATFORMTHEME.
std::vector<std::string> environmentFor(const std::string &platform)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    return env;
}

// The result points into the strings of words, so words must outlive it and stay unchanged until
// the exec.
std::vector<char *> pointers(std::vector<std::string> &words)
{
    std::vector<char *> p;
    p.reserve(words.size() + 1);
    for (std::string &w : words)
        p.push_back(w.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

// Words without an equals sign are skipped, and a repeated key keeps its last value: "a=1 done
// a=2.5" gives a single entry, a = 2.5.
std::map<std::string, double> parseValues(const std::string &text)
{
    std::map<std::string, double> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos)
            values[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
    }
    return values;
}

pid_t spawnTied(char *const argv[], char *const envp[], int outFd)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child, until exec: only calls that are safe after fork.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // An orphan is given a new parent, so a changed parent pid shows that the death signal was
    // requested too late to be sent.
    if (::getppid() != parent) // the benchmark ended before the line above
        ::_exit(127);
    // The duplicate does not inherit close-on-exec, so it survives execve while the pipe's own
    // descriptors close.
    if (outFd >= 0)
        ::dup2(outFd, STDOUT_FILENO);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

ChildOutput runSelf(const std::vector<std::string> &args, const std::string &platform)
{
    ChildOutput result;
    char exe[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed buffer with its last byte held back supplies it.
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> argWords{exe};
    argWords.insert(argWords.end(), args.begin(), args.end());
    std::vector<std::string> envWords = environmentFor(platform);
    std::vector<char *> argv = pointers(argWords), envp = pointers(envWords);

    const pid_t pid = spawnTied(argv.data(), envp.data(), out[1]);
    ::close(out[1]);
    std::string text;
    if (pid > 0) {
        char buffer[512];
        ssize_t n;
        // Reads to end of file before waiting, so a child with much output cannot block on a full
        // pipe. The end comes only once the parent's own write end is closed as well.
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (pid <= 0)
        return result;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // Death by a signal counts as failure too; values and memory use are filled in regardless.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.maxrssKiB = usage.ru_maxrss;
    result.values = parseValues(text);
    return result;
}

void printValues(const std::map<std::string, double> &values)
{
    for (const auto &[key, value] : values)
        std::printf("%s=%.6f ", key.c_str(), value);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace bench
