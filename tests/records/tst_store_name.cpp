#include "record_store.h"
#include "store_name.h"

#include <QtTest>

// Store names that name no store: no database is reached.
class StoreNameTest : public QObject
{
    Q_OBJECT

private slots:
    void passwordNeverShown_data()
    {
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("shown"); // how the message names the store
        QTest::newRow("port not a number") << "postgresql://lab:Sesame99@db.example:54x2/records"
                                           << "postgresql://lab@db.example:54x2/records";
        QTest::newRow("space in the password") << "postgresql://lab:Ses ame99@db.example/records"
                                               << "postgresql://lab@db.example/records";
        QTest::newRow("% in the password") << "postgres://lab:Sesame%zz@db.example/records"
                                           << "postgres://lab@db.example/records";
        QTest::newRow("@ and / in the password") << "postgresql://lab:Ses@m/e 99@db.example/records"
                                                 << "postgresql://lab@db.example/records";
        QTest::newRow("unknown scheme") << "mysql://lab:Sesame99@db.example/records"
                                        << "mysql://lab@db.example/records";
    }

    void passwordNeverShown()
    {
        QFETCH(QString, storeName);
        QFETCH(QString, shown);
        RecordStore store;
        const Outcome opened = store.open(storeName);
        QVERIFY(!opened.succeeded());
        QVERIFY2(opened.reason().startsWith("the record store " + shown + " could not be opened: "),
                 qPrintable(opened.reason()));
        for (const char* piece : {"Sesame", "ame99", "Ses", "m/e"})
            QVERIFY2(!opened.reason().contains(piece), qPrintable(opened.reason()));
        QCOMPARE(store.location(), shown);
    }

    // What a report names as a record's store: no user, no password.
    void storeOrigin_data()
    {
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("origin");
        QTest::newRow("SQLite") << "/srv/lab/records.sqlite"
                                << "/srv/lab/records.sqlite";
        QTest::newRow("sqlite: prefix") << "sqlite:records.sqlite"
                                        << "records.sqlite";
        QTest::newRow("PostgreSQL") << "postgresql://lab:Sesame99@db.example/records"
                                    << "database records on db.example";
        QTest::newRow("another port") << "postgres://lab@db.example:5433/records"
                                      << "database records on db.example:5433";
        QTest::newRow("socket") << "postgresql:///records?host=/run/postgresql"
                                << "database records on /run/postgresql";
    }

    void storeOrigin()
    {
        QFETCH(QString, storeName);
        QFETCH(QString, origin);
        QCOMPARE(::storeOrigin(parseStoreName(storeName)), origin);
    }
};

QTEST_GUILESS_MAIN(StoreNameTest)
#include "tst_store_name.moc"
