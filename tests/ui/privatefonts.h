// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The installed fonts less some families, for a child run of the test
// program: fontconfig reads its configuration once per process, so a check
// that needs other faces runs again in a child that reads this one.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Every family AR PL UMing's one file installs.
inline const QStringList kUMing = {"AR PL UMing CN", "AR PL UMing HK", "AR PL UMing TW",
                                   "AR PL UMing TW MBE"};

class PrivateFonts
{
public:
    // Hides the families, and with noChinese every face that covers zh-cn.
    explicit PrivateFonts(const QStringList &hidden, bool noChinese = false)
    {
        QString rejects;
        for (const QString &family : hidden)
            rejects += QStringLiteral("<pattern><patelt name=\"family\"><string>%1</string>"
                                      "</patelt></pattern>\n")
                           .arg(family);
        if (noChinese)
            rejects += QStringLiteral("<pattern><patelt name=\"lang\"><string>zh-cn</string>"
                                      "</patelt></pattern>\n");
        QFile conf(m_dir.filePath(QStringLiteral("fonts.conf")));
        m_valid = m_dir.isValid() && conf.open(QIODevice::WriteOnly)
            && conf.write(QStringLiteral(
                              "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                              "<selectfont><rejectfont>\n%1</rejectfont></selectfont>\n"
                              "</fontconfig>\n")
                              .arg(rejects)
                              .toUtf8())
                > 0;
        m_path = conf.fileName();
    }

    bool isValid() const { return m_valid; }

    // Starts this test program again with arguments, offscreen, on these fonts.
    void start(QProcess &child, const QStringList &arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), m_path);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), arguments);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};

} // namespace testsupport
