// bench_md5 [--size-mib N] [--runs N]
// Hashes one temporary file (1 GiB by default, in the system's temporary folder, removed at the end)
// alternately with md5sum and with the installer's getFileChecksum, and reports the medians and their
// ratio. The first pass of each warms the page cache and is not counted.
#include "installer/VumoUpgradeInstaller.h"
#include "support/median.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool writeTestFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(16 << 20, Qt::Uninitialized);
    QRandomGenerator generator(2024);
    generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / int(sizeof(quint32)));
    for (qint64 written = 0; written < size;) {
        // Vary every block so no two blocks are equal.
        block[0] = char(written >> 24);
        const qint64 length = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), length) != length)
            return false;
        written += length;
    }
    return file.flush();
}


// Seconds for one md5sum run, or a negative value when it failed; its digest goes to hex.
double timeMd5sum(const QString &path, QByteArray *hex)
{
    QElapsedTimer timer;
    timer.start();
    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), {path});
    if (!md5sum.waitForFinished(-1) || md5sum.exitCode() != 0)
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    *hex = md5sum.readAllStandardOutput().left(32);
    return seconds;
}

double timeChecksum(const QString &path, QByteArray *hex)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray digest = VumoUpgradeInstaller::getFileChecksum(path, QCryptographicHash::Md5);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *hex = digest.toHex();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption sizeOption(QStringLiteral("size-mib"), QStringLiteral("File size in MiB."),
                                        QStringLiteral("n"), QStringLiteral("1024"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs of each."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({sizeOption, runsOption});
    parser.process(app);
    const qint64 size = parser.value(sizeOption).toLongLong() << 20;
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package.bin"));
    if (!folder.isValid() || size <= 0 || !writeTestFile(path, size)) {
        std::fprintf(stderr, "bench_md5: cannot write the test file in %s\n", qPrintable(folder.path()));
        return 1;
    }

    std::vector<double> md5sumTimes, checksumTimes;
    for (int run = 0; run <= runs; ++run) {
        QByteArray md5sumHex, checksumHex;
        const double md5sumSeconds = timeMd5sum(path, &md5sumHex);
        const double checksumSeconds = timeChecksum(path, &checksumHex);
        if (md5sumSeconds < 0 || checksumHex != md5sumHex) {
            std::fprintf(stderr, "bench_md5: digests differ: md5sum %s, getFileChecksum %s\n",
                         md5sumHex.constData(), checksumHex.constData());
            return 1;
        }
        if (run == 0)
            continue;
        md5sumTimes.push_back(md5sumSeconds);
        checksumTimes.push_back(checksumSeconds);
        std::printf("run %d: md5sum %.3f s, getFileChecksum %.3f s\n", run, md5sumSeconds, checksumSeconds);
    }

    const double md5sumMedian = median(md5sumTimes);
    const double checksumMedian = median(checksumTimes);
    std::printf("MD5 of %lld MiB, median of %d runs: md5sum %.3f s, getFileChecksum %.3f s, ratio %.3f "
                "(goal: at most 1.10)\n",
                size >> 20, runs, md5sumMedian, checksumMedian, checksumMedian / md5sumMedian);
    return 0;
}
