#include "tcp_connections.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTest>

namespace {

constexpr int kEstablished = 0x01;
constexpr int kSynSent = 0x02;

} // namespace

int openConnectionsTo(int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    table.readLine(); // column titles
    int open = 0;
    while (!table.atEnd()) {
        // "sl local_address rem_address st ...", addresses as hex "0100007F:1F90"
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 4)
            continue;
        const QList<QByteArray> remote = fields.at(2).split(':');
        const int state = fields.at(3).toInt(nullptr, 16);
        if (remote.size() == 2 && remote.at(1).toInt(nullptr, 16) == port && (state == kEstablished || state == kSynSent))
            ++open;
    }
    return open;
}

bool noConnectionStaysOpen(int port)
{
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer quiet;
    quiet.start();
    while (waited.elapsed() < 90000) {
        if (openConnectionsTo(port) != 0)
            quiet.restart();
        else if (quiet.elapsed() >= 1000)
            return true;
        QTest::qWait(20);
    }
    return false;
}
