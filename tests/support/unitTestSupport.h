#pragma once
// Helpers shared by the tests: a scratch folder per test and small file utilities.
#include <QByteArray>
#include <QString>

namespace testsupport {

// A fresh empty folder for one test, under the process's private temporary root.
QString scratchDir(const QString& name);

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);

}  // namespace testsupport
