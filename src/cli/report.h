#pragma once
// How a run's results reach the shell: plain text for people by default,
// one JSON object per port for programs.
#include "portjob.h"
#include <QJsonObject>

// Text from the controller (866) as the shell shows it.
QByteArray shellText(const QByteArray &oem);
// Prints one port's result; `several`: more than one port in the run, so
// every line the controller said is marked with its port.
void printReport(const PortReport &report, const PortWork &work, bool several);
QJsonObject reportJson(const PortReport &report);
void printJson(const PortReport &report);
// The exit code of the run: the worst of its ports.
int runExitCode(const QList<PortReport> &reports);
QString outcomeName(PortReport::Outcome outcome);
