// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The face that draws 宋体 is the first installed of the preferred Song faces,
// then any Chinese serif face, then any Chinese face; with faces hidden from
// fontconfig the next is taken and the window, its message boxes and its
// tooltips are all drawn in it. Each case
// runs this program again under a private FONTCONFIG_FILE, since fontconfig
// reads its configuration once per process.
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

// The system's configuration with the given families rejected, and with
// every Chinese face rejected when noChinese.
const QStringList kNotoSerif = {"Noto Serif CJK SC", "Noto Serif CJK TC", "Noto Serif CJK HK",
                                "Noto Serif CJK JP", "Noto Serif CJK KR"};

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
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("noChinese");
    QTest::addColumn<QString>("expected"); // a pattern for the face's name

    const QString sungti = QStringLiteral("AR PL SungtiL GB");
    QTest::newRow("every face installed") << QStringList() << false << "^AR PL SungtiL GB$";
    QTest::newRow("no SungtiL") << QStringList{sungti} << false << "^AR PL UMing CN$";
    QTest::newRow("no Arphic face")
        << (QStringList{sungti} + testsupport::kUMing) << false << "^Noto Serif CJK SC$";
    // Left with Song faces made for other regions: one of those.
    QTest::newRow("no preferred face")
        << QStringList{sungti, "AR PL UMing CN", "Noto Serif CJK SC"} << false
        << "^(AR PL UMing (HK|TW)|Noto Serif CJK (TC|HK|JP|KR))$";
    QTest::newRow("no Chinese serif face")
        << (QStringList{sungti} + testsupport::kUMing + kNotoSerif) << false
        << "^Noto Sans CJK SC$";
    QTest::newRow("no Chinese face at all") << QStringList() << true << "^$";
}

void TestSongFace::firstInstalledIsTaken()
{
    QFETCH(QStringList, hidden);
    QFETCH(bool, noChinese);
    QFETCH(QString, expected);

    const testsupport::PrivateFonts fonts(hidden, noChinese);
    QVERIFY(fonts.isValid());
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
