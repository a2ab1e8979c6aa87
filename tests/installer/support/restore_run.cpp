// Runs the whole-bundle restore from argv[1] into argv[2] in a process of its own, so a test can give
// it a file system that fills up. Exits with 0 when the restore reported success, 1 otherwise.
#include "InstallerTestSupport.h"

#include "VumoLog.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    InstallerTest::PlainInstaller installer;
    return installer.restoreWholeBundle(VumoLogModule::Installer, QString::fromLocal8Bit(argv[1]),
                                        QString::fromLocal8Bit(argv[2]))
        ? 0
        : 1;
}
