#pragma once
// Runs a program to its end and answers the peak resident memory it reached (its high-water mark),
// in KiB; -1 when it could not be started. `exitCode` gets its exit code (-1 when it did not end
// normally).
#include <QString>
#include <QStringList>

#include <cstdint>

std::int64_t RunPeakKiB(const QString& program, const QStringList& args, int* exitCode);
