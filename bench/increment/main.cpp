// bench_increment [--files N] [--size-mib N] [--runs N]
// Installs one incremental package (2000 files, 200 MB by default, every file upgraded) with the
// installer, run from a staging bundle as the updater is, and alternately does what a shell would:
// unzip -q into a fresh folder, then cp -a of the result over the bundle. Reports the medians, their
// ratio and the peak memory of each. The first pass of each warms the page cache and is not counted.
#include "measured_run.h"
#include "package_tree.h"
#include "support/median.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {


// The installer removes the package it installed: each run gets a new link to the master copy.
bool placePackage(const PackageTree &tree, const QString &path)
{
    QFile::remove(path);
    return ::link(QFile::encodeName(tree.package).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Files in the package."),
                                         QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption sizeOption(QStringLiteral("size-mib"), QStringLiteral("Package content in MiB."),
                                        QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs of each."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({filesOption, sizeOption, runsOption});
    parser.process(app);
    const int files = std::max(1, parser.value(filesOption).toInt());
    const qint64 fileSize = (parser.value(sizeOption).toLongLong() << 20) / files;
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const QTemporaryDir folder;
    PackageTree tree;
    if (!folder.isValid() || !makePackageTree(folder.path(), files, fileSize, &tree)) {
        std::fprintf(stderr, "bench_increment: cannot build the package in %s\n", qPrintable(folder.path()));
        return 1;
    }
    // Nothing is killed or started for real.
    qputenv("VUMO_UPGRADE_KILLALL", "/bin/true");
    qputenv("VUMO_UPGRADE_OPEN", "/bin/true");
    const QString runner = tree.staging + QStringLiteral("/Contents/Upgrade/TamoVideoConferenceUpgrade");
    const QString runPackage = folder.filePath(QStringLiteral("run.zip"));
    const QString unpacked = folder.filePath(QStringLiteral("unzipped"));

    std::vector<double> oursTimes, shellTimes;
    long oursPeak = 0, shellPeak = 0;
    for (int run = 0; run <= runs; ++run) {
        if (!placePackage(tree, runPackage))
            return 1;
        const MeasuredRun ours = runMeasured(runner, {runPackage, tree.md5, tree.installed, tree.fileList});
        // Only a finished install removes its package.
        if (!ours.succeeded || QFile::exists(runPackage)) {
            std::fprintf(stderr, "bench_increment: the installer did not finish the upgrade\n");
            return 1;
        }

        QDir(unpacked).removeRecursively();
        const MeasuredRun unzip = runMeasured(QStringLiteral("unzip"), {QStringLiteral("-q"), tree.package,
                                                                        QStringLiteral("-d"), unpacked});
        const MeasuredRun copy = runMeasured(QStringLiteral("cp"), {QStringLiteral("-a"), unpacked + QStringLiteral("/."),
                                                                    tree.installed});
        if (!unzip.succeeded || !copy.succeeded) {
            std::fprintf(stderr, "bench_increment: unzip or cp failed\n");
            return 1;
        }
        if (run == 0)
            continue;
        const double shellSeconds = unzip.seconds + copy.seconds;
        oursTimes.push_back(ours.seconds);
        shellTimes.push_back(shellSeconds);
        oursPeak = std::max(oursPeak, ours.peakKib);
        shellPeak = std::max({shellPeak, unzip.peakKib, copy.peakKib});
        std::printf("run %d: installer %.3f s (%ld KiB), unzip -q + cp -a %.3f s (%.3f + %.3f)\n", run, ours.seconds,
                    ours.peakKib, shellSeconds, unzip.seconds, copy.seconds);
    }

    const double oursMedian = median(oursTimes);
    const double shellMedian = median(shellTimes);
    std::printf("incremental install of %d files, %lld MiB, median of %d runs: installer (MD5, space check, "
                "unpack, apply) %.3f s, unzip -q + cp -a %.3f s, ratio %.3f (goal: at most 1.20); peak memory "
                "installer %ld KiB, unzip/cp %ld KiB\n",
                files, (fileSize * files) >> 20, runs, oursMedian, shellMedian, oursMedian / shellMedian, oursPeak,
                shellPeak);
    return 0;
}
