#include "screens/listino/form_prodotto.h"

#include "core/importo_digitato.h"

#include "services/comuni/messaggio_errore.h"
#include "services/listino/listino_service.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_snack.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

FormProdotto::FormProdotto(std::optional<ProdottoListino> prodotto, QWidget* parent)
    : QWidget(parent), m_prodotto(std::move(prodotto))
{
    setObjectName(QStringLiteral("formProdotto"));
    auto* contenuto = new QWidget;
    auto* col = new QVBoxLayout(contenuto);
    col->setContentsMargins(22, 18, 22, 22);
    col->setSpacing(12);

    m_titolo = new BvLabel(m_prodotto ? QStringLiteral("Modifica prodotto") : QStringLiteral("Nuovo prodotto"),
                           {20, 800});
    m_titolo->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_titolo);
    if (m_prodotto) {
        m_codice = new BvLabel(QStringLiteral("Codice ") + m_prodotto->codice, {12.5, 500, BvColors::textMut()});
        m_codice->setAlignment(Qt::AlignHCenter);
        col->addWidget(m_codice);
    }
    col->addSpacing(4);

    const ProdottoListino p = m_prodotto.value_or(ProdottoListino());
    m_desc = new BvCampo(QStringLiteral("Descrizione prodotto / servizio"));
    m_desc->edit()->setObjectName(QStringLiteral("descrizioneProdotto"));
    m_desc->edit()->setText(p.descrizione);
    m_desc->edit()->setCursorPosition(0); // a long description shows its beginning
    col->addWidget(m_desc);

    // A price shows as the shortest text that reads back to the same number, and
    // a rate keeps its decimals: saving an untouched form changes nothing.
    m_prezzo = new BvCampo(QStringLiteral("Prezzo unit. €"));
    m_prezzo->edit()->setObjectName(QStringLiteral("prezzoProdotto"));
    m_prezzo->edit()->setText(m_prodotto ? ProdottoListino::testoPrezzo(p.prezzoUnitario) : QString());
    m_prezzo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_aliq = new BvCampo(QStringLiteral("IVA %"));
    m_aliq->edit()->setObjectName(QStringLiteral("aliquotaProdotto"));
    m_aliq->edit()->setText(m_prodotto ? ProdottoListino::testoAliquota(p.aliquota) : QStringLiteral("22"));
    m_aliq->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_aliq->setFixedWidth(90);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(10);
    riga->addWidget(m_prezzo, 1);
    riga->addWidget(m_aliq, 0);
    col->addLayout(riga);

    m_um = new BvCampo(QStringLiteral("Unità di misura (opz., es. pz, ore)"));
    m_um->edit()->setObjectName(QStringLiteral("unitaProdotto"));
    m_um->edit()->setText(p.unitaMisura.value_or(QString()));
    col->addWidget(m_um);

    col->addSpacing(6);
    m_salva = BvButtons::raised(QStringLiteral("Salva prodotto"));
    m_salva->setObjectName(QStringLiteral("salvaProdotto"));
    m_salva->setMinimumHeight(52);
    m_attesa = new BvAttesaBottone(m_salva, BvAttesaBottone::Posto::Etichetta);
    connect(m_salva, &QPushButton::clicked, this, [this] { salva(); });
    col->addWidget(m_salva);
    col->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bvScorrimento(contenuto));
    for (BvCampo* f : {m_desc, m_prezzo, m_aliq, m_um})
        connect(f->edit(), &QLineEdit::returnPressed, this, [this] { salva(); });
    setFocusProxy(m_desc->edit());
    m_salvati = testi();
}

QStringList FormProdotto::testi() const
{
    return {m_desc->text(), m_prezzo->text(), m_aliq->text(), m_um->text()};
}

bool FormProdotto::modificheNonSalvate() const
{
    return !m_salvando && testi() != m_salvati;
}

QString FormProdotto::titolo() const
{
    return m_titolo->text();
}

QString FormProdotto::sottotitolo() const
{
    return m_codice ? m_codice->text() : QString();
}

QLineEdit* FormProdotto::descrizione() const
{
    return m_desc->edit();
}

QLineEdit* FormProdotto::prezzo() const
{
    return m_prezzo->edit();
}

QLineEdit* FormProdotto::aliquota() const
{
    return m_aliq->edit();
}

QLineEdit* FormProdotto::unitaMisura() const
{
    return m_um->edit();
}

void FormProdotto::snack(const QString& testo)
{
    BvSnack::show(this, testo);
}

QCoro::Task<> FormProdotto::salva()
{
    if (m_salvando)
        co_return;
    if (m_desc->edit()->text().trimmed().isEmpty()) {
        m_desc->rifiuta(QStringLiteral("Inserisci la descrizione."));
        co_return;
    }
    // An empty price is a price of 0; a text that is not an amount is never saved as one.
    const std::optional<double> prezzo = ProdottoListino::leggiPrezzo(
        m_prezzo->edit()->text(), m_prodotto ? std::optional<double>(m_prodotto->prezzoUnitario) : std::nullopt);
    if (!prezzo) {
        m_prezzo->rifiuta(ImportoDigitato::messaggioNonLeggibile());
        m_prezzo->edit()->selectAll();
        co_return;
    }
    QPointer<FormProdotto> self(this);
    m_salvando = true;
    m_attesa->setOccupato(true);
    ProdottoListino p;
    p.id = m_prodotto ? m_prodotto->id : QString();
    p.codice = m_prodotto ? m_prodotto->codice : QString();
    p.descrizione = m_desc->edit()->text();
    p.prezzoUnitario = *prezzo;
    p.aliquota = ProdottoListino::leggiNumero(m_aliq->edit()->text()).value_or(22);
    p.unitaMisura = m_um->edit()->text();
    std::optional<ProdottoListino> esito;
    try {
        esito = co_await ListinoService::instance().salva(p);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_salvando = false;
        m_attesa->setOccupato(false);
        snack(MessaggioErrore::perUtente(e, QStringLiteral("Errore"), "listino"));
        co_return;
    }
    if (!self)
        co_return;
    m_salvando = false;
    m_attesa->setOccupato(false);
    m_prodotto = esito;
    m_salvati = testi();
    Q_EMIT salvato(*esito);
}
