// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli run as a child process, as a shell would run it.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QProcess>
#include <QStringList>

struct CliRun {
    int exitCode = -1; // -1: it crashed or did not end
    QByteArray out;
    QByteArray err;

    QList<QByteArray> outLines() const
    {
        QList<QByteArray> lines = out.split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
};

// Every line of a run's standard output as a JSON object: JSON Lines, or a
// failure naming the line that is not.
inline QList<QJsonObject> jsonLines(const CliRun &run, QString *fault)
{
    QList<QJsonObject> records;
    for (const QByteArray &line : run.outLines()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            *fault = "not a JSON object: " + QString::fromUtf8(line);
            return records;
        }
        records << document.object();
    }
    return records;
}

// Runs alarm-cli with the arguments, input on its standard input, and waits
// for it to end.
inline CliRun runCli(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(ALARM_CLI));
    process.setArguments(arguments);
    process.start();
    CliRun run;
    if (!process.waitForStarted())
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}
