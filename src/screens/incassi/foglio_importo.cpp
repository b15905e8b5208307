/*
 * Holds the day and the running-save flag of an amount sheet. A save takes its amount from
 * importoDaSalvare, calls inizia before the write and then finisce, or fallito when the write
 * throws. The day changes through setData, which also refreshes the row, whether the caller is a
 * sheet or the picker.
 */
#include "screens/incassi/foglio_importo.h"

#include "core/errors.h"
#include "core/importo_digitato.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_tappable.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

FoglioImporto::FoglioImporto(QDate data, QString etichetta, QWidget* parent)
    : QWidget(parent), m_data(data), m_etichetta(std::move(etichetta))
{}

QWidget* FoglioImporto::creaRigaData()
{
    auto* riga = new BvTappable;
    auto* rd = new QHBoxLayout(riga);
    rd->setContentsMargins(8, 8, 8, 8);
    auto* icona = new QLabel;
    icona->setPixmap(BvIcon("calendar_today").pixmap(20, BvColors::textDim()));
    rd->addWidget(icona);
    rd->addWidget(new BvLabel(m_etichetta, {14, 500, BvColors::textDim()}));
    rd->addStretch(1);
    m_testoData = new BvLabel(QString(), {14, 700});
    rd->addWidget(m_testoData);
    riga->setOnTap([this] { scegliData(); });
    // Must follow the creation of m_testoData, since mostraData writes into it.
    mostraData();
    return riga;
}

void FoglioImporto::setData(const QDate& data)
{
    m_data = data;
    mostraData();
}

void FoglioImporto::mostraData()
{
    // setData may run before creaRigaData; the day is kept and shown when the row is built.
    if (m_testoData)
        m_testoData->setText(QLocale(QLocale::Italian).toString(m_data, QStringLiteral("d MMMM yyyy")));
}

QCoro::Task<> FoglioImporto::scegliData()
{
    // The sheet can be destroyed while the picker is open, so it is checked again after the wait.
    QPointer<FoglioImporto> self(this);
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    // In 2025 the picker accepts days from 1 January 2020 to 31 December 2026; an empty result
    // leaves the day as it was.
    const std::optional<QDate> scelta = co_await BvSceltaData::chiedi(this, m_etichetta, m_etichetta, QDate(2020, 1, 1),
                                                                      QDate(oggi.year() + 1, 12, 31), m_data);
    if (self && scelta)
        setData(*scelta);
}

std::optional<double> FoglioImporto::importoDaSalvare(const QLineEdit* campo)
{
    // Silent on purpose for the caller: a second tap during a write gives no amount and no
    // message.
    if (m_inCorso)
        return std::nullopt;
    const std::optional<double> importo = ImportoDigitato::leggi(campo->text());
    if (!importo)
        BvSnack::show(this, QStringLiteral("Inserisci un importo valido."));
    return importo;
}

void FoglioImporto::inizia(QPushButton* bottone)
{
    m_inCorso = true;
    if (bottone)
        bottone->setEnabled(false);
}

void FoglioImporto::finisce(QPushButton* bottone)
{
    m_inCorso = false;
    if (bottone)
        bottone->setEnabled(true);
}

// Static, because the sheet may be gone when the write fails. The error is logged in any case;
// `bottone` is touched only after the check on `foglio`.
void FoglioImporto::fallito(const QPointer<FoglioImporto>& foglio, QPushButton* bottone, const char* cosa,
                            const std::exception& e)
{
    qWarning().noquote() << "[incassi]" << cosa << errorText(e);
    if (!foglio)
        return;
    foglio->finisce(bottone);
    BvSnack::show(foglio, QStringLiteral("Errore: ") + errorText(e));
}
