#include "unitUpdate_Run.h"

#include "unitUpdate_Strings.h"

#include "unitCore_Bytes.h"
#include "unitSystemConfig.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

using namespace updatestring;

namespace {

// A connection that is neither made nor refused within this time counts as not made.
constexpr int kConnectTimeoutMs = 10000;
// Qt keeps at most this much of the server's bytes; the rest waits in the system until read.
constexpr qint64 kSocketBuffer = 64 * 1024;

}  // namespace

TUpdateServerAddress ConfiguredUpdateServer()
{
    TUpdateServerAddress address;
    const TConfigItemUpdateServer* section = GetSystemConfig()->UpdateServer();
    address.host = section->Server().trimmed();
    if (address.host.isEmpty()) address.host = QString::fromLatin1(TConfigItemUpdateServer::kDefaultServer);
    const uint port = section->Port();
    // The range is checked before the cast because quint16 would wrap: 70000 would become 4464.
    // Port 0 and values above 65535 fall back to the default port.
    address.port = (port >= 1 && port <= 65535) ? quint16(port) : updateproto::kDefaultPort;
    return address;
}

// Writes *out only on success, so a caller's earlier value survives a bad text. "host:9000" gives
// port 9000 and "host" keeps fallbackPort, while "host:", "host:0" and ":9000" are refused.
bool ParseUpdateServer(const QString& text, quint16 fallbackPort, TUpdateServerAddress* out)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.lastIndexOf(':');
    TUpdateServerAddress address;
    address.port = fallbackPort;
    if (colon < 0) {
        address.host = t;
    } else {
        bool ok = false;
        const uint port = t.mid(colon + 1).toUInt(&ok);
        if (!ok || port < 1 || port > 65535) return false;
        address.host = t.left(colon);
        address.port = quint16(port);
    }
    if (address.host.isEmpty()) return false;
    *out = address;
    return true;
}

TUpdateRunOptions UpdateRunOptionsFor(const TUpdateServerAddress& address)
{
    const TUpdateServerAddress configured = ConfiguredUpdateServer();
    TUpdateRunOptions options;
    options.host = address.host;
    options.port = address.port;
    // Host and port must both match: the configured host on another port does not get the personal
    // fields. Letter case is ignored, as in DNS names.
    options.personal = address.host.compare(configured.host, Qt::CaseInsensitive) == 0 &&
                       address.port == configured.port;
    options.updateDirectory = GetSystemConfig()->Directories()->UpdatePath();
    return options;
}

TUpdateRun::TUpdateRun(QObject* parent) : QObject(parent)
{
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&m_idle, &QTimer::timeout, this, &TUpdateRun::onIdleTimeout);
    m_abortPoll.setInterval(50);
    connect(&m_abortPoll, &QTimer::timeout, this, &TUpdateRun::onAbortPoll);
}

void TUpdateRun::onAbortPoll()
{
    // Nothing of a run is kept when it stops, so no question is asked.
    if (IsRunning() && m_context.TakeAbort()) Abort();
}

TUpdateRun::~TUpdateRun()
{
    // Nobody listens any more: close quietly, drop a half-received package. The run may be deleted
    // inside one of the socket's signals: the socket is left to the event loop (see finish).
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
    }
    m_writer.Discard();
}

bool TUpdateRun::StartList(const TUpdateRunOptions& options)
{
    if (IsRunning()) return false;
    m_packages.Clear();
    start(Kind::List, options);
    return true;
}

// Leaves m_packages alone, so the list from an earlier list run stays available during and after a
// fetch.
bool TUpdateRun::StartFetch(const TUpdateRunOptions& options, const TUpdatePackage& package)
{
    if (IsRunning()) return false;
    m_fetch = package;
    start(Kind::Fetch, options);
    return true;
}

void TUpdateRun::Abort()
{
    // m_failTitle is 0 until the first request of the run is prepared, so an abort before that
    // carries the connection title. Finished is emitted before this call returns.
    if (IsRunning()) fail(m_failTitle ? m_failTitle : kConnectServerFailed, TUpdateStatus::Aborted);
}

