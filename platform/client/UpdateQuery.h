#pragma once

#include <QObject>
#include <QString>

// One update check through the data-center library, as the updater makes it (same data folder, so
// the same appdc.ini). The answer arrives on the GUI thread.
class UpdateQuery : public QObject
{
    Q_OBJECT
public:
    // dataFolder: where the updater keeps the library's settings for this user.
    explicit UpdateQuery(const QString &dataFolder, QObject *parent = nullptr);
    ~UpdateQuery() override;

    // Starts a check for installed (the library's local version unless its settings name one);
    // false when it could not start.
    bool ask(unsigned int installed);

signals:
    void answered(int code, const QString &json);

private:
    static void onAnswer(unsigned int seq, int code, const char *json, void *user);
    QString folder;
    bool started = false;
};
