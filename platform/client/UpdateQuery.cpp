#include "UpdateQuery.h"

#include <vumo_appdc.h>

#include <QByteArray>

UpdateQuery::UpdateQuery(const QString &dataFolder, QObject *parent) : QObject(parent), folder(dataFolder) {}

UpdateQuery::~UpdateQuery()
{
    // No answer may arrive once this object is gone.
    c213cd7635c563b2(nullptr, nullptr);
    if (started)
        vumo_appdc_uninit();
}

bool UpdateQuery::ask(unsigned int installed)
{
    if (qEnvironmentVariableIsEmpty("VUMO_APPDC_LOCAL_VERSION"))
        qputenv("VUMO_APPDC_LOCAL_VERSION", QByteArray::number(installed));
    if (!started)
        started = vumo_appdc_init("TamoVideoConference", 0, folder.toUtf8().constData());
    if (!started)
        return false;
    c213cd7635c563b2(&UpdateQuery::onAnswer, this);
    return c213cd7635c563b1(1) > 0;
}

void UpdateQuery::onAnswer(unsigned int, int code, const char *json, void *user)
{
    auto *query = static_cast<UpdateQuery *>(user);
    const QString text = json ? QString::fromUtf8(json) : QString();
    QMetaObject::invokeMethod(query, [query, code, text] { emit query->answered(code, text); }, Qt::QueuedConnection);
}
