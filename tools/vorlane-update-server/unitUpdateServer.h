#pragma once
// The update server of the test bench: serves a folder of packages over the update protocol on a
// loopback port, with modes that make it misbehave in the ways a client must survive.
#include "unitUpdate_Protocol.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace updsrv {

// One package of the folder: what its description says and the file that holds its bytes.
struct TServedPackage {
    TUpdatePackage description;  // size filled from the file
    QString path;                // the file in the folder
};

// How the server misbehaves.
struct TServerMode {
    // Status letters to answer instead of "OK", by command (login, count, describe, fetch).
    QByteArray loginStatus = "OK";
    QByteArray countStatus = "OK";
    QByteArray describeStatus = "OK";
    QByteArray fetchStatus = "OK";
    bool stall = false;          // fetch: half the package, then silence (the connection stays)
    bool closeEarly = false;     // fetch: half the package, then the connection is closed
    bool lyingSize = false;      // fetch: announces 1000 bytes more than it sends, then closes
    bool oversized = false;      // fetch: announces 0xFFFFFFF0 bytes, sends a few
    bool oversizedDescription = false;  // describe: announces 0x7FFFFFF0 bytes
    bool repeatId = false;       // one more package is counted, described with the first one's identifier
    bool dirNames = false;       // names sent with directory parts ("../../x/", "..\\y\\")
    bool hugeCount = false;      // count: 0xFFFFFFFF packages
};

// Parses "--mode=" words: normal, login-ER, count-ND, describe-ED, fetch-TO (any two letters),
// stall, close-early, lying-size, oversized, oversized-description, repeat-id, dir-names,
// huge-count. False for an unknown word.
bool ApplyMode(const QString& word, TServerMode* mode);

// Reads DIR/packages.json: {"packages": [{"id": 1, "file": "a.bin", "name": "a.bin", "title": "...",
// "version": "..."}]}; "name" (the name sent) defaults to "file". False with a message on failure.
bool LoadPackages(const QString& folder, std::vector<TServedPackage>* out, QString* error);
// Writes a small sample folder (two packages and the description file).
bool WriteSampleFolder(const QString& folder, QString* error);

class TUpdateServer : public QObject {
    Q_OBJECT
public:
    TUpdateServer(std::vector<TServedPackage> packages, TServerMode mode, QString logPath,
                  QObject* parent = nullptr);
    ~TUpdateServer() override;
    // Listens on 127.0.0.1:port (0 for an ephemeral port); the port taken, or 0.
    quint16 Listen(quint16 port);

private:
    class Connection;
    void onNewConnection();
    void logLogin(const TUpdateLoginInfo& info, const QHostAddress& peer);

    std::vector<TServedPackage> m_packages;
    TServerMode m_mode;
    QString m_logPath;
    QTcpServer* m_server = nullptr;
};

}  // namespace updsrv