void TUpdateRun::start(Kind kind, const TUpdateRunOptions& options)
{
    ++m_generation;
    m_options = options;
    m_kind = kind;
    m_result = TUpdateRunResult{};
    m_in.clear();
    m_count = 0;
    m_index = 0;
    m_expected = 0;
    m_failTitle = 0;
    m_position = 0;
    m_maximum = 4;
    if (m_context.progress) {
        m_context.progress->TakeAbortClicked();  // a click left from before is not this run's
        m_abortPoll.start();
    }
    progress(UpdateText(kStepConnect));

    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketBuffer);
    connect(m_socket, &QAbstractSocket::stateChanged, this, &TUpdateRun::onStateChanged);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &TUpdateRun::onError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &TUpdateRun::onDisconnected);
    connect(m_socket, &QIODevice::readyRead, this, &TUpdateRun::onReadyRead);
    m_step = Step::Connecting;
    m_idle.start(kConnectTimeoutMs);
    m_socket->connectToHost(m_options.host, m_options.port);
}

void TUpdateRun::onStateChanged(QAbstractSocket::SocketState state)
{
    if (m_step != Step::Connecting) return;
    switch (state) {
    case QAbstractSocket::HostLookupState:
        ++m_position;
        progress(UpdateText(kStepLookup));
        Q_EMIT StatusLine(QStringLiteral("Lookup"));
        break;
    case QAbstractSocket::ConnectingState:
        ++m_position;
        progress(UpdateText(kStepConnect));
        Q_EMIT StatusLine(QStringLiteral("Connecting"));
        break;
    case QAbstractSocket::ConnectedState: {
        // Ends the connection time-out. No idle limit replaces it during the pause below; send()
        // starts that one with the first request, unless bytes arriving earlier do so.
        m_idle.stop();
        ++m_position;
        progress(UpdateText(kStepConnected));
        Q_EMIT StatusLine(QStringLiteral("Connect"));
        m_step = Step::Pending;
        const quint64 generation = m_generation;
        // A fetch run skips login and count and asks for its package directly.
        auto go = m_kind == Kind::List ? &TUpdateRun::sendLogin : &TUpdateRun::sendFetch;
        // The timer has this run as its context, so deleting the run cancels the call. The
        // generation and step tests cover a run that ended, or was replaced by a new one, during
        // the pause.
        QTimer::singleShot(std::max(0, m_options.connectPauseMs), this, [this, generation, go] {
            if (generation == m_generation && m_step == Step::Pending) (this->*go)();
        });
        break;
    }
    default: break;
    }
}

void TUpdateRun::onError(QAbstractSocket::SocketError error)
{
    if (m_step == Step::Idle) return;
    // Before the connection stands, every error means the same to the user, so the error code is
    // not looked at and the result is ConnectFailed rather than Failed.
    if (m_step == Step::Connecting) {
        m_result = TUpdateRunResult{};
        m_result.kind = TUpdateRunResult::Kind::ConnectFailed;
        m_result.status = TUpdateStatus::Timeout;
        m_result.message = UpdateText(kConnectServerFailed);
        Q_EMIT StatusLine(QStringLiteral("Error"));
        finish(m_result);
        return;
    }
    // The server closing its side is handled once the bytes it sent before have been read.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    Q_EMIT StatusLine(QStringLiteral("Error Receive"));
    fail(m_failTitle ? m_failTitle : kUpdateFailed, TUpdateStatus::Timeout);
}

void TUpdateRun::onDisconnected()
{
    if (m_step == Step::Idle) return;
    // The receiver of Finished may delete the run inside onReadyRead(), so this guard must be
    // tested before any member is read again.
    const QPointer<TUpdateRun> self(this);
    onReadyRead();  // what arrived before the close still counts (it may end the run)
    if (!self || m_step == Step::Idle) return;
    Q_EMIT StatusLine(QStringLiteral("Disconnect"));
    fail(m_failTitle ? m_failTitle : kConnectServerFailed, TUpdateStatus::Timeout);
}

void TUpdateRun::onReadyRead()
{
    if (m_step == Step::Idle || m_step == Step::Connecting || !m_socket) return;
    // Only real arrivals extend the idle time. send() also calls this slot without new data, and
    // such a call leaves the timer as it is.
    if (m_socket->bytesAvailable() > 0) m_idle.start(m_options.idleTimeoutMs);
    // process() gives true only while the run goes on, so the run is still there to ask.
    while (m_step != Step::Idle && process()) {
    }
}

