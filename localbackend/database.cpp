/*
 * Opens a SQLite file in WAL mode and sends each call to the connection of the calling thread: the
 * one that writes, or the pooled reader that a live ReadScope has put in t_reader. Statement wraps
 * a prepared statement and turns SQLite's error codes into DatabaseError. Transaction and
 * WriteMark bracket writes with writeBegins() and writeEnds(), which keep the counters in
 * WriteState. One mutex guards those counters, another the lists of readers.
 */
#include "localbackend/database.h"

#include "localbackend/private_files.h"

#include <QHash>

#include <sqlite3.h>

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    throw DatabaseError(QStringLiteral("%1: %2").arg(QLatin1StringView(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

void execOn(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw DatabaseError(QStringLiteral("sqlite: %1").arg(reason));
    }
}

// The reading connection a ReadScope of this thread holds, and whose database it reads.
struct ThreadReader
{
    const Database* database = nullptr;
    sqlite3* connection = nullptr;
    Database::WriteState state;
};
thread_local ThreadReader t_reader;
// How deep this thread is in writes of each database: a write's own marks inside it are part of it.
thread_local QHash<const Database*, int> t_writeDepth;

} // namespace

Database::Database(const QString& file)
{
    // Owner-only before SQLite opens it: its WAL and SHM files take the database file's mode.
    if (!PrivateFiles::ensureFile(file))
        throw DatabaseError(QStringLiteral("cannot create %1 for the owner only").arg(file));
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        // SQLite can hand back a connection even when the open fails; it is closed here because a
        // constructor that throws does not get its destructor run.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(QStringLiteral("cannot open %1: %2").arg(file, reason));
    }
    m_file = file.toUtf8();
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
    // Deleted accounts and documents are overwritten, not left in free pages.
    exec("PRAGMA secure_delete=ON");
}

Database::~Database()
{
    for (sqlite3* reader : m_readers)
        sqlite3_close_v2(reader);
    sqlite3_close_v2(m_db);
}

sqlite3* Database::handle() const
{
    return t_reader.database == this ? t_reader.connection : m_db;
}

void Database::exec(const char* sql)
{
    execOn(handle(), sql);
}

Statement Database::prepare(const char* sql)
{
    // The statement stays on the connection chosen here, so one prepared inside a ReadScope must
    // not outlive it: the connection goes back to the pool.
    return Statement(handle(), sql);
}

qint64 Database::changes() const
{
    return sqlite3_changes64(handle());
}

Database::WriteState Database::readState() const
{
    return t_reader.database == this ? t_reader.state : writeState();
}

Database::WriteState Database::writeState() const
{
    const std::lock_guard lock(m_writeMutex);
    return m_writeState;
}

// Only a thread's outermost write counts in m_outerWrites; nested marks move just generation and
// writing. From idle at generation 7, a Transaction sets quietGeneration to 7 and moves to
// generation 8 with one writing; a WriteMark inside it gives 9 and two, and quietGeneration stays
// 7. Their ends bring 10 and 11.
void Database::writeBegins()
{
    const bool outer = t_writeDepth[this]++ == 0;
    const std::lock_guard lock(m_writeMutex);
    if (outer && m_outerWrites++ == 0) {
        m_writeState.quietGeneration = m_writeState.generation;
        m_writeState.noneEnded = true;
    }
    ++m_writeState.generation;
    ++m_writeState.writing;
}

void Database::writeEnds()
{
    const bool outer = --t_writeDepth[this] == 0;
    if (outer)
        t_writeDepth.remove(this);
    const std::lock_guard lock(m_writeMutex);
    // Another thread's write is still under way while this one has ended, so noneEnded turns false
    // and stays so until a write begins with none running.
    if (outer && --m_outerWrites > 0)
        m_writeState.noneEnded = false;
    ++m_writeState.generation;
    --m_writeState.writing;
}

