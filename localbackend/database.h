#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class DatabaseError : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("DatabaseError"); }
};

class Statement;

// The one SQLite file of a data folder. WAL with synchronous=FULL: a write is
// on disk before its reply leaves, so a killed server loses nothing it acknowledged.
// Writes go through the connection of the thread that opened it; a ReadScope
// gives another thread a read-only connection of its own, so reads run beside
// each other and beside a write, each on one snapshot.
class Database
{
public:
    explicit Database(const QString& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql);
    Statement prepare(const char* sql);
    qint64 changes() const;

    // The connection of the calling thread: its ReadScope's, or the writing one.
    sqlite3* handle() const;

    // Every write is marked before it starts and after it has committed or rolled
    // back, so a reader can tell whether anything was written since it last looked.
    struct WriteState
    {
        quint64 generation = 0; // moves at each mark
        int writing = 0;        // writes begun and not yet ended
        // While writing: the generation just before the first of the writes under
        // way began, and whether none begun since has ended (so none is
        // acknowledged yet). A write's own marks inside it do not count apart.
        quint64 quietGeneration = 0;
        bool noneEnded = true;
    };
    WriteState writeState() const;
    // The state this thread's reads see: the one its ReadScope began at, else the present one.
    WriteState readState() const;
    void writeBegins();
    void writeEnds();
    // writeBegins() ... writeEnds() around one write outside a Transaction.
    class WriteMark
    {
    public:
        explicit WriteMark(Database& db) : m_db(db) { m_db.writeBegins(); }
        ~WriteMark() { m_db.writeEnds(); }
        WriteMark(const WriteMark&) = delete;
        WriteMark& operator=(const WriteMark&) = delete;

    private:
        Database& m_db;
    };

    // Everything this thread reads from the database until the scope ends comes
    // from one snapshot, on a connection nobody else uses meanwhile; writes fail.
    class ReadScope
    {
    public:
        explicit ReadScope(Database& db);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Database& m_db;
        sqlite3* m_connection = nullptr; // null when an outer scope holds one
    };

private:
    sqlite3* takeReader();
    void giveBack(sqlite3* reader);

    sqlite3* m_db = nullptr;
    QByteArray m_file;
    mutable std::mutex m_writeMutex;
    WriteState m_writeState;
    int m_outerWrites = 0; // the threads with a write under way
    std::mutex m_readersMutex;
    std::vector<sqlite3*> m_idleReaders;
    std::vector<sqlite3*> m_readers;
};

// A prepared statement; bind from 1, columns from 0.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, qint64 number);
    Statement& bindBlob(int index, const QByteArray& bytes);
    Statement& bindNull(int index);
    // Binds the values to 1, 2, … in order: texts, whole numbers, and bytes as blobs.
    template <typename... Values> Statement& bindAll(const Values&... values)
    {
        int index = 0;
        (bindNext(++index, values), ...);
        return *this;
    }

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Ready to bind and run again.
    void reset();

    QString text(int column) const;
    QByteArray blob(int column) const;
    // Text or blob bytes as SQLite holds them, valid until the next step or reset.
    QByteArrayView bytes(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    void bindNext(int index, const QString& text) { bind(index, text); }
    void bindNext(int index, qint64 number) { bind(index, number); }
    void bindNext(int index, const QByteArray& bytes) { bindBlob(index, bytes); }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without commit().
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};
