/*
 * Turns the preconditions and update masks that requests carry into typed values, and applies one
 * write at a time to the document store. Both precondition readers only collect the raw exists and
 * updateTime values and leave the judging to fromParts, so query parameters and JSON obey the same
 * rules. apply reads the stored document, checks the precondition against that copy, builds the
 * next state and stores it. These steps hold together only inside a transaction, which the caller
 * must have open.
 */
#include "localbackend/document_writer.h"

#include "localbackend/api_error.h"
#include "localbackend/api_request.h"
#include "localbackend/document_limits.h"
#include "localbackend/firestore_names.h"
#include "localbackend/rfc3339.h"

namespace {

// With neither value given the result keeps Kind::None, which check lets through whatever is
// stored. Types are judged here, so the callers may pass on values they could not make sense of.
Precondition fromParts(const std::optional<Value>& exists, const std::optional<Value>& updateTime)
{
    if (exists && updateTime)
        throw ApiError::invalidArgument(QStringLiteral("A precondition can hold exists or updateTime, not both."));
    Precondition p;
    if (exists) {
        if (!exists->isBool())
            throw ApiError::invalidArgument(QStringLiteral("currentDocument.exists must be true or false."));
        p.kind = exists->toBool() ? Precondition::Kind::Exists : Precondition::Kind::Missing;
    } else if (updateTime) {
        // A value that is not a string leaves micros empty, so it ends in the same error as text
        // that does not parse.
        const auto micros = updateTime->isString() ? Rfc3339::parse(updateTime->toString()) : std::nullopt;
        if (!micros)
            throw ApiError::invalidArgument(QStringLiteral("currentDocument.updateTime must be an RFC 3339 time."));
        p.kind = Precondition::Kind::UpdateTime;
        p.updateMicros = *micros;
    }
    return p;
}

} // namespace

Precondition Precondition::fromQuery(const ApiRequest& request)
{
    std::optional<Value> exists;
    std::optional<Value> updateTime;
    if (const auto e = request.queryValue(QStringLiteral("currentDocument.exists"))) {
        // Only the exact texts true and false become booleans; "True" or "1" stays a string, which
        // fromParts then refuses.
        if (*e == QLatin1StringView("true"))
            exists = Value(true);
        else if (*e == QLatin1StringView("false"))
            exists = Value(false);
        else
            exists = Value(*e);
    }
    if (const auto t = request.queryValue(QStringLiteral("currentDocument.updateTime")))
        updateTime = Value(*t);
    return fromParts(exists, updateTime);
}

Precondition Precondition::fromJson(const Value& object)
{
    if (object.isNull())
        return {};
    if (!object.isMap())
        throw ApiError::invalidArgument(QStringLiteral("currentDocument must be an object."));
    std::optional<Value> exists;
    std::optional<Value> updateTime;
    for (const auto& [k, v] : object.toMap()) {
        if (k == QLatin1StringView("exists"))
            exists = v;
        else if (k == QLatin1StringView("updateTime"))
            updateTime = v;
        else
            throw ApiError::invalidArgument(QStringLiteral("Unknown name \"%1\" in currentDocument.").arg(k));
    }
    return fromParts(exists, updateTime);
}

DocumentWriter::DocumentWriter(DocumentStore& store, QString documentsRoot)
    : m_store(store), m_root(std::move(documentsRoot))
{}

// The first bad path refuses the whole mask. An empty list gives an empty mask, which apply treats
// differently from having no mask: the stored fields stay as they are.
QList<FieldPath> DocumentWriter::parseMask(const QStringList& paths)
{
    QList<FieldPath> out;
    for (const QString& text : paths) {
        const auto path = FieldPath::parse(text);
        if (!path)
            throw ApiError::invalidArgument(QStringLiteral("Invalid field path \"%1\" in the update mask.").arg(text));
        if (path->hasReservedSegment())
            throw ApiError::invalidArgument(
                QStringLiteral("The update mask names the reserved field \"%1\".").arg(text));
        out.append(*path);
    }
    return out;
}

void DocumentWriter::check(const DocumentWrite& write, const std::optional<StoredDocument>& current) const
{
    const QString name = FirestoreNames::documentName(m_root, write.path);
    switch (write.precondition.kind) {
    case Precondition::Kind::None:
        return;
    case Precondition::Kind::Exists:
        if (!current)
            throw ApiError::notFound(QStringLiteral("No document to update: ") + name);
        return;
    case Precondition::Kind::Missing:
        if (current)
            throw ApiError::alreadyExists(QStringLiteral("Document already exists: ") + name);
        return;
    case Precondition::Kind::UpdateTime:
        // A missing document fails here too, having no version to compare; otherwise the times
        // must agree to the microsecond.
        if (!current || current->updateMicros != write.precondition.updateMicros)
            throw ApiError::failedPrecondition(
                QStringLiteral("The stored version of %1 does not match the required base version.").arg(name));
        return;
    }
}

std::optional<StoredDocument> DocumentWriter::apply(const DocumentWrite& write, qint64 commitMicros)
{
    const std::optional<StoredDocument> current = m_store.get(write.path);
    check(write, current);
    if (write.kind == DocumentWrite::Kind::Delete) {
        // Deleting a document that is not there succeeds without touching the store, unless the
        // precondition refused it above.
        if (current)
            m_store.remove(write.path);
        return std::nullopt;
    }
    StoredDocument next;
    next.path = write.path;
    next.createMicros = current ? current->createMicros : commitMicros;
    next.updateMicros = commitMicros;
    // With a=1, b=2, c=3 stored, a mask of a and b and a write holding only a=5, the result is
    // a=5, c=3: b is named but has no value, so it goes. Fields of the write outside the mask are
    // ignored.
    if (write.mask) {
        next.fields = current ? current->fields : ValueMap();
        for (const FieldPath& p : *write.mask) {
            if (const auto v = DocumentFields::find(write.fields, p))
                DocumentFields::set(next.fields, p, *v);
            else
                DocumentFields::remove(next.fields, p);
        }
    } else {
        next.fields = write.fields;
    }
    // Measured on the merged fields, as a small masked write can push a large document over the
    // limit, and before put, so that a refusal stores nothing.
    DocumentLimits::checkDocumentSize(m_root, next.path, next.fields);
    m_store.put(next);
    return next;
}
