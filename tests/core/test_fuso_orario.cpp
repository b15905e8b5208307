#include "core/fuso_orario.h"

#include <QDateTime>
#include <QTest>

// Reading the system's zone once must not move any local time: the same
// instants, across both changes of summer time, keep their local form.
class TestFusoOrario : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void localTimesStayTheSame()
    {
        QList<qint64> istanti;
        for (const char* utc :
             {"2026-01-15T10:00:00Z", "2026-03-29T00:30:00Z", "2026-03-29T01:30:00Z", "2026-07-01T22:30:00Z",
              "2026-10-25T00:30:00Z", "2026-10-25T01:30:00Z", "2026-12-31T23:30:00Z"})
            istanti << QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toSecsSinceEpoch();
        QStringList prima;
        for (qint64 t : istanti)
            prima << QDateTime::fromSecsSinceEpoch(t).toString(Qt::ISODateWithMs);
        FusoOrario::leggiUnaVolta();
        QStringList dopo;
        for (qint64 t : istanti)
            dopo << QDateTime::fromSecsSinceEpoch(t).toString(Qt::ISODateWithMs);
        QCOMPARE(dopo, prima);
    }
};

QTEST_GUILESS_MAIN(TestFusoOrario)
#include "test_fuso_orario.moc"
