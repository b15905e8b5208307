#pragma once

#include "core/contabilita/proposte_centri.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <QThreadPool>

#include <optional>

// Cost centres of users/{uid}: the catalogue with the custom centres and the
// supplier memory of meta/centri_costo, the items of fatture, incassi and
// prima_nota that can carry a `centroCostoId`, and the look for new items.
// Keeps the custom centres and the supplier memory as last read or written.
class CentriCostoService
{
public:
    static CentriCostoService& instance();

    // The built-in centres, then the custom ones (those alone need a session).
    QCoro::Task<QList<CentroCosto>> catalogo();
    QCoro::Task<QList<CentroCosto>> personalizzati();
    // Supplier key → centre id; refreshes the memory.
    QCoro::Task<QHash<QString, QString>> fornitori();
    // Supplier key → name.
    QCoro::Task<QHash<QString, QString>> nomiFornitori();
    // Newest first; a year keeps only its own items.
    QCoro::Task<QList<VoceDaClassificare>> voci(std::optional<int> anno = std::nullopt);
    // The current year's items made ahead off the UI thread, once the reads on their way are
    // in, and kept as a visit keeps them: a visit with nothing changed meanwhile finds them
    // made. Nothing without a session; a failure is logged and left to the visit.
    QCoro::Task<> anticipa();

    std::optional<PropostaCentro> proponiPerVoce(const VoceDaClassificare& voce,
                                                 const QList<CentroCosto>& catalogo) const
    {
        return ProposteCentri::proponiPerVoce(voce, catalogo, m_fornitori);
    }
    static std::optional<PropostaCentro> proponi(const QString& testo, const QList<CentroCosto>& catalogo)
    {
        return ProposteCentri::proponi(testo, catalogo);
    }
    static QMap<QString, double> totalePerCentro(const QList<VoceDaClassificare>& voci)
    {
        return ProposteCentri::totalePerCentro(voci);
    }

    QCoro::Task<> assegna(VoceDaClassificare voce, QString centroId);
    // Assigns, remembers the supplier and gives the centre to the supplier's
    // other items of the list still without one; how many of those.
    QCoro::Task<int> assegnaEImpara(VoceDaClassificare voce, QString centroId, QList<VoceDaClassificare> voci);
    // No centre removes the supplier from the memory; the name stays.
    QCoro::Task<> ricordaFornitore(QString chiave, QString nome, std::optional<QString> centroId);
    QCoro::Task<> dimenticaFornitore(QString chiave)
    {
        return ricordaFornitore(std::move(chiave), QString(), std::nullopt);
    }
    // How many items of the year got their proposed centre.
    QCoro::Task<int> riempiAutomaticamente(int anno);
    QCoro::Task<CentroCosto> creaPersonalizzato(QString nome, QStringList parole);

    QCoro::Task<std::optional<QDateTime>> ultimaVerifica();
    QCoro::Task<> segnaVerificato();
    // Items without a centre created after the last look; the first look ever stores the time and gives none.
    QCoro::Task<QList<VoceDaClassificare>> nuoveDaSegnalare();
    // The stored received invoice behind an item, or none.
    QCoro::Task<std::optional<ValueMap>> documentoDiVoce(VoceDaClassificare voce);

private:
    CentriCostoService() = default;
    QCoro::Task<ValueMap> leggiMeta();
    QCoro::Task<QList<ValueMap>> leggi(QString collezione, bool soloRicevute);
    // The items kept for the held rows' versions, made from them on `pool` if need be.
    QCoro::Task<QList<VoceDaClassificare>> vociTenute(std::optional<int> anno,
                                                      QThreadPool* pool = QThreadPool::globalInstance());
    // The items made from the rows, as `voci` gives them.
    QCoro::Task<QList<VoceDaClassificare>> vociDa(std::optional<int> anno, QThreadPool* pool);
    QCoro::Task<> salvaPersonalizzati(QList<CentroCosto> centri);

    QList<CentroCosto> m_personalizzati;
    QHash<QString, QString> m_fornitori;
};
