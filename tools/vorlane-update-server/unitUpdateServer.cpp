/*
 * Answers an update protocol on a loopback port from a folder of packages, and gives deliberately
 * wrong answers when a mode asks for them. The package list and the mode are prepared first and
 * handed to the server object, which then listens and gives every accepted socket its own
 * connection object. A connection collects incoming bytes in a buffer, cuts complete requests off
 * its front and builds replies from the server's shared list and mode. Login alone carries no
 * overall length, so a timer can also end it.
 */
#include "unitUpdateServer.h"

#include "unitCore_Bytes.h"
#include "unitCore_SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace updsrv {

namespace {

constexpr qint64 kMaxLogin = 64 * 1024;
// Fetch reads a package whole into memory, so a larger file is answered with "ND".
constexpr qint64 kMaxServedFile = 64ll * 1024 * 1024;  // a bench server, not a mirror
constexpr int kLoginQuietMs = 150;

QByteArray u32(std::uint32_t v)
{
    QByteArray out;
    TByteWriter(out).u32(v);
    return out;
}

}  // namespace

// Changes only the field the word names, so several words can be applied to one mode in turn.
bool ApplyMode(const QString& word, TServerMode* mode)
{
    static const QStringList kCommands = {"login", "count", "describe", "fetch"};
    const qsizetype dash = word.indexOf('-');
    // For "login-ER" the dash is at 5 and 8 - 5 - 1 = 2 letters follow, so it sets a status.
    // "close-early" has no command before its dash and falls through to the plain words below.
    if (dash > 0 && kCommands.contains(word.left(dash)) && word.size() - dash - 1 == 2) {
        const QByteArray letters = word.mid(dash + 1).toLatin1();
        const QString command = word.left(dash);
        if (command == "login") mode->loginStatus = letters;
        else if (command == "count") mode->countStatus = letters;
        else if (command == "describe") mode->describeStatus = letters;
        else mode->fetchStatus = letters;
        return true;
    }
    // Leaves the mode as it is; settings made by earlier words stay.
    if (word == "normal") return true;
    if (word == "stall") mode->stall = true;
    else if (word == "close-early") mode->closeEarly = true;
    else if (word == "lying-size") mode->lyingSize = true;
    else if (word == "oversized") mode->oversized = true;
    else if (word == "oversized-description") mode->oversizedDescription = true;
    else if (word == "repeat-id") mode->repeatId = true;
    else if (word == "dir-names") mode->dirNames = true;
    else if (word == "huge-count") mode->hugeCount = true;
    else return false;
    return true;
}

// If the description file can't be read or parsed, the list is left untouched. If a package file
// is missing, the list already holds the entries before it, so use it only after true.
bool LoadPackages(const QString& folder, std::vector<TServedPackage>* out, QString* error)
{
    QFile file(QDir(folder).filePath("packages.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + file.fileName();
        return false;
    }
    QJsonParseError parseError;
    // At most 1 MiB is read; a longer description is cut there and then fails to parse.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1024 * 1024), &parseError);
    if (!doc.isObject()) {
        *error = file.fileName() + ": " + parseError.errorString();
        return false;
    }
    out->clear();
    for (const QJsonValue& v : doc.object().value("packages").toArray()) {
        const QJsonObject o = v.toObject();
        TServedPackage p;
        p.description.id = std::uint32_t(o.value("id").toInteger());
        const QString fileName = o.value("file").toString();
        // Only the last part of "file" is used, so "sub/a.bin" is looked for as "a.bin" directly
        // in the folder.
        p.path = QDir(folder).filePath(QFileInfo(fileName).fileName());
        p.description.fileName = o.value("name").toString(fileName);
        p.description.title = o.value("title").toString();
        p.description.version = o.value("version").toString();
        const QFileInfo info(p.path);
        if (!info.isFile()) {
            *error = "no package file " + p.path;
            return false;
        }
        // The description's size field has 32 bits, so a larger file size is capped rather than
        // wrapped.
        p.description.size = std::uint32_t(std::min<qint64>(info.size(), 0xFFFFFFFF));
        out->push_back(p);
    }
    return true;
}

bool WriteSampleFolder(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = "cannot create " + folder;
        return false;
    }
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder).filePath(name);
        if (!safefile::Save(path, bytes)) {
            *error = "cannot write " + path;
            return false;
        }
        return true;
    };
    QByteArray big(1234567, '\0');
    // Gives 7, 38, 69 and so on, modulo 256. As 31 is odd, each run of 256 bytes holds every value
    // once, so a shifted or missing stretch shows up in a comparison.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 31 + 7);
    const QJsonObject description{
        {"packages",
         QJsonArray{QJsonObject{{"id", 101}, {"file", "vorlane-1.1.0-setup.bin"}, {"title", "Vorlane 1.1"},
                                {"version", "1.1.0.0"}},
                    QJsonObject{{"id", 102}, {"file", "vorlane-lang-en.bin"}, {"title", "Языковой файл (английский)"},
                                {"version", "1.0.2.15"}}}}};
    // The description goes last: && stops at the first failed write, so this call never writes it
    // without both packages in place.
    return write("vorlane-1.1.0-setup.bin", big) && write("vorlane-lang-en.bin", QByteArray(20480, 'L')) &&
           write("packages.json", QJsonDocument(description).toJson());
}

