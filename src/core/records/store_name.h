#pragma once

#include <QString>

// ~/.local/share/iec1000/records.sqlite (the generic data location).
QString defaultRecordStore();
// The store to use: dbOption (the --db option) when given, else IEC1000_DB
// when set and not empty, else defaultRecordStore().
QString recordStoreName(const QString& dbOption);

// What a store name names: a SQLite file or a PostgreSQL database. A store
// name is a file path (optionally "sqlite:<path>") or
// "postgresql://user[:password]@host[:port]/dbname" (also "postgres://"; a
// "?host=/socket/dir" query names a Unix socket folder, "?port=" a port).
struct StoreTarget
{
    bool postgres = false;
    QString path; // SQLite
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString dbName;
    // The store as a message shows it: the file path, or the URL without its
    // password.
    QString location;
    QString error; // why the name names no store; empty when it does
};

StoreTarget parseStoreName(const QString& storeName);

// The store as a report names the origin of a record, without credentials:
// the SQLite file as named, or "database iec1000 on db.lab" (a port other
// than 5432 added as "db.lab:5433"; a socket folder as the host).
QString storeOrigin(const StoreTarget& target);
