#pragma once

#include <QValidator>

class QLineEdit;

// The two filters of the dashboards' amount fields, in one validator shared by
// all of them: characters other than the digits, "." and "," are dropped, and
// an edit that leaves more than one separator is refused (the field keeps its
// previous text).
class FiltroImporto : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Created at its first use; never deleted.
const QValidator* bvImportoFormatters();
// An amount field of the dashboards: decimal keypad, the shared filters, a hint.
QLineEdit* campoImporto(const QString& suggerimento);
