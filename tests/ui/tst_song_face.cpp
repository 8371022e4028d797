// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The face that draws 宋体 is the first installed of the preferred Song faces,
// then any Chinese serif face, then any Chinese face; with fewer faces
// installed the next is taken and the window, its message boxes and its
// tooltips are all drawn in it. Each case runs this program again on a
// private font directory that holds exactly the files it names, whatever
// else the machine has installed, since fontconfig reads its configuration
// once per process.
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <cstdio>

#include "privatefonts.h"
#include "recordingprompter.h"
#include "ui/appearance.h"
#include "ui/mainwindow.h"
#include "ui/songface.h"

namespace {

const char kProbe[] = "--probe";

// In the child: builds the window and prints the face chosen, the face the
// port list resolves to, and the face and point size of a message box and of
// a tooltip, one a line.
int probe(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ui::installApplicationLook(app);
    RecordingPrompter::Log log;
    ui::MainWindow window(std::make_unique<RecordingPrompter>(log));
    window.show();
    const QString list = QFontInfo(window.controls().Combo_CKH->font()).family();
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"),
                    QStringLiteral("是否设备地址【001】改成【002】"));
    const auto faceAndSize = [](const QFont &font) {
        return QStringLiteral("%1 %2pt").arg(QFontInfo(font).family()).arg(font.pointSizeF());
    };
    std::printf("%s\n%s\n%s\n%s\n", qPrintable(ui::songFace()), qPrintable(list),
                qPrintable(faceAndSize(box.font())), qPrintable(faceAndSize(QToolTip::font())));
    return 0;
}

// The font files of each package the tests build with.
const QStringList kAllFiles = QStringList{testsupport::kSungtiFile, testsupport::kUMingFile}
    + testsupport::kNotoSerifFiles + testsupport::kNotoSansFiles;
const QStringList kNotoFiles = testsupport::kNotoSerifFiles + testsupport::kNotoSansFiles;

} // namespace

class TestSongFace : public QObject
{
    Q_OBJECT

private slots:
    void firstInstalledIsTaken_data();
    void firstInstalledIsTaken();
};

void TestSongFace::firstInstalledIsTaken_data()
{
    QTest::addColumn<QStringList>("files");  // the font files the child sees, and no others
    QTest::addColumn<QStringList>("hidden"); // families rejected among them
    QTest::addColumn<QString>("expected");   // a pattern for the face's name

    QTest::newRow("every face installed") << kAllFiles << QStringList() << "^AR PL SungtiL GB$";
    QTest::newRow("no SungtiL") << (QStringList{testsupport::kUMingFile} + kNotoFiles)
                                << QStringList() << "^AR PL UMing CN$";
    QTest::newRow("no Arphic face") << kNotoFiles << QStringList() << "^Noto Serif CJK SC$";
    // Left with Song faces made for other regions: one of those.
    QTest::newRow("no preferred face") << (QStringList{testsupport::kUMingFile} + kNotoFiles)
                                       << QStringList{"AR PL UMing CN", "Noto Serif CJK SC"}
                                       << "^(AR PL UMing (HK|TW)|Noto Serif CJK (TC|HK|JP|KR))$";
    QTest::newRow("no Chinese serif face")
        << testsupport::kNotoSansFiles << QStringList() << "^Noto Sans CJK SC$";
    QTest::newRow("no Chinese face at all") << QStringList() << QStringList() << "^$";
}

void TestSongFace::firstInstalledIsTaken()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, hidden);
    QFETCH(QString, expected);

    const testsupport::PrivateFonts fonts(files, hidden);
    QVERIFY2(fonts.isValid(), qPrintable(fonts.error()));
    QProcess child;
    fonts.start(child, {QString::fromLatin1(kProbe)});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(errors));
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 4, qPrintable(errors));
    const QString &face = lines[0];
    QVERIFY2(QRegularExpression(expected).match(face).hasMatch(), qPrintable(face));
    if (face.isEmpty())
        return;
    QCOMPARE(lines[1], face); // the window is drawn in it
    // and so are the message boxes and tooltips, at the window's 9 pt
    QCOMPARE(lines[2], face + QStringLiteral(" 9pt"));
    QCOMPARE(lines[3], face + QStringLiteral(" 9pt"));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kProbe) == 0)
        return probe(argc, argv);
    QCoreApplication app(argc, argv);
    TestSongFace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_song_face.moc"
