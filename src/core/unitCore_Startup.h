#pragma once
// The start-up list: one readable table of named rows, each creating a service (or registering a
// family of things) and, at exit, releasing it. TStartupList runs the rows in order and releases
// the rows that ran in reverse order. The program's own table lives in src/app.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TStartupRow {
    QString name;                   // shown in diagnostics ("WindowsNames", "ApplicationSystem", ...)
    std::function<void()> create;   // may be empty (a row that only releases)
    std::function<void()> release;  // may be empty
};

class TStartupList {
public:
    // Called for a row whose create or release threw; the list goes on with the next row.
    using ErrorHandler = std::function<void(const QString& row, const QString& message)>;

    explicit TStartupList(std::vector<TStartupRow> rows = {}) : m_rows(std::move(rows)) {}

    void Add(TStartupRow row) { m_rows.push_back(std::move(row)); }
    const std::vector<TStartupRow>& Rows() const { return m_rows; }

    // Creates every row in order. A row that throws is reported and counted as not started.
    // Returns the number of rows that failed.
    int Start(const ErrorHandler& onError = {});
    // Releases the started rows in reverse order; safe to call twice.
    void Stop(const ErrorHandler& onError = {});

    QStringList Started() const;

private:
    std::vector<TStartupRow> m_rows;
    std::vector<size_t> m_started;  // indexes of rows whose create ran, in order
};
