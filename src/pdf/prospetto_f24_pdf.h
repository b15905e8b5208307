#pragma once

#include "core/fiscale/f24_riga.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The "prospetto" of the year's F24 payments, a draft for the accountant.
QByteArray impaginaProspettoF24(int anno, const QString& contribuente, const std::optional<QString>& piva,
                                const QList<F24Riga>& righe, const QDate& oggi);
