/*
 * Computes a document's size from its typed fields without serializing them. documentSize() adds
 * up the name, the fields and a fixed 32 bytes; fieldsSize() and valueSize() call each other to
 * walk nested maps. checkDocumentSize() throws when the sum is over the limit.
 */
#include "localbackend/document_limits.h"

#include "core/typed_value.h"
#include "localbackend/api_error.h"

#include <QLocale>

namespace DocumentLimits {
namespace {

using TypedValue::Tipo;

// Each segment's bytes and one more, and 16: how Firestore sizes a document's name.
qint64 nameSize(QStringView path)
{
    // For users/u1: 16 + 6 + 3 = 25.
    qint64 size = 16;
    for (const QStringView segment : path.tokenize(u'/'))
        size += utf8Bytes(segment) + 1;
    return size;
}

qint64 valueSize(const Value& typed);

qint64 fieldsSize(const ValueMap& fields)
{
    qint64 size = 0;
    for (const auto& [name, value] : fields)
        size += utf8Bytes(name) + 1 + valueSize(value);
    return size;
}

qint64 valueSize(const Value& typed)
{
    const Value& inner = TypedValue::interno(typed);
    switch (TypedValue::tipoDel(typed)) {
    case Tipo::Null:
    case Tipo::Booleano:
        return 1;
    case Tipo::Intero:
    case Tipo::Reale:
    case Tipo::Istante:
        return 8;
    case Tipo::PuntoGeografico:
        return 16;
    case Tipo::Testo:
        return utf8Bytes(inner.stringView()) + 1;
    case Tipo::Byte: {
        // Canonical standard base64: three bytes for every four characters, less the padding.
        const QStringView text = inner.stringView();
        // QUI= is four characters: 3 bytes less 1 for the padding, so 2; QQ== gives 1.
        return text.size() / 4 * 3 - (text.endsWith(u"==") ? 2 : text.endsWith(u'=') ? 1 : 0);
    }
    case Tipo::Riferimento: {
        const QStringView name = inner.stringView();
        // A reference counts only from below the documents root, so the marker's 11 characters are
        // skipped with what precedes them; a name without the marker is sized whole.
        const qsizetype below = name.indexOf(u"/documents/");
        return nameSize(below < 0 ? name : name.sliced(below + 11));
    }
    case Tipo::Elenco: {
        // An array adds nothing for itself, so an empty one counts 0.
        qint64 size = 0;
        for (const Value& v : inner.toMap().value(u"values").toList())
            size += valueSize(v);
        return size;
    }
    case Tipo::Mappa:
        return fieldsSize(inner.toMap().value(u"fields").toMap());
    case Tipo::Ignoto:
        break;
    }
    return 0;
}

} // namespace

qint64 utf8Bytes(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair is four bytes: two for each half.
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

qint64 documentSize(const QString& path, const ValueMap& fields)
{
    // For users/u1 with one integer field named ab: 25 + (2 + 1 + 8) + 32 = 68.
    return nameSize(path) + fieldsSize(fields) + 32;
}

void checkDocumentSize(const QString& documentsRoot, const QString& path, const ValueMap& fields)
{
    const qint64 size = documentSize(path, fields);
    // Exactly 1,048,576 bytes still passes; 1,048,577 throws.
    if (size <= maxDocumentBytes)
        return;
    // A fixed locale keeps the digit grouping of the message the same on every machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    throw ApiError::invalidArgument(
        QStringLiteral(
            "Document '%1' cannot be written because its size (%2 bytes) exceeds the maximum allowed size of %3 bytes.")
            .arg(documentsRoot + u'/' + path, english.toString(size), english.toString(maxDocumentBytes)));
}

} // namespace DocumentLimits
