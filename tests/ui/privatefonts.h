// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A private font directory holding exactly the font files a check names, and
// a fontconfig that reads only that directory, for a child run of the test
// program: fontconfig reads its configuration once per process, so a check
// that needs other faces runs again in a child that reads this one. Whatever
// else the machine has installed, the child sees those files and no others.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// The files of the packages the tests build with (debian/control's
// Build-Depends), by name.
inline const QString kSungtiFile = QStringLiteral("gbsn00lp.ttf"); // fonts-arphic-gbsn00lp
inline const QString kUMingFile = QStringLiteral("uming.ttc");     // fonts-arphic-uming
inline const QStringList kNotoSerifFiles = {QStringLiteral("NotoSerifCJK-Regular.ttc"),
                                            QStringLiteral("NotoSerifCJK-Bold.ttc")};
inline const QStringList kNotoSansFiles = {QStringLiteral("NotoSansCJK-Regular.ttc"),
                                           QStringLiteral("NotoSansCJK-Bold.ttc")};

class PrivateFonts
{
public:
    // A directory of the named font files (found under the system's font
    // directories), with the families in hidden rejected among them: one
    // file can hold several families (uming.ttc holds AR PL UMing CN, HK and
    // TW).
    explicit PrivateFonts(const QStringList &files, const QStringList &hidden = {})
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("cannot make a temporary directory");
            return;
        }
        const QString fontDir = m_dir.filePath(QStringLiteral("fonts"));
        QDir().mkpath(fontDir);
        for (const QString &name : files) {
            const QString source = installedFontFile(name);
            if (source.isEmpty()) {
                m_error = QStringLiteral("font file %1 is not installed").arg(name);
                return;
            }
            if (!QFile::link(source, QDir(fontDir).filePath(name))) {
                m_error = QStringLiteral("cannot link %1").arg(source);
                return;
            }
        }
        QString rejects;
        for (const QString &family : hidden)
            rejects += QStringLiteral("<pattern><patelt name=\"family\"><string>%1</string>"
                                      "</patelt></pattern>\n")
                           .arg(family);
        QFile conf(m_dir.filePath(QStringLiteral("fonts.conf")));
        const QString text =
            QStringLiteral("<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "<dir>%1</dir>\n"
                           "<cachedir>%2</cachedir>\n"
                           "<selectfont><rejectfont>\n%3</rejectfont></selectfont>\n"
                           "</fontconfig>\n")
                .arg(fontDir, m_dir.filePath(QStringLiteral("cache")), rejects);
        if (!conf.open(QIODevice::WriteOnly) || conf.write(text.toUtf8()) <= 0) {
            m_error = QStringLiteral("cannot write %1").arg(conf.fileName());
            return;
        }
        m_path = conf.fileName();
    }

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Starts this test program again with arguments, offscreen, on these fonts.
    void start(QProcess &child, const QStringList &arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), m_path);
        env.insert(QString::fromLatin1(kMarker), m_path);
        env.remove(QStringLiteral("FONTCONFIG_PATH"));
        env.remove(QStringLiteral("FONTCONFIG_SYSROOT"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), arguments);
    }

    // Whether this process is such a child, reading a private directory.
    static bool inChild()
    {
        const QString path = qEnvironmentVariable(kMarker);
        return !path.isEmpty() && path == qEnvironmentVariable("FONTCONFIG_FILE");
    }

private:
    static constexpr const char *kMarker = "ALARM_TEST_PRIVATE_FONTS";

    // The first file of that name under the system's font directories.
    static QString installedFontFile(const QString &name)
    {
        const QStringList roots =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("fonts"),
                                      QStandardPaths::LocateDirectory);
        for (const QString &root : roots) {
            QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
            if (it.hasNext())
                return it.next();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
};

} // namespace testsupport
