#include "services/incassi/estratto_cliente_service.h"

#include "pdf/estratto_cliente_pdf.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/consegna_pdf.h"

QCoro::Task<> condividiEstrattoClientePdf(QString nome, std::optional<QString> piva, QList<ScadenzaFattura> fatture,
                                          double daIncassare, double incassato)
{
    DatiEstrattoCliente d;
    d.nome = nome;
    d.piva = piva;
    d.fatture = fatture;
    d.daIncassare = daIncassare;
    d.incassato = incassato;
    d.oggi = Platform::clock().now().date();
    const QByteArray pdf = impaginaEstrattoCliente(d);
    co_await consegnaPdf(pdf, QStringLiteral("Salva l'estratto di ") + nome,
                         QStringLiteral("Estratto_") + slugEstratto(nome) + QStringLiteral(".pdf"));
}