void TUpdateRun::onIdleTimeout()
{
    if (m_step == Step::Idle) return;
    if (m_step == Step::Connecting) {
        // Shares the connect failure path of onError(), which ignores the error value while
        // connecting.
        onError(QAbstractSocket::SocketTimeoutError);
        return;
    }
    Q_EMIT StatusLine(QStringLiteral("Error Receive"));
    fail(m_failTitle ? m_failTitle : kUpdateFailed, TUpdateStatus::Timeout);
}

// Collects exactly n bytes in m_in across calls and hands them over whole. A 4-byte field arriving
// as 3 bytes and then 1 returns false first, keeps the 3, and succeeds on the next call. It never
// reads past n, so the bytes of the next field stay in the socket for the next step.
bool TUpdateRun::take(qint64 n, QByteArray* out)
{
    if (m_in.size() < n) m_in.append(m_socket->read(n - m_in.size()));
    if (m_in.size() < n) return false;
    *out = m_in;
    m_in.clear();
    return true;
}

// Gives true when the next field of the same reply can be tried at once. False means that bytes
// are missing, that a new request has been deferred, or that the run has ended; after an end the
// run may already be deleted, so each such branch returns without touching members.
bool TUpdateRun::process()
{
    QByteArray bytes;
    switch (m_step) {
    case Step::LoginStatus: {
        if (!take(2, &bytes)) return false;
        const TUpdateStatus status = UpdateStatusOfReply(bytes);
        if (status != TUpdateStatus::OK) {
            fail(kConnectFailed, status);
            return false;
        }
        nextStep(&TUpdateRun::sendCount);
        return false;
    }
    case Step::CountStatus: {
        if (!take(2, &bytes)) return false;
        const TUpdateStatus status = UpdateStatusOfReply(bytes);
        if (status != TUpdateStatus::OK) {
            fail(kCountFailed, status);
            return false;
        }
        m_step = Step::CountValue;
        return true;
    }
    case Step::CountValue: {
        if (!take(4, &bytes)) return false;
        m_count = TByteReader(bytes).u32();
        Q_EMIT StatusLine(QStringLiteral("Update Count : ") + QString::number(m_count));
        // No updates is a success: the run ends as Listed with an empty list.
        if (m_count == 0) {
            finish(TUpdateRunResult{});
            return false;
        }
        // Checked before the count is cast to int for the progress bar and before any describe
        // request is sent.
        if (m_count > updateproto::kMaxPackageCount) {
            fail(kCountFailed, TUpdateStatus::TooMany);
            return false;
        }
        // The bar's end grows from 4 by one per package, so 3 packages make it 7. The position
        // gains one for each connection state and one for each description.
        m_maximum += int(m_count);
        m_index = 0;
        nextStep(&TUpdateRun::sendDescribe);
        return false;
    }
    case Step::DescribeStatus: {
        if (!take(2, &bytes)) return false;
        const TUpdateStatus status = UpdateStatusOfReply(bytes);
        if (status != TUpdateStatus::OK) {
            fail(kUpdateFailed, status);
            return false;
        }
        m_step = Step::DescribeSize;
        return true;
    }
    case Step::DescribeSize: {
        if (!take(4, &bytes)) return false;
        m_expected = TByteReader(bytes).u32();
        Q_EMIT StatusLine(QStringLiteral("Get update size : ") + QString::number(m_expected));
        // A size of 0 ends the list run as a success, keeping the packages described so far, even
        // if m_index has not reached m_count.
        if (m_expected == 0) {
            finish(TUpdateRunResult{});
            return false;
        }
        // take() holds the whole description in memory, so its size is limited before the body is
        // read.
        if (m_expected > updateproto::kMaxDescriptionSize) {
            fail(kUpdateFailed, TUpdateStatus::TooLarge);
            return false;
        }
        m_step = Step::DescribeBody;
        return true;
    }
    case Step::DescribeBody: {
        if (!take(m_expected, &bytes)) return false;
        // A description that cannot be decoded is skipped without ending the run. It still counts
        // towards m_index, so the loop over m_count packages finishes either way.
        if (const auto package = DecodeUpdateDescription(bytes)) {
            if (m_packages.Add(*package)) Q_EMIT PackageAdded(*package);
        }
        ++m_index;
        ++m_position;
        if (m_index >= m_count) {
            finish(TUpdateRunResult{});
            return false;
        }
        nextStep(&TUpdateRun::sendDescribe);
        return false;
    }
    case Step::FetchStatus: {
        if (!take(2, &bytes)) return false;
        const TUpdateStatus status = UpdateStatusOfReply(bytes);
        if (status != TUpdateStatus::OK) {
            fail(kUpdateFailed, status);
            return false;
        }
        m_step = Step::FetchSize;
        return true;
    }
    case Step::FetchSize: {
        if (!take(4, &bytes)) return false;
        m_expected = TByteReader(bytes).u32();
        Q_EMIT StatusLine(QStringLiteral("Get update size : ") + QString::number(m_expected));
        if (m_expected == 0) {
            fail(kUpdateFailed, TUpdateStatus::NoData);
            return false;
        }
        // Size limit and disk space are settled before the temporary file is opened and before the
        // first body byte is read.
        const TUpdateStatus fits =
            CheckUpdatePackageSize(m_expected, m_options.maxPackageSize, m_options.updateDirectory);
        if (fits != TUpdateStatus::OK) {
            fail(kUpdateFailed, fits);
            return false;
        }
        if (m_options.updateDirectory.isEmpty() || !m_writer.Open(m_options.updateDirectory)) {
            TUpdateRunResult result;
            result.kind = TUpdateRunResult::Kind::SaveFailed;
            result.message = UpdateText(kSaveFailed);
            result.package = m_fetch;
            finish(result);
            return false;
        }
        m_position = 0;
        // The bar takes int values, so sizes above 0x7FFFFFFF are clamped here, and the position
        // is clamped the same way below.
        m_maximum = int(std::min<std::uint32_t>(m_expected, 0x7FFFFFFF));
        progress(m_progressText);
        m_step = Step::FetchBody;
        return true;
    }
    case Step::FetchBody: {
        const qint64 left = qint64(m_expected) - m_writer.Written();
        if (left > 0) {
            char piece[updateproto::kReadPiece];
            // Bypasses take(), so the package goes to disk piece by piece instead of gathering in
            // memory. m_in is empty here, since take() cleared it after the size field. Limiting
            // the read to what is left keeps later bytes out of the file: with 10 bytes expected
            // and 8 written, at most 2 are read.
            const qint64 n = m_socket->read(piece, std::min<qint64>(left, updateproto::kReadPiece));
            if (n <= 0) return false;
            if (!m_writer.Write(piece, n)) {
                TUpdateRunResult result;
                result.kind = TUpdateRunResult::Kind::SaveFailed;
                result.message = UpdateText(kSaveFailed);
                result.package = m_fetch;
                finish(result);
                return false;
            }
            m_position = int(std::min<qint64>(m_writer.Written(), 0x7FFFFFFF));
            progress(m_progressText);
            if (m_writer.Written() < qint64(m_expected)) return true;
        }
        TUpdateRunResult result;
        result.package = m_fetch;
        // Reached only when all expected bytes are written. The server's file name passes through
        // UpdateSafeFileName() first, and Commit() may add a suffix, so the path shown to the user
        // is the one it returns.
        result.savedPath = m_writer.Commit(UpdateSafeFileName(m_fetch.fileName, m_fetch.id));
        if (result.savedPath.isEmpty()) {
            result.kind = TUpdateRunResult::Kind::SaveFailed;
            result.message = UpdateText(kSaveFailed);
        } else {
            result.kind = TUpdateRunResult::Kind::Saved;
            result.message = UpdateText(kCaption) + "\n\"" + m_fetch.title + "\"\n" + UpdateText(kSavedAs) +
                             "\n" + result.savedPath;
        }
        finish(result);
        return false;
    }
    default: return false;
    }
}

