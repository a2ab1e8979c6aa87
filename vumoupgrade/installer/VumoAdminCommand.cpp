#include "installer/VumoAdminCommand.h"

namespace VumoAdminCommand {

QString shellQuoted(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString shellCommand(const QString &program, const QStringList &args)
{
    QStringList words{shellQuoted(program)};
    for (const QString &arg : args)
        words << shellQuoted(arg);
    return words.join(QLatin1Char(' '));
}

QString appleScriptString(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            escaped += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else
            escaped += c;
    }
    escaped += QLatin1Char('"');
    return escaped;
}

QString appleScriptCommandLine(const QString &runner, const QString &program, const QStringList &args,
                               const QString &prompt)
{
    const QString script = QStringLiteral("do shell script %1 with prompt %2 with administrator privileges")
                               .arg(appleScriptString(shellCommand(program, args)), appleScriptString(prompt));
    return QStringLiteral("%1 -e %2 &").arg(shellQuoted(runner), shellQuoted(script));
}

QString shellCommandLine(const QString &runner, const QString &program, const QStringList &args)
{
    return QStringLiteral("%1 /bin/sh -c %2 &").arg(shellQuoted(runner), shellQuoted(shellCommand(program, args)));
}

} // namespace VumoAdminCommand
