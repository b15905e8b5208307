/*
 * Runs a Qt Test class without slots, and without an application object.
 */
#include <QTest>
class T : public QObject { Q_OBJECT };
QTEST_APPLESS_MAIN(T)
#include "test_catalogs.moc"