void TUpdateRun::sendLogin()
{
    Q_EMIT StatusLine(QStringLiteral("Login"));
    // Set before send(), which uses it as the title if the request cannot be written. It then
    // stays for time-outs and disconnects while the reply is awaited.
    m_failTitle = kConnectFailed;
    send(EncodeUpdateLogin(CollectUpdateLoginInfo(m_options.personal)), Step::LoginStatus);
}

void TUpdateRun::sendCount()
{
    Q_EMIT StatusLine(QStringLiteral("GetCount"));
    progress(UpdateText(kStepCount));
    m_failTitle = kCountFailed;
    send(EncodeUpdateCount(), Step::CountStatus);
}

void TUpdateRun::sendDescribe()
{
    Q_EMIT StatusLine(QStringLiteral("GetInfo"));
    // The user sees packages numbered from 1, the server is asked from 0: with m_index 0 and
    // m_count 3 the second line reads "1 из 3".
    progress(UpdateText(kStepDescribe) + "\n" + QString::number(m_index + 1) + UpdateText(kStepOf) +
             QString::number(m_count));
    m_failTitle = kUpdateFailed;
    send(EncodeUpdateDescribe(m_index), Step::DescribeStatus);
}

void TUpdateRun::sendFetch()
{
    Q_EMIT StatusLine(QStringLiteral("GetUpdate"));
    progress(UpdateText(kStepFetch));
    m_failTitle = kUpdateFailed;
    send(EncodeUpdateFetch(m_fetch.id), Step::FetchStatus);
}

