#pragma once
// TUpdateRun: one conversation with the update server, run as a chain of steps on the event loop,
// so whoever drives it (the update window, vorlane-cli, the tests) keeps processing events.
//
// A list run connects, logs in with the workstation's chunks, asks the count and describes every
// package; a fetch run connects and fetches one package into the Update directory. Every step
// reports its progress text and status line through signals; the end of a run is one Finished
// signal carrying what the window shows. No reading loop runs without new bytes: every read waits
// for the connection's arrivals, and every arrival restarts the idle time-out.
#include "unitUpdate_Protocol.h"
#include "unitUpdate_Store.h"

#include "unitCore_Operation.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;

struct TUpdateRunOptions {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = updateproto::kDefaultPort;
    // The workstation's personal login fields are sent only to the configured server.
    bool personal = false;
    QString updateDirectory;
    std::uint64_t maxPackageSize = updateproto::kDefaultMaxPackageSize;
    int idleTimeoutMs = updateproto::kIdleTimeoutMs;
    // The pause after each connection event (the window shows 500 ms; tools need none).
    int connectPauseMs = 0;
};

// How a run ended, and what the window shows for it.
struct TUpdateRunResult {
    enum class Kind {
        Listed,         // a list run went through (the list holds what was described)
        Saved,          // a fetch run stored its package at `savedPath`
        ConnectFailed,  // the connection could not be made
        Failed,         // a request failed: `message` is the box text (title, line break, reason)
        SaveFailed,     // the package came but could not be stored
    };
    Kind kind = Kind::Listed;
    TUpdateStatus status = TUpdateStatus::OK;
    QString message;  // the box text for every kind
    QString savedPath;
    TUpdatePackage package;

    bool ok() const { return kind == Kind::Listed || kind == Kind::Saved; }
};

// Server settings from the configuration (Configuration.Options.UpdateServer).
struct TUpdateServerAddress {
    QString host;
    quint16 port = updateproto::kDefaultPort;
};
TUpdateServerAddress ConfiguredUpdateServer();
// Parses "HOST:PORT" (or "HOST", keeping `fallbackPort`); false when the port is not a number.
bool ParseUpdateServer(const QString& text, quint16 fallbackPort, TUpdateServerAddress* out);
// The options of a run against `address`: the configured Update directory, and the personal login
// fields only when `address` is the configured server.
TUpdateRunOptions UpdateRunOptionsFor(const TUpdateServerAddress& address);

class TUpdateRun : public QObject {
    Q_OBJECT
public:
    explicit TUpdateRun(QObject* parent = nullptr);
    ~TUpdateRun() override;

    // Starts a list run (the list is cleared first) / a fetch run of `package`. False when a run is
    // going on.
    bool StartList(const TUpdateRunOptions& options);
    bool StartFetch(const TUpdateRunOptions& options, const TUpdatePackage& package);
    // Ends the run at once (Failed, Aborted); nothing is stored.
    void Abort();
    // Where the runs show their progress (with the abort button) and how the operator stops them:
    // the window's panel, the CLI's terminal line. A stop requested there ends the run as Abort()
    // does, without a question (nothing of a run is kept). Empty: the signals alone.
    void SetContext(TOperationContext context) { m_context = std::move(context); }
    bool IsRunning() const { return m_step != Step::Idle; }

    const TUpdatePackageList& Packages() const { return m_packages; }
    const TUpdateRunResult& LastResult() const { return m_result; }

Q_SIGNALS:
    // The progress window's text and bar (maximum -1 hides the bar).
    void ProgressChanged(const QString& text, int position, int maximum);
    // The last protocol step ("Lookup", "Login", "Update Count : 3", ...).
    void StatusLine(const QString& text);
    void PackageAdded(const TUpdatePackage& package);
    void Finished(const TUpdateRunResult& result);

private:
    enum class Step {
        Idle,
        Connecting,
        Pending,  // between two steps (a deferred step is due)
        LoginStatus,
        CountStatus,
        CountValue,
        DescribeStatus,
        DescribeSize,
        DescribeBody,
        FetchStatus,
        FetchSize,
        FetchBody,
    };
    enum class Kind { List, Fetch };

    void start(Kind kind, const TUpdateRunOptions& options);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onReadyRead();
    void onIdleTimeout();
    void onAbortPoll();
    bool process();  // one piece of the current step; false when more bytes are needed
    bool take(qint64 n, QByteArray* out);

    void sendLogin();
    void sendCount();
    void sendDescribe();
    void sendFetch();
    bool send(const QByteArray& request, Step next);
    void fail(int titleNumber, TUpdateStatus status);
    void finish(TUpdateRunResult result);
    void progress(const QString& text);
    void nextStep(void (TUpdateRun::*step)());

    TUpdateRunOptions m_options;
    Kind m_kind = Kind::List;
    Step m_step = Step::Idle;
    QTcpSocket* m_socket = nullptr;  // a child of the run while it runs; then the event loop frees it
    QTimer m_idle;
    TOperationContext m_context;
    QTimer m_abortPoll;  // while a run goes on with a context: is a stop requested?
    QByteArray m_in;
    TUpdatePackageList m_packages;
    TUpdatePackage m_fetch;
    TUpdateRunResult m_result;
    TUpdatePackageWriter m_writer;
    QString m_progressText;
    int m_position = 0;
    int m_maximum = -1;
    std::uint32_t m_count = 0;
    std::uint32_t m_index = 0;       // package being described, from 0
    std::uint32_t m_expected = 0;    // bytes of the current description or package
    int m_failTitle = 0;             // the box title of the request on its way
    quint64 m_generation = 0;        // runs started; deferred steps of an older run do nothing
};
