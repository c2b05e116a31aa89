#pragma once

#include "measurement_record.h"
#include "outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// ~/.local/share/iec1000/records.sqlite (the generic data location).
QString defaultRecordStore();
// The store to use: dbOption (the --db option) when given, else IEC1000_DB
// when set and not empty, else defaultRecordStore().
QString recordStoreName(const QString& dbOption);

// One line of the history: what the list shows, without the harmonics.
struct RecordSummary
{
    qint64 id = 0;
    QDateTime measuredAt;
    ProductClass productClass = ProductClass::None;
    QString power;
    Verdict verdict = Verdict::NoResultReceived;
    QString product;
    QString serial;
    QString operatorName;
    QString port;
};

// The measurements kept in a SQLite file or a PostgreSQL database. A store name is
// a file path (optionally "sqlite:<path>") or
// "postgresql://user[:password]@host[:port]/dbname" (also "postgres://"; a
// "?host=/socket/dir" query names a Unix socket folder). Each store uses its
// own database connection, so several may be open at once; all calls must
// come from the thread that opened it. No call throws; a failure comes back
// with a reason an operator can read, naming the store.
class RecordStore
{
public:
    RecordStore() = default;
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens the store and creates or upgrades its schema. A SQLite file in the
    // default location gets its folder created; any other file's folder must
    // exist. Waits at most a few seconds for a store locked by another writer
    // or a server that does not answer.
    Outcome open(const QString& storeName);
    void close();
    bool isOpen() const { return !m_connection.isEmpty(); }
    // The store as the operator names it: the file path, or the URL without
    // its password.
    QString location() const { return m_location; }

    // Writes the record in one transaction and sets record.id. On failure
    // nothing is written and record.id is left as it was.
    Outcome add(MeasurementRecord& record);
    // The record exactly as it was added; nothing (and *error says why) when
    // there is no such record or it could not be read.
    std::optional<MeasurementRecord> record(qint64 id, QString* error = nullptr) const;
    // Replaces the product fields of record `id` (and what the history
    // filter matches) in one transaction. Fails, writing nothing, when there
    // is no such record.
    Outcome updateProduct(qint64 id, const ProductInfo& product);
    // At most limit records (all when limit <= 0), newest first by measured
    // time, then by id. A filter keeps the records whose product, serial,
    // operator, notes, verdict text or class letter contains it, ignoring
    // case.
    QList<RecordSummary> history(int limit, const QString& filter = {},
                                 QString* error = nullptr) const;

private:
    Outcome failure(const QString& what, const QString& reason) const;

    QString m_connection;
    QString m_location;
};
