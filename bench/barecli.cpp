// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-bench-bare-cli: the floor of alarm-cli's start, open and exit for
// any Qt Core program: a QCoreApplication that opens the port with
// QSerialPort (its lock file included) at the rate, 8N1, writes one frame,
// prints one line, closes the port and exits. No event loop, nothing of the
// program's linked in. bench/batch.py runs it on the simulator's line.
//
//   alarm-bench-bare-cli PORT_PATH RATE
#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("alarm-bench-bare-cli"));
    if (argc != 3) {
        std::fputs("usage: alarm-bench-bare-cli PORT_PATH RATE\n", stderr);
        return 2;
    }
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(std::atoi(argv[2]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "alarm-bench-bare-cli: %s\n", qPrintable(port.errorString()));
        return 3;
    }
    // read-address at address 2, as batch.py's one frame.
    const QByteArray frame("\x02\x09\x00\x40\x00\x01\x1d\xec", 8);
    if (port.write(frame) != frame.size() || !port.flush())
        return 4;
    std::puts("read-address: 0209004000011DEC ->");
    std::fflush(stdout);
    port.close();
    return 0;
}
