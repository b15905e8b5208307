#include "screens/profilo/account_header.h"

#include "core/errors.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "services/accesso/auth_service.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/flusso_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
QString comeTesto(const Value& v)
{
    return v.isString() ? v.toString() : v.textForm();
}
} // namespace

AccountHeader::Intestazione AccountHeader::daDocumento(const ValueMap& doc, const std::optional<QString>& emailSessione)
{
    Intestazione out;
    const Value profilo = doc.value(u"profilo");
    if (profilo.isMap()) {
        const Value ragione = profilo.toMap().value(u"ragioneSociale");
        if (!ragione.isNull())
            out.nome = comeTesto(ragione).trimmed();
    }
    if (out.nome.isEmpty()) {
        // The first value present wins, even an empty one.
        if (const Value* v = doc.find(u"displayName"); v && !v->isNull())
            out.nome = comeTesto(*v).trimmed();
        else if (const Value* e = doc.find(u"email"); e && !e->isNull())
            out.nome = comeTesto(*e).trimmed();
        else if (emailSessione)
            out.nome = emailSessione->trimmed();
    }
    if (const Value* c = doc.find(u"codiceCliente"); c && !c->isNull())
        out.codiceCliente = comeTesto(*c);
    return out;
}

AccountHeader::AccountHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountHeader"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(4);
    // The document read this session shows at once, laid out with the page; the read
    // behind it changes the header only if the document changed. One without a code
    // waits for the load, which asks for one.
    if (const std::optional<ValueMap> tenuto = AuthService::instance().documentoTenuto()) {
        const Intestazione dati = daDocumento(*tenuto, AuthService::instance().email());
        if (!dati.codiceCliente.isEmpty()) {
            m_dati = dati;
            m_caricato = true;
            // Not shown here: a widget with no parent yet would open as a window of its own.
            riempi(dati);
        }
    }
    if (!m_caricato)
        hide();
    carica(this);
}

QCoro::Task<> AccountHeader::carica(QPointer<AccountHeader> header)
{
    const std::optional<QString> uid = AuthService::instance().uid();
    if (!uid)
        co_return;
    Intestazione dati;
    try {
        const std::optional<ValueMap> doc = co_await AuthService::instance().documentoUtente();
        dati = daDocumento(doc.value_or(ValueMap()), AuthService::instance().email());
    } catch (const std::exception& e) {
        qDebug().noquote() << "[account] documento utente non leggibile: " + errorText(e);
        co_return;
    }
    if (dati.codiceCliente.isEmpty()) {
        try {
            const Value risposta = co_await AuthService::instance().assegnaCodiceCliente();
            if (risposta.isMap()) {
                const Value codice = risposta.toMap().value(u"codiceCliente");
                if (!codice.isNull())
                    dati.codiceCliente = comeTesto(codice);
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << "[account] codice cliente non assegnato: " + errorText(e);
        }
    }
    if (header)
        header->mostra(dati);
}

void AccountHeader::mostra(const Intestazione& dati)
{
    const bool uguale = m_caricato && dati.nome == m_dati.nome && dati.codiceCliente == m_dati.codiceCliente;
    m_dati = dati;
    m_caricato = true;
    // Told again by the load: what the constructor showed reached no one yet.
    Q_EMIT caricatoNome(dati.nome);
    if (uguale)
        return;
    // What the held document showed gives way to what the read found.
    while (QLayoutItem* voce = m_col->takeAt(0)) {
        delete voce->widget();
        delete voce;
    }
    setVisible(riempi(dati));
}

bool AccountHeader::riempi(const Intestazione& dati)
{
    if (dati.nome.isEmpty() && dati.codiceCliente.isEmpty())
        return false;
    if (!dati.nome.isEmpty()) {
        auto* nome = new BvLabel(dati.nome, {15, 800});
        nome->setElided(true);
        nome->setObjectName(QStringLiteral("accountNome"));
        m_col->addWidget(nome);
        m_col->addSpacing(2);
    }
    m_col->addWidget(riga(QStringLiteral("SDI"), kCodiceSdi));
    if (!dati.codiceCliente.isEmpty())
        m_col->addWidget(riga(QStringLiteral("Codice Cliente"), dati.codiceCliente));
    return true;
}

QWidget* AccountHeader::riga(const QString& etichetta, const QString& valore)
{
    // Label, then value and copy icon together: when the sidebar is too narrow for
    // the long customer code, the value goes under its label whole instead of being cut.
    auto* w = new QWidget;
    auto* row = new FlussoLayout(w, 0);
    auto* nome = new BvLabel(etichetta + QStringLiteral(": "), {12, 400, BvColors::textMut()});
    nome->setMinimumHeight(24);
    nome->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(nome);
    auto* gruppo = new QWidget;
    auto* h = new QHBoxLayout(gruppo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* v = new BvLabel(valore, {12.5, 700});
    v->setElided(true);
    v->setToolTip(valore);
    h->addWidget(v, 1);
    auto* copy = new BvIconButton("content_copy", 14, BvColors::textMut(), QStringLiteral("Copia"),
                                  [this, valore, etichetta] { copia(valore, etichetta); });
    copy->setObjectName(QStringLiteral("copia ") + etichetta);
    copy->setFixedSize(24, 24); // a small target keeps the long customer code in view
    h->addWidget(copy);
    row->addWidget(gruppo);
    return w;
}

QWidget* AccountHeader::copiaDi(const QString& etichetta) const
{
    return findChild<QWidget*>(QStringLiteral("copia ") + etichetta);
}

void AccountHeader::copia(const QString& valore, const QString& etichetta)
{
    Platform::clipboard().setText(valore);
    if (isVisible())
        BvSnack::show(this, etichetta + QStringLiteral(" copiato"), 1s);
}
