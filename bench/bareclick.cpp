// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-bench-bare-click: the floor for a click, a bare Qt window with one
// push button that writes a command frame onto a serial port with write(2)
// on its descriptor from its mouse release, Space's key release or Enter's
// key press, before the button repaints, as the program's command buttons
// do. Nothing of the program's is linked in. alarm-bench-user starts it on
// a pseudo-terminal whose far end it holds and clicks it through XTest,
// giving it the keyboard focus before it presses a key.
//
//   alarm-bench-bare-click PORT_PATH FRAME_BYTES LEFT [--top TOP] [--mnemonic] [--qserialport]
//
// The window goes at x=LEFT on the top edge, or at y=TOP; --mnemonic gives the button a
// mnemonic (Alt+S), as the program's are; --qserialport writes through
// QSerialPort::write() and flush() instead, as the program's serial control
// does. Prints "ready=1 x=X y=Y
// window=W" (the button's centre on the screen, the top-level's X window)
// once its window is exposed and the port open, and after each write the
// monotonic times the button received its event and the write returned;
// quits when its standard input ends.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

long long nowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Notes when the button receives a press or release, before it handles it.
class InputStamp : public QObject
{
public:
    long long eventNs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            eventNs = nowNs();
            break;
        default:
            break;
        }
        return false;
    }
};

class WritingButton : public QPushButton
{
public:
    WritingButton(const QString &text, QSerialPort &port, bool throughPort, QByteArray frame,
                  QWidget *parent)
        : QPushButton(text, parent),
          m_port(port),
          m_throughPort(throughPort),
          m_frame(std::move(frame))
    {
        installEventFilter(&m_stamp);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint()))
            send();
        QPushButton::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !event->isAutoRepeat())
            send();
        QPushButton::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown())
            send();
        QPushButton::keyReleaseEvent(event);
    }

private:
    void send()
    {
        if (m_throughPort) {
            m_port.write(m_frame);
            m_port.flush();
        }
        for (qsizetype at = 0; !m_throughPort && at < m_frame.size();) {
            const ssize_t n = ::write(static_cast<int>(m_port.handle()), m_frame.constData() + at,
                                      static_cast<size_t>(m_frame.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        // After the write, as the program's window prints its own.
        const long long handedNs = nowNs();
        QTimer::singleShot(0, this, [this, handedNs] {
            std::printf("stamp=1 event_ns=%lld handed_ns=%lld\n", m_stamp.eventNs, handedNs);
            std::fflush(stdout);
        });
    }

    QSerialPort &m_port;
    bool m_throughPort;
    QByteArray m_frame;
    InputStamp m_stamp;
};

} // namespace

int main(int argc, char **argv)
{
    bool mnemonic = false, throughPort = false, ok = argc >= 4;
    int top = 0;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--top") == 0 && i + 1 < argc)
            top = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--mnemonic") == 0)
            mnemonic = true;
        else if (std::strcmp(argv[i], "--qserialport") == 0)
            throughPort = true;
        else
            ok = false;
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: %s PORT_PATH FRAME_BYTES LEFT [--top TOP] [--mnemonic] "
                     "[--qserialport]\n",
                     argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], qPrintable(port.errorString()));
        return 1;
    }
    port.setBaudRate(115200);
    // The frame's bytes do not matter to the far end, only their number.
    const int length = std::atoi(argv[2]);
    QByteArray frame(length > 0 ? length : 8, '\x01');

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(680, 523);
    window.move(std::atoi(argv[3]), top);
    WritingButton button(mnemonic ? QStringLiteral("设置(&S)") : QStringLiteral("设置"), port,
                         throughPort, frame, &window);
    button.setGeometry(24, 200, 120, 32);
    button.setFocus();
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        ready.stop();
        const QPoint at = button.mapToGlobal(button.rect().center());
        if (!window.screen()->geometry().contains(at)) {
            std::fprintf(stderr,
                         "the bare window's button is off the screen at %d,%d: give the "
                         "X server a larger screen (Xvfb -screen 0 1600x1200x24)\n",
                         at.x(), at.y());
            std::printf("ready=0\n");
            std::fflush(stdout);
            return;
        }
        std::printf("ready=1 x=%d y=%d window=%llu\n", at.x(), at.y(),
                    static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    ready.start(10);
    return app.exec();
}
