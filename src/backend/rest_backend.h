#pragma once

#include "backend/rest_firestore.h"
#include "backend/rest_functions.h"

#include <QObject>
#include <QStringList>
#include <QCoroTask>

class RestAuth;

// The process-wide entry to the backend: the session, the document and
// function clients over it, and the local change stream that live lists follow.
class RestBackend : public QObject
{
    Q_OBJECT
public:
    static RestBackend& instance();

    RestAuth& auth() const { return *m_auth; }
    // Restores the stored session; awaited once at start.
    QCoro::Task<> init();
    // Throw-away clients bound to the session.
    RestFirestore db() const { return RestFirestore(m_auth); }
    RestFunctions fns() const { return RestFunctions(m_auth); }
    // One event on the change stream: the document paths written, or none
    // when what was written is not known (a server function's own writes),
    // with the documents as the write left them where they are known.
    void notifyChanged(const QStringList& paths = {}, const QList<RestWritten>& documents = {});
    // Every live list loads again, as after notifyChanged() with no paths, while
    // the holders of copies hear only of `written`: the documents a server
    // function is known to have written, none of theirs when it names none of them.
    void notifyReloadAll(const QStringList& written);

    // Whether a write of the document paths `written` touches what `reads`
    // names: a collection path ("users/u1/fatture") is touched by a write of
    // any document under it, its subcollections' included; a document path
    // ("users/u1") by a write of that document alone. A segment "*" stands for
    // any one segment. No paths written touches everything.
    static bool touches(const QStringList& reads, const QStringList& written);

Q_SIGNALS:
    // A local write completed, before anyone else hears of it: the paths as
    // for `changes`, and those of the documents `documents` holds as they are now.
    void documentsWritten(const QStringList& paths, const QList<RestWritten>& documents);
    // A local write completed: the live lists that read what it touched load
    // again; empty `paths` touches everything. No replay for late listeners.
    void changes(const QStringList& paths);

private:
    RestBackend();
    RestAuth* m_auth;
};