// One client: requests are parsed from the bytes as they come; every reply is written whole.
class TUpdateServer::Connection : public QObject {
public:
    // The connection is a child of its socket, and the socket deletes itself on disconnect, so
    // both go together and nobody else has to delete either.
    Connection(TUpdateServer* server, QTcpSocket* socket) : QObject(socket), m_server(server), m_socket(socket)
    {
        m_quiet.setSingleShot(true);
        connect(&m_quiet, &QTimer::timeout, this, [this] { finishLogin(); });
        connect(socket, &QIODevice::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    const TServerMode& mode() const { return m_server->m_mode; }
    const std::vector<TServedPackage>& packages() const { return m_server->m_packages; }
    // With repeat-id two packages count as three, and describe accepts index 2 as well.
    std::uint32_t count() const { return std::uint32_t(packages().size()) + (mode().repeatId ? 1 : 0); }

    void onReadyRead()
    {
        if (m_silent) {
            m_socket->readAll();
            return;
        }
        m_in.append(m_socket->readAll());
        // One read may bring several requests. The flag is tested again each round because a
        // stalled fetch sets it, and requests queued behind that fetch must stay unanswered.
        while (!m_silent && parseOne()) {
        }
    }

    // Handles one complete request at the front of the buffer; false when more bytes are needed.
    bool parseOne()
    {
        // The reader only looks at the buffer. Bytes leave it through consume, so an incomplete
        // request is parsed again from its start when more arrive.
        TByteReader r(m_in);
        if (r.remaining() < 4) return false;
        const std::int32_t command = r.i32();
        switch (command) {
        case updateproto::kCmdLogin: return parseLogin();
        case updateproto::kCmdCount:
            consume(4);
            if (mode().countStatus != "OK") reply(mode().countStatus);
            else reply("OK" + u32(mode().hugeCount ? 0xFFFFFFFFu : count()));
            return true;
        case updateproto::kCmdDescribe: {
            if (r.remaining() < 4) return false;
            const std::uint32_t index = r.u32();
            consume(8);
            describe(index);
            return true;
        }
        case updateproto::kCmdFetch: {
            if (r.remaining() < 4) return false;
            const std::uint32_t id = r.u32();
            consume(8);
            fetch(id);
            return true;
        }
        default:
            // The length of an unknown request can't be known, so the next one can't be found: the
            // buffer is dropped and the connection closed.
            reply("ED");
            m_in.clear();
            m_socket->disconnectFromHost();
            return false;
        }
    }

    // The login's chunks have no count: the request is whole once the version chunk (always the
    // last one sent) has come, or when the bytes end on a chunk boundary and nothing more comes.
    bool parseLogin()
    {
        // Each call walks the chunks again from the start, after the four bytes of the command.
        TByteReader r(m_in);
        r.skip(4);
        while (r.remaining() >= 8) {
            const std::int32_t id = r.i32();
            const std::int32_t size = r.i32();
            // The first chunk's data starts at offset 12, so a size of 65524 just fits the limit
            // and 65525 is refused. Checking the announced size avoids buffering up to it first.
            if (size < 0 || r.pos() + size > kMaxLogin) {
                reply("ED");
                m_in.clear();
                m_socket->disconnectFromHost();
                return false;
            }
            // The chunk is not complete yet; m_loginEnd stays at the end of the last whole one.
            if (r.remaining() < size) break;
            r.skip(size);
            if (id == updateproto::kLoginVersion) {
                m_loginEnd = r.pos();
                finishLogin();
                return true;
            }
            m_loginEnd = r.pos();
        }
        if (m_in.size() > kMaxLogin) {
            reply("ED");
            m_in.clear();
            m_socket->disconnectFromHost();
            return false;
        }
        // Starting a running timer restarts it, so the wait counts from the latest bytes.
        m_quiet.start(kLoginQuietMs);
        return false;
    }

    void finishLogin()
    {
        // Reached from the timer or from the version chunk; stopping the timer keeps one login
        // from being finished twice.
        m_quiet.stop();
        if (m_loginEnd < 4 || m_loginEnd > m_in.size()) return;
        // Passes the chunks without the command. One chunk with 10 bytes of data ends at 4 + 8 +
        // 10 = 22, so 18 bytes are decoded.
        const TUpdateLoginInfo info = DecodeUpdateLoginChunks(m_in.mid(4, m_loginEnd - 4));
        consume(m_loginEnd);
        // Zero means no whole chunk has been seen, ready for another login on this connection.
        m_loginEnd = 0;
        m_server->logLogin(info, m_socket->peerAddress());
        reply(mode().loginStatus);
    }

    void describe(std::uint32_t index)
    {
        // A status other than "OK" goes out alone, with no size or body, and takes precedence over
        // the other describe modes.
        if (mode().describeStatus != "OK") {
            reply(mode().describeStatus);
            return;
        }
        if (mode().oversizedDescription) {
            reply("OK" + u32(0x7FFFFFF0u) + QByteArray(16, 'x'));
            return;
        }
        if (index >= count()) {
            reply("ND");
            return;
        }
        const std::uint32_t real = index < packages().size() ? index : 0;  // repeat-id: the first again
        TUpdatePackage p = packages().at(real).description;
        // Even indexes get forward slashes and odd ones backslashes, so a list of two packages
        // shows a client both separators.
        if (mode().dirNames) p.fileName = (index % 2 ? "..\\..\\win\\" : "../../outside/dir/") + p.fileName;
        const QByteArray body = EncodeUpdateDescription(p);
        reply("OK" + u32(std::uint32_t(body.size())) + body);
    }

    void fetch(std::uint32_t id)
    {
        if (mode().fetchStatus != "OK") {
            reply(mode().fetchStatus);
            return;
        }
        const TServedPackage* found = nullptr;
        // The loop runs to the end, so among packages with the same identifier the last one is
        // served.
        for (const TServedPackage& p : packages())
            if (p.description.id == id) found = &p;
        if (!found) {
            reply("ND");
            return;
        }
        QFile file(found->path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxServedFile) {
            reply("ND");
            return;
        }
        const QByteArray bytes = file.readAll();
        // The announced size comes from the bytes just read, not from the description, which was
        // filled when the folder was loaded.
        const std::uint32_t size = std::uint32_t(bytes.size());
        // The first matching mode wins: oversized, then lying-size, then stall or close-early.
        if (mode().oversized) {
            reply("OK" + u32(0xFFFFFFF0u) + bytes.left(16));
            return;
        }
        if (mode().lyingSize) {
            // A package of 20480 bytes is announced as 21480. Closing the socket this way still
            // sends what is already queued.
            reply("OK" + u32(size + 1000) + bytes);
            m_socket->disconnectFromHost();
            return;
        }
        if (mode().stall || mode().closeEarly) {
            // Half is rounded down: 1234567 bytes give 617283. If both modes are set, the
            // connection is closed.
            reply("OK" + u32(size) + bytes.left(bytes.size() / 2));
            if (mode().closeEarly) m_socket->disconnectFromHost();
            else m_silent = true;
            return;
        }
        reply("OK" + u32(size) + bytes);
    }

    void consume(qsizetype n) { m_in.remove(0, std::min(n, m_in.size())); }
    void reply(const QByteArray& bytes) { m_socket->write(bytes); }

    TUpdateServer* m_server;
    QTcpSocket* m_socket;
    QByteArray m_in;
    QTimer m_quiet;
    // Offset in m_in just past the last whole login chunk, counted from the command's first byte.
    qsizetype m_loginEnd = 0;
    bool m_silent = false;  // stalled: reads and drops, answers nothing
};

TUpdateServer::TUpdateServer(std::vector<TServedPackage> packages, TServerMode mode, QString logPath,
                             QObject* parent)
    : QObject(parent), m_packages(std::move(packages)), m_mode(mode), m_logPath(std::move(logPath))
{
}

TUpdateServer::~TUpdateServer() = default;

// Call it once per object: every call makes a new QTcpServer, and onNewConnection takes clients
// only from the latest.
quint16 TUpdateServer::Listen(quint16 port)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &TUpdateServer::onNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, port)) return 0;
    return m_server->serverPort();
}

// One signal can stand for several waiting clients, so the queue is emptied each time.
void TUpdateServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) new Connection(this, socket);
}

void TUpdateServer::logLogin(const TUpdateLoginInfo& info, const QHostAddress& peer)
{
    const QJsonObject line{{"peer", peer.toString()},       {"time", qint64(info.time)},
                           {"os", info.osName},             {"hostAddress", info.hostAddress},
                           {"workgroup", info.workgroup},   {"computer", info.computer},
                           {"user", info.user},             {"programPath", info.programPath},
                           {"version", info.version}};
    // The compact form has no line breaks of its own, so each login takes exactly one line. The
    // console line has a "login " prefix, while the file gets the bare JSON.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fprintf(stderr, "login %s", text.constData());
    std::fflush(stderr);
    if (m_logPath.isEmpty()) return;
    QFile log(m_logPath);
    if (log.open(QIODevice::Append)) log.write(text);
}

}  // namespace updsrv
