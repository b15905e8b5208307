/*
 * Brings a document from the user's disk to a cloud function and reads single fields out of the
 * answer. scegliDocumento picks and loads the file, analizza sends it and insists on a map, and
 * the key readers then work on that map, treating an absent key and a null alike. Nothing is kept
 * between calls.
 */
#include "services/comuni/documento_letto.h"

#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "core/models/record_type_error.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"

#include <QFile>
#include <QRegularExpression>

namespace DocumentoLetto {

std::optional<QString> scegliFile(const QString& title, const QStringList& filters)
{
    const std::optional<QString> path = Platform::fileDialogs().openFile(nullptr, title, filters);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

QByteArray leggiFile(const QString& path)
{
    QFile file(path);
    // Thrown rather than given as an empty array, so a failed open is not mistaken for an empty
    // file or for a cancelled dialog.
    if (!file.open(QIODevice::ReadOnly))
        throw BrivanaError(QStringLiteral("Non riesco ad aprire il file: ") + file.errorString());
    return file.readAll();
}

std::optional<PickedDoc> scegliDocumento(const QString& title, const QString& filter,
                                         QString (*mimeTypePer)(const QString& extension))
{
    const auto path = scegliFile(title, QStringList(filter));
    if (!path)
        return std::nullopt;
    PickedDoc doc;
    doc.bytes = leggiFile(*path);
    // The folders are cut off first, or a dot in one of them would count: "/a.b/scan" would give
    // "b/scan" instead of "scan".
    doc.extension = PickedDoc::estensioneDi(PickedDoc::nomeDaPercorso(*path));
    doc.mimeType = mimeTypePer(doc.extension);
    return doc;
}

QCoro::Task<ValueMap> analizza(QString function, PickedDoc doc)
{
    ValueMap args;
    args.append(QStringLiteral("dataBase64"), doc.base64());
    args.append(QStringLiteral("mimeType"), doc.mimeType);
    const Value answer = co_await callFn(function, std::move(args));
    if (!answer.isMap())
        throw RecordTypeError(function + QStringLiteral(": la risposta non è una mappa (") +
                              Value::typeName(answer.type()) + u')');
    ValueMap copy = answer.toMap();
    co_return copy;
}

std::optional<double> leggiNumero(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    // A number sent as text, such as "12", is not converted; it fails here.
    if (!v->isNumber())
        throw RecordTypeError(key.toString() + QStringLiteral(": atteso un numero, trovato ") +
                              Value::typeName(v->type()));
    return v->toDouble();
}

std::optional<QString> leggiTesto(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    // No type check, unlike leggiNumero: a value that is not text is taken in its text form.
    return v->textForm();
}

std::optional<QDateTime> leggiData(const ValueMap& m, QStringView key)
{
    const auto t = leggiTesto(m, key);
    if (!t)
        return std::nullopt;
    const QString s = t->trimmed();
    // A plain calendar date is midnight of that day.
    static const QRegularExpression soloData(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // The pattern checks only the shape; "2024-02-30" matches it, then fails isValid() and gives
    // nothing.
    if (soloData.match(s).hasMatch()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? std::optional<QDateTime>(QDateTime(d, QTime(0, 0))) : std::nullopt;
    }
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString soloCifre(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Compared with ASCII digits, so "IT 012-34" gives "01234", leading zero kept.
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

} // namespace DocumentoLetto
