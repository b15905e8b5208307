#pragma once

#include <QString>
#include <QStringList>

struct FatturaPa;

// The checks the SdI would refuse the invoice for, as Italian sentences, in
// document order; none when the invoice can be rendered and sent. Whatever
// passes here renders into a document valid against the FatturaPA 1.2.2 schema.
QStringList erroriFatturaPa(const FatturaPa& fattura);
