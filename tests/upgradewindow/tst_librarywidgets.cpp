#include "test_suites.h"

#include <QtTest>

class TestLibraryWidgets : public QObject
{
    Q_OBJECT
};

int runLibraryWidgetTests(int argc, char **argv)
{
    TestLibraryWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_librarywidgets.moc"
