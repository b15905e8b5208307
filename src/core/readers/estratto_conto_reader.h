#pragma once

#include "core/readers/movimento_bancario.h"
#include "core/readers/text_lines.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace estratto {
struct Colonne;
}

// Reads bank statements (delimited text or QIF) into movements. The format is
// told from the content; columns are found by Italian and English header words.
// No state, no input or output of its own.
class EstrattoContoReader
{
public:
    static EstrattoContoReader& instance();

    // What a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) says, else strict UTF-8, else Latin-1; never fails.
    QList<MovimentoBancario> parseBytes(const QByteArray& bytes) const;
    // The movements in file order; empty when nothing is recognised.
    QList<MovimentoBancario> parseText(const QString& text) const;

    static bool isQif(const QString& text);
    static QList<MovimentoBancario> parseQif(const QString& text);
    static bool qifDayFirst(const QStringList& lines);
    static std::optional<QDate> parseDataQif(const QString& value, bool dayFirst);
    static QChar rilevaSeparatore(const QStringList& lines);
    static QStringList splitCsv(const QString& line, QChar separator);
    static int trovaHeader(const QList<QStringList>& rows);
    static int indexWhereAny(const QStringList& names, const QStringList& synonyms);
    static std::optional<QDate> parseData(const QString& text);
    static std::optional<double> parseNum(const QString& text);
    static QString descrizioneFallback(const QStringList& row, const QList<int>& excluded);

    // Larger files are no bank statement: callers refuse them before reading.
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

private:
    EstrattoContoReader() = default;
    static QList<MovimentoBancario> parseLines(const TextLines::Reader& lines);
    static bool isQif(TextLines::Reader lines);
    static bool qifDayFirst(TextLines::Reader lines);
    static QList<MovimentoBancario> parseQif(const TextLines::Reader& lines);
    static QList<MovimentoBancario> parseDelimited(const TextLines::Reader& lines);
    static void movimento(const QStringList& row, const estratto::Colonne& columns, QList<MovimentoBancario>& out);
};
