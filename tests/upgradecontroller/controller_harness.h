#pragma once

#include <vumo_test/http_server.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class VumoUpgradeController;
class VumoUpgradeWindow;

// What every controller test shares in one process: the update service (the HTTP fixture), the
// data-center library pointed at it, and the recording stand-ins for killall and open.
class ControllerHarness
{
public:
    static ControllerHarness &instance();

    QString url(const QString &pathAndQuery) const;
    void setUpdateAnswer(const QByteArray &json);
    void removeUpdateAnswer();
    // An answer of the service for a package at path (relative to the server, e.g. "/pkg/app_1.2.zip").
    QByteArray answer(unsigned int local, unsigned int target, const QString &packagePath, int updateType = 1,
                      bool force = false) const;
    QByteArray packageBytes() const { return package; }
    // Fault modes for the successive requests of one path (see the HTTP fixture's "seq").
    void setSequence(const QString &name, const QStringList &queries);

    int requestCount(const QString &path) const;
    // When each request for path reached the server (seconds of its monotonic clock), in arrival order.
    QList<double> requestTimes(const QString &path) const;
    // The Range header of each request for path (empty for none), in arrival order.
    QStringList requestRanges(const QString &path) const;
    QStringList killRecords() const;  // the names killall was asked to kill, in order
    void clearRecords();
    QString tempPath() const { return temp.path(); }
    QString packageFolder() const;

private:
    ControllerHarness();
    QTemporaryDir root;
    QTemporaryDir temp;
    QTemporaryDir records;
    QByteArray package;
    std::unique_ptr<vumo::test::HttpServer> server;
};

// A controller as the application object makes it, with the given process list and client answer.
std::unique_ptr<VumoUpgradeController> makeController(const QStringList &processes = {},
                                                      const QString &clientAnswer = {});
VumoUpgradeWindow *windowOf(const VumoUpgradeController &controller);
QString fatalText(const VumoUpgradeController &controller);  // text of the shown message, or empty
