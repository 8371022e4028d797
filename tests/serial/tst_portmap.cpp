// Port numbers to host devices: the default table, per-user links, and link
// directories that must not be trusted.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "serial/portmap.h"
#include "support/pty.h"

using serial::PortMap;

class TestPortMap : public QObject
{
    Q_OBJECT
private slots:
    void defaultTable_data();
    void defaultTable();
    void linkOverridesDefault();
    void danglingLinkNamesAMissingDevice();
    void untrustedLinkDirectoriesAreIgnored_data();
    void untrustedLinkDirectoriesAreIgnored();
    void defaultDirectoryIsUnderRuntimeLocation();
};

void TestPortMap::defaultTable_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << 1 << "/dev/ttyS0";
    QTest::newRow("COM32") << 32 << "/dev/ttyS31";
    QTest::newRow("COM33") << 33 << "/dev/ttyUSB0";
    QTest::newRow("COM64") << 64 << "/dev/ttyUSB31";
    QTest::newRow("COM65") << 65 << "/dev/ttyACM0";
    QTest::newRow("COM96") << 96 << "/dev/ttyACM31";
    QTest::newRow("COM97") << 97 << "";
    QTest::newRow("COM128") << 128 << "";
    QTest::newRow("0 is no port") << 0 << "";
    QTest::newRow("129 is no port") << 129 << "";
}

void TestPortMap::defaultTable()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QCOMPARE(PortMap::defaultDevice(port), device);
    // Without a link directory the map is the table.
    QCOMPARE(PortMap(QStringLiteral("/nonexistent/alarm-tester/ports")).devicePath(port), device);
}

void TestPortMap::linkOverridesDefault()
{
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(5, pty.slavePath()));
    QVERIFY(links.link(128, pty.slavePath()));
    const PortMap map(links.directory());
    QVERIFY(map.linksTrusted());
    QCOMPARE(map.devicePath(5), pty.slavePath());
    QCOMPARE(map.devicePath(128), pty.slavePath());
    QCOMPARE(map.devicePath(6), QString("/dev/ttyS5"));
    QCOMPARE(map.devicePath(127), QString());
}

void TestPortMap::danglingLinkNamesAMissingDevice()
{
    testsupport::PortLinks links;
    QVERIFY(links.link(100, QStringLiteral("/dev/alarm-tester-gone")));
    QCOMPARE(PortMap(links.directory()).devicePath(100), QString("/dev/alarm-tester-gone"));
}

void TestPortMap::untrustedLinkDirectoriesAreIgnored_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("group writable") << 0770;
    QTest::newRow("world writable") << 0777;
    QTest::newRow("world writable, sticky") << 01777;
}

void TestPortMap::untrustedLinkDirectoriesAreIgnored()
{
    QFETCH(int, mode);
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(3, pty.slavePath()));
    const QByteArray dir = QFile::encodeName(links.directory());
    QCOMPARE(::chmod(dir.constData(), mode_t(mode)), 0);
    const PortMap map(links.directory());
    QString why;
    QVERIFY(!map.linksTrusted(&why));
    QVERIFY(why.contains("writable"));
    QCOMPARE(map.devicePath(3), QString("/dev/ttyS2"));
    QCOMPARE(::chmod(dir.constData(), 0700), 0);
    QCOMPARE(map.devicePath(3), pty.slavePath());
}

void TestPortMap::defaultDirectoryIsUnderRuntimeLocation()
{
    testsupport::PortLinks links;
    QCOMPARE(QDir(PortMap::defaultLinkDirectory()).canonicalPath(),
             QDir(links.directory()).canonicalPath());
    QCOMPARE(PortMap().linkDirectory(), PortMap::defaultLinkDirectory());
}

QTEST_GUILESS_MAIN(TestPortMap)
#include "tst_portmap.moc"
