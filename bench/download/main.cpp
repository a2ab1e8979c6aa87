// bench_download [--runs N] [--sizes-mib 256,1024]
// Serves temporary packages (in the system's temporary folder, removed at the end) from the tests' HTTP
// server on 127.0.0.1 and downloads each one alternately with `curl -o` and with VumoHttpDownloader (this
// program again, started with --fetch, so that every download has a process of its own). Reports the
// median times, their ratio and the peak memory (VmHWM) of the downloading processes. `curl -o /dev/null`
// times the server alone: when it is hardly faster than the downloads, the server is the limit.
#include "fetch_mode.h"
#include "measured_run.h"
#include "support/median.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "vumo_test/http_server.h"

namespace {

bool writePackage(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint32> piece((8 << 20) / sizeof(quint32));
    QRandomGenerator(7).fillRange(piece.data(), piece.size());
    const qint64 pieceBytes = qint64(piece.size() * sizeof(quint32));
    for (qint64 offset = 0; offset < size; offset += pieceBytes) {
        piece.front() = quint32(offset / pieceBytes);  // no two pieces alike
        const qint64 length = std::min(pieceBytes, size - offset);
        if (file.write(reinterpret_cast<const char *>(piece.data()), length) != length)
            return false;
    }
    return file.flush();
}

// The tests' HTTP server over root; none when it did not start.
std::unique_ptr<vumo::test::HttpServer> startServer(const QString &root)
{
    try {
        return vumo::test::HttpServer::start(QFile::encodeName(root).toStdString());
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "bench_download: %s\n", error.what());
        return nullptr;
    }
}

struct Side {
    std::vector<double> seconds;
    long peakKib = 0;

    void add(const MeasuredRun &run)
    {
        seconds.push_back(run.seconds);
        peakKib = std::max(peakKib, run.peakKib);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs of each."), QStringLiteral("n"),
                                        QStringLiteral("5"));
    const QCommandLineOption sizesOption(QStringLiteral("sizes-mib"), QStringLiteral("Package sizes in MiB."),
                                         QStringLiteral("list"), QStringLiteral("256,1024"));
    const QCommandLineOption fetchOption(QStringLiteral("fetch"), QStringLiteral("Only download url (child mode)."),
                                         QStringLiteral("url"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Folder of --fetch."), QStringLiteral("dir"));
    parser.addOptions({runsOption, sizesOption, fetchOption, folderOption});
    parser.process(app);
    if (parser.isSet(fetchOption))
        return fetchWithDownloader(parser.value(fetchOption), parser.value(folderOption));
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("www"));
    const QString out = work.filePath(QStringLiteral("out"));
    const std::unique_ptr<vumo::test::HttpServer> server =
        work.isValid() && QDir().mkpath(root + QStringLiteral("/pkg")) && QDir().mkpath(out) ? startServer(root) : nullptr;
    if (!server) {
        std::fprintf(stderr, "bench_download: cannot start the HTTP server in %s\n", qPrintable(work.path()));
        return 1;
    }

    QStringList peaks;
    for (const QString &sizeText : parser.value(sizesOption).split(QLatin1Char(','))) {
        const qint64 size = sizeText.toLongLong() << 20;
        const QString name = QStringLiteral("package_%1m.bin").arg(sizeText);
        const QString served = root + QStringLiteral("/pkg/") + name;
        const QString landed = out + QLatin1Char('/') + name;
        const QString url = QString::fromStdString(server->url("/pkg/" + QFile::encodeName(name).toStdString()));
        if (size <= 0 || !writePackage(served, size)) {
            std::fprintf(stderr, "bench_download: cannot write a %s MiB package\n", qPrintable(sizeText));
            return 1;
        }
        const auto download = [&](const QString &program, const QStringList &arguments) {
            const MeasuredRun run = runMeasured(program, arguments);
            const bool whole = run.succeeded && QFileInfo(landed).size() == size;
            if (!whole)
                std::fprintf(stderr, "bench_download: %s did not download %s\n", qPrintable(program), qPrintable(url));
            return whole ? run : MeasuredRun();
        };
        const QStringList curlArguments{QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), landed, url};
        const QStringList oursArguments{QStringLiteral("--fetch"), url, QStringLiteral("--folder"), out};

        // The first round warms the page cache and checks that both get the same bytes; it is not counted.
        Side curl, ours, serverAlone;
        for (int round = 0; round <= runs; ++round) {
            const MeasuredRun curlRun = download(QStringLiteral("curl"), curlArguments);
            if (round == 0 && curlRun.succeeded)
                QFile::rename(landed, landed + QStringLiteral(".curl"));
            QFile::remove(landed);
            const MeasuredRun oursRun = download(QCoreApplication::applicationFilePath(), oursArguments);
            if (round == 0 && oursRun.succeeded
                && !runMeasured(QStringLiteral("cmp"), {QStringLiteral("-s"), landed, landed + QStringLiteral(".curl")}).succeeded) {
                std::fprintf(stderr, "bench_download: the downloaded files differ\n");
                return 1;
            }
            QFile::remove(landed);
            QFile::remove(landed + QStringLiteral(".curl"));
            const MeasuredRun serverRun = runMeasured(
                QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), url});
            if (!curlRun.succeeded || !oursRun.succeeded || !serverRun.succeeded)
                return 1;
            if (round == 0)
                continue;
            curl.add(curlRun);
            ours.add(oursRun);
            serverAlone.add(serverRun);
            std::printf("%s MiB run %d: curl -o %.3f s, VumoHttpDownloader %.3f s, server alone %.3f s\n",
                        qPrintable(sizeText), round, curlRun.seconds, oursRun.seconds, serverRun.seconds);
        }
        QFile::remove(served);

        const double curlMedian = median(curl.seconds);
        const double oursMedian = median(ours.seconds);
        std::printf("%s MiB, median of %d runs: curl -o %.3f s (%.0f MB/s, peak %.1f MiB), VumoHttpDownloader %.3f s "
                    "(%.0f MB/s, peak %.1f MiB), ratio %.3f (goal: at most 1.10); server alone %.3f s\n",
                    qPrintable(sizeText), runs, curlMedian, size / curlMedian / 1e6, curl.peakKib / 1024.0, oursMedian,
                    size / oursMedian / 1e6, ours.peakKib / 1024.0, oursMedian / curlMedian, median(serverAlone.seconds));
        peaks << QStringLiteral("%1 MiB at %2 MiB").arg(ours.peakKib / 1024.0, 0, 'f', 1).arg(sizeText);
    }
    std::printf("VumoHttpDownloader peak memory: %s (must not grow with the package)\n", qPrintable(peaks.join(QStringLiteral(", "))));
    return 0;
}