sqlite3* Database::takeReader()
{
    {
        const std::lock_guard lock(m_readersMutex);
        if (!m_idleReaders.empty()) {
            sqlite3* reader = m_idleReaders.back();
            m_idleReaders.pop_back();
            return reader;
        }
    }
    // One per thread reading at once: as many as the pool that reads has threads.
    sqlite3* reader = nullptr;
    // Opened outside the lock, so a slow open does not hold up the other threads. NOMUTEX turns
    // off SQLite's own locking and relies on a reader belonging to one thread from takeReader() to
    // giveBack().
    if (sqlite3_open_v2(m_file.constData(), &reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const QString reason = reader ? QString::fromUtf8(sqlite3_errmsg(reader)) : QStringLiteral("out of memory");
        sqlite3_close(reader);
        throw DatabaseError(QStringLiteral("cannot open a reader: %1").arg(reason));
    }
    sqlite3_busy_timeout(reader, 5000);
    try {
        execOn(reader, "PRAGMA query_only=ON");
        // A year's answer reads megabytes of pages: mapped, they are not copied in by a read call each.
        execOn(reader, "PRAGMA mmap_size=1073741824");
    } catch (...) {
        sqlite3_close(reader);
        throw;
    }
    const std::lock_guard lock(m_readersMutex);
    m_readers.push_back(reader);
    return reader;
}

void Database::giveBack(sqlite3* reader)
{
    const std::lock_guard lock(m_readersMutex);
    m_idleReaders.push_back(reader);
}

Database::ReadScope::ReadScope(Database& db) : m_db(db)
{
    if (t_reader.database == &db)
        return;
    // Read before the snapshot starts (at the first read after BEGIN): whatever
    // that snapshot holds is at least as new as this state.
    const WriteState state = db.writeState();
    m_connection = db.takeReader();
    try {
        execOn(m_connection, "BEGIN");
    } catch (...) {
        // t_reader is still untouched here, so after a failed BEGIN the thread goes on using the
        // writing connection.
        db.giveBack(m_connection);
        throw;
    }
    t_reader = ThreadReader{&db, m_connection, state};
}

Database::ReadScope::~ReadScope()
{
    if (!m_connection)
        return;
    // Cleared first, so handle() no longer picks a connection that is on its way back. COMMIT only
    // ends the snapshot; when it fails, ROLLBACK is tried before another thread can get the
    // connection.
    t_reader = ThreadReader{};
    if (sqlite3_exec(m_connection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
    m_db.giveBack(m_connection);
}

Statement::Statement(sqlite3* db, const char* sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

Statement& Statement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bind(int index, qint64 number)
{
    if (sqlite3_bind_int64(m_stmt, index, number) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& bytes)
{
    // A zero-length blob still binds as a blob, not as NULL.
    if (sqlite3_bind_blob(m_stmt, index, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void Statement::run()
{
    while (step()) {}
}

void Statement::reset()
{
    // Bindings survive a reset, and the return value only repeats the last step's error, which
    // step() has already thrown.
    sqlite3_reset(m_stmt);
}

QString Statement::text(int column) const
{
    // The text call comes before the length call because it may convert the value, and the length
    // is that of the converted form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray Statement::blob(int column) const
{
    const void* p = sqlite3_column_blob(m_stmt, column);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QByteArrayView Statement::bytes(int column) const
{
    const void* p = sqlite3_column_blob(m_stmt, column);
    return p ? QByteArrayView(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.writeBegins();
    try {
        // IMMEDIATE takes the write lock now instead of at the first write. SQLite refuses a BEGIN
        // inside an open transaction, so Transactions on one connection can't nest.
        m_db.exec("BEGIN IMMEDIATE");
    } catch (...) {
        // The destructor won't run after this throw, so the begin mark is paired with its end
        // here.
        m_db.writeEnds();
        throw;
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {}
    }
    m_db.writeEnds();
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    // Set only after COMMIT has succeeded; if it throws, the destructor rolls back.
    m_done = true;
}
