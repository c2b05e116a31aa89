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

    // What a PostgreSQL URL's parts and query parameters name, as
    // "host port user password sslmode", or the reason it names no store.
    void parameters_data()
    {
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("warned"); // a password in the name
        QTest::newRow("user in the query") << "postgresql://db.lab/records?user=alice"
                                           << "db.lab 5432 alice  " << false;
        QTest::newRow("query wins")
            << "postgresql://bob:pw@db.lab:5433/records?user=alice&port=6543"
            << "db.lab 6543 alice pw " << true;
        QTest::newRow("socket folder, sslmode")
            << "postgres://alice@x/records?host=%2Frun%2Fpg&sslmode=require"
            << "/run/pg 5432 alice  require" << false;
        QTest::newRow("password in the query") << "postgresql://db.lab/records?password=p%20w"
                                               << "db.lab 5432  p w " << true;
        QTest::newRow("unknown parameter")
            << "postgresql://db.lab/records?usr=alice&password=x"
            << "its URL has the unknown parameter usr (known: host, port, user, password, "
               "sslmode)"
            << true;
    }

    void parameters()
    {
        QFETCH(QString, storeName);
        QFETCH(QString, named);
        QFETCH(bool, warned);
        const StoreTarget s = parseStoreName(storeName);
        const QStringList parts{s.host, QString::number(s.port), s.user, s.password, s.sslMode};
        QCOMPARE(s.error.isEmpty() ? parts.join(' ') : s.error, named);
        QCOMPARE(passwordInNameWarning(storeName).contains("other users of this machine"), warned);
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
