// vumo-release: makes an update a static web server can serve.
//   vumo-release --old DIR --new DIR --from N --to N --base-url URL --out DIR [--key FILE] [--name NAME]
//   vumo-release keygen DIR
//   vumo-release --check ANSWER [--public-key FILE]
#include "release_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vumo-release"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes an update from an old and a new bundle: the incremental zip and its file list, the full\n"
        "packages, and the answers the update check returns, all in one folder a static web server serves.\n"
        "  keygen DIR   writes a signing key pair into DIR\n"
        "  --check FILE validates an answer as the updater reads it"));
    parser.addHelpOption();
    const QCommandLineOption oldBundle(QStringLiteral("old"), QStringLiteral("The bundle clients have now."),
                                       QStringLiteral("dir"));
    const QCommandLineOption newBundle(QStringLiteral("new"), QStringLiteral("The bundle to ship."),
                                       QStringLiteral("dir"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("The old bundle's version."),
                                  QStringLiteral("number"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The new bundle's version."),
                                QStringLiteral("number"));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"),
                                     QStringLiteral("Where the output folder will be served."), QStringLiteral("url"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The output folder."), QStringLiteral("dir"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The private key that signs the answers."),
                                 QStringLiteral("file"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The application's name."),
                                  QStringLiteral("name"), QStringLiteral("TamoVideoConference"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Validate an answer."),
                                   QStringLiteral("file"));
    const QCommandLineOption publicKey(QStringLiteral("public-key"),
                                       QStringLiteral("With --check: the key its signature must match."),
                                       QStringLiteral("file"));
    parser.addOptions({oldBundle, newBundle, from, to, baseUrl, out, key, name, check, publicKey});
    parser.addPositionalArgument(QStringLiteral("keygen"), QStringLiteral("keygen DIR"), QStringLiteral("[keygen DIR]"));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.value(0) == QLatin1String("keygen") && positional.size() == 2)
        return VumoRelease::runKeygen(positional.at(1));
    if (!positional.isEmpty()) {
        std::fprintf(stderr, "vumo-release: unknown arguments; see --help\n");
        return VumoRelease::kUsageError;
    }
    if (parser.isSet(check))
        return VumoRelease::runCheck(parser.value(check), parser.value(publicKey));

    VumoRelease::ReleaseRequest request;
    request.oldBundle = parser.value(oldBundle);
    request.newBundle = parser.value(newBundle);
    request.fromText = parser.value(from);
    request.toText = parser.value(to);
    request.baseUrl = parser.value(baseUrl);
    request.outFolder = parser.value(out);
    request.keyPath = parser.value(key);
    request.appName = parser.value(name);
    return VumoRelease::runRelease(request);
}
