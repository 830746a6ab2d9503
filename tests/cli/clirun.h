#pragma once
// ostrelk-cli run as a shell runs it: a process with arguments, its exit
// code, what it wrote on each stream and how long it took. Every wait is
// bounded.
#include "simpeer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

struct CliRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    qint64 ms = 0;

    // The --json lines, one object per port.
    QList<QJsonObject> jsonObjects() const
    {
        QList<QJsonObject> objects;
        for (const QByteArray &line : out.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                return {};
            objects << doc.object();
        }
        return objects;
    }
};

inline QString cliProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("OSTRELK_CLI");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/ostrelk-cli")
                                     : fromEnvironment;
}

// The program is started and waited for; `program` when given runs instead
// of the built one (a copy beside a settings file of the test's own).
inline void startCli(QProcess &p, const QStringList &arguments, const QString &program = {})
{
    // Whatever terminal the test runs under, the tool sees none: no
    // progress line.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program.isEmpty() ? cliProgram() : program, arguments);
}

inline CliRun finishCli(QProcess &p, int timeoutMs = 60000)
{
    CliRun r;
    QElapsedTimer clock;
    clock.start();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.ms = clock.elapsed();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline CliRun runCli(const QStringList &arguments, int timeoutMs = 60000, const QString &program = {})
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    startCli(p, arguments, program);
    CliRun r = finishCli(p, timeoutMs);
    r.ms = clock.elapsed();
    return r;
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// What the controller received, as one string of bytes.
inline QByteArray receivedBytes(const SimPeer &sim)
{
    QByteArray in;
    for (const SimPeer::Event &e : sim.transcript()) {
        if (e.in)
            in += e.bytes;
    }
    return in;
}

// A program of `count` lines, "10 let v1 = 1 * 3", with a comment on every
// tenth, which the upload cuts.
inline QByteArray programText(int count, int firstNumber = 10)
{
    QByteArray text;
    for (int n = 1; n <= count; ++n) {
        text += QByteArray::number(firstNumber + (n - 1) * 10) + " let v" + QByteArray::number(n % 50) + " = "
                + QByteArray::number(n) + " * 3";
        if (n % 10 == 0)
            text += " ; checkpoint";
        text += '\n';
    }
    return text;
}
