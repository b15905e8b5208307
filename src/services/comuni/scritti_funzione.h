#pragma once

#include "core/value.h"

#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <exception>
#include <optional>

// What a server function wrote into the user's held collections, as its answer
// tells it, passed on to the held year so that only those documents are read
// again. The answer's `scritti` is a map: for each collection of the user's the
// function wrote into, the ids of the documents it created, changed or deleted;
// a collection it left alone is not named. An answer without it (an older
// function) cannot say.
namespace ScrittiFunzione {

// Beyond this many documents of one collection, reading it whole costs no more.
constexpr qsizetype kMassimoDocumenti = 1000;

// For each of `collezioni` (those the function may write): the documents the
// answer names are read again at the next ask; one the answer cannot say about
// (no `scritti`, a value that is not a list of ids, too long a list) is read
// again whole. Gives the paths (users/{uid}/{collezione}/{id}) of the documents
// named, of the collections read again one by one.
QStringList dopoRisposta(const Value& risposta, const QStringList& collezioni);

// The function `funzione` called (as callFn does), followed by dopoRisposta or,
// when it fails, dopoErrore over `collezioni`; its answer or its failure passes on.
QCoro::Task<Value> chiama(QString funzione, QStringList collezioni, std::optional<ValueMap> args = std::nullopt);

// A call that failed may have written part of its work, with no answer to say
// what: unless the function turned it down before doing anything (or it never
// went out), `collezioni` are read again whole.
void dopoErrore(const std::exception_ptr& errore, const QStringList& collezioni);
// No answer came in time: the function may go on writing. `collezioni` are read again whole.
void senzaRisposta(const QStringList& collezioni);

} // namespace ScrittiFunzione