bool TUpdateRun::send(const QByteArray& request, Step next)
{
    // QTcpSocket buffers what is written, so a full count means the request was accepted for
    // sending, not that the server has it. A missing answer is left to the idle timer.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState ||
        m_socket->write(request) != request.size()) {
        Q_EMIT StatusLine(QStringLiteral("Error Send"));
        fail(m_failTitle, TUpdateStatus::SendFailed);
        return false;
    }
    m_step = next;
    m_idle.start(m_options.idleTimeoutMs);
    // A reply may already wait in the buffer (the server answered before we looked).
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation) onReadyRead();
    });
    return true;
}

// Builds the two-line box text, title then reason, and ends the run. The run may be gone when this
// returns, so callers must leave at once.
void TUpdateRun::fail(int titleNumber, TUpdateStatus status)
{
    Q_EMIT StatusLine(QStringLiteral("Error"));
    TUpdateRunResult result;
    result.kind = TUpdateRunResult::Kind::Failed;
    result.status = status;
    result.message = UpdateText(titleNumber) + "\n" + UpdateReasonText(status);
    result.package = m_fetch;
    finish(result);
}

void TUpdateRun::finish(TUpdateRunResult result)
{
    m_idle.stop();
    if (result.kind != TUpdateRunResult::Kind::Saved) m_writer.Discard();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        // The run may end inside one of the socket's signals and be deleted by the receiver of
        // Finished: as its child the socket would go with it, under its own feet. Out of the run's
        // children it is freed by the event loop alone.
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_in.clear();
    m_step = Step::Idle;
    ++m_generation;
    m_result = result;
    m_abortPoll.stop();
    if (m_context.progress) m_context.progress->Hide();
    Q_EMIT ProgressChanged(QString(), 0, -1);
    Q_EMIT Finished(result);  // the receiver may delete the run: nothing after this
}

void TUpdateRun::progress(const QString& text)
{
    m_progressText = text;
    if (m_context.progress) {
        TProcessParams params = m_context.progress->GetParams();
        params.caption = text;
        params.subtext.clear();
        params.minimum = 0;
        params.maximum = m_maximum;
        params.position = m_position;
        params.abortButton = true;
        m_context.progress->ShowWith(params);
    }
    Q_EMIT ProgressChanged(text, m_position, m_maximum);
}

// Runs the step from the event loop rather than inside process(), so the call stack does not grow
// with the number of packages. Pending makes process() leave early bytes in the socket until the
// request is sent.
void TUpdateRun::nextStep(void (TUpdateRun::*step)())
{
    m_step = Step::Pending;
    QTimer::singleShot(0, this, [this, generation = m_generation, step] {
        if (generation == m_generation && m_step == Step::Pending) (this->*step)();
    });
}
