#pragma once

#include <QString>
#include <QStringList>

// Command lines for running a program with administrator rights through system(). Every program name,
// argument and prompt is quoted so that no text can leave its quotes: the command runs exactly the
// program with exactly the arguments given, whatever characters they hold.
namespace VumoAdminCommand {

// One word for the POSIX shell: single-quoted, each ' written as '\''.
QString shellQuoted(const QString &word);

// The program followed by its arguments, each a quoted shell word.
QString shellCommand(const QString &program, const QStringList &args);

// A string literal of AppleScript: backslashes, double quotes and line breaks escaped.
QString appleScriptString(const QString &text);

// macOS: "<runner> -e '<do shell script ... with administrator privileges>' &".
QString appleScriptCommandLine(const QString &runner, const QString &program, const QStringList &args,
                               const QString &prompt);

// Linux: "<runner> /bin/sh -c '<command>' &", the runner being pkexec or a stand-in.
QString shellCommandLine(const QString &runner, const QString &program, const QStringList &args);

} // namespace VumoAdminCommand
