#pragma once
// The generic task of a work scheme: TEmbeddedQuery (one task, stored with a measurement as chunks,
// hence a TMeasureChunk), EShemeError for programming errors of the scheme classes, the result of a
// task's validation and the channel rows offered by the task editor.
#include "unitCore_GUID.h"
#include "unitStorage_MeasureChunk.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

class TEmbeddedSheme;

// Raised for programming errors (an operation a class does not provide, a source of the wrong
// class). Callers that run on the event loop catch it at the edge and show the message.
class EShemeError : public std::runtime_error {
public:
    explicit EShemeError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The outcome of validating a task: 0 when no rule failed, 1 when only warnings failed, -1 when an
// error failed; one message per failed rule, in rule order.
struct TQueryValidation {
    static constexpr int kClean = 0;
    static constexpr int kWarning = 1;
    static constexpr int kError = -1;

    int severity = kClean;
    QStringList messages;

    // The messages joined by "\n", as the editor and the library window show them.
    QString Text() const { return messages.join(QLatin1Char('\n')); }
    bool HasError() const { return severity == kError; }
    // Adds a failed rule; the result is the smallest severity met (an error wins over warnings).
    void Fail(int ruleSeverity, const QString& message);
};

// Groups of a validation: each includes the ones before it (1 start ... 4 break).
namespace querygroup {
constexpr int kStart = 1;
constexpr int kWork = 2;
constexpr int kStop = 3;
constexpr int kBreak = 4;
constexpr int kAll = 4;
}  // namespace querygroup

class TEmbeddedQuery : public TMeasureChunk {
public:
    TEmbeddedQuery();
    ~TEmbeddedQuery() override = default;

    QString ClassName() const override { return QStringLiteral("TEmbeddedQuery"); }

    // A fresh GUID made at creation.
    const TEGUID& Guid() const { return m_guid; }
    // The owning scheme (not owned); set by the scheme's task list.
    TEmbeddedSheme* Owner() const { return m_owner; }
    void SetOwner(TEmbeddedSheme* owner) { m_owner = owner; }
    // The 1-based position in the owner's list; -1 without an owner or when not in its list.
    int Number() const;

    // Checks the first `groups` groups of the task (querygroup::); never fails, only reports.
    virtual TQueryValidation Validate(int groups) const = 0;
    // Copies the settings of another task of the same class; a task of another class raises
    // EShemeError and leaves this one unchanged.
    virtual void CopyFrom(const TEmbeddedQuery& source) = 0;
    // Sets the task from a raw task image (the one carried with a downloaded measurement) at the
    // start of `raw`; shemecode::kRawTooShort leaves the task unchanged.
    virtual int CopyFromRaw(const QByteArray& raw) = 0;
    // Every setting to zero.
    virtual void Reset() = 0;

private:
    TEGUID m_guid;
    TEmbeddedSheme* m_owner = nullptr;
};

// One channel row offered by the task editor: a sensor kind and its channel bit.
struct TEmbeddedQuerySensorItem {
    TEGUID kind;
    QString caption;
    std::uint32_t channelBit = 0;
};

namespace shemeguid {
// A fresh random identifier (scheme identifiers, file names, task GUIDs).
TEGUID Fresh();
}  // namespace shemeguid
