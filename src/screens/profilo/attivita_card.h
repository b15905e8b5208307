#pragma once

#include "core/catalogs/oggetto_sociale.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class BvInterruttore;
class BvLabel;
class QPushButton;
class RicercaPerPiva;

// The activity card of the profile: the activities of the company purpose,
// marked by hand or proposed from a registry extract or the business register.
class AttivitaCard : public QWidget
{
    Q_OBJECT
public:
    explicit AttivitaCard(QWidget* parent = nullptr);

    const QSet<QString>& segnate() const { return m_segnate; }
    void setSegnate(const QStringList& ids);
    // The marked ids the catalogue holds, in its order.
    QStringList oggettoSociale() const;
    // The VAT number the register search uses.
    void setPartitaIva(const QString& piva) { m_piva = piva; }
    // An extract is being read (by the screen, from here or from its tools).
    void setLeggendoVisura(bool leggendo);
    bool cercandoRegistro() const;

    QCoro::Task<> attivitaDaVisura();
    QCoro::Task<> proponiAttivita(DeduzioneOggettoSociale deduzione, QString fonte, bool daDocumento = false,
                                  std::optional<QString> descrizione = std::nullopt);
    QCoro::Task<> dialogNessunaAttivita(DeduzioneOggettoSociale deduzione, QString fonte, bool daDocumento = false,
                                        std::optional<QString> descrizione = std::nullopt);

Q_SIGNALS:
    void visuraRichiesta();
    void modificato();

private:
    void aggiorna();

    QSet<QString> m_segnate;
    QString m_piva;
    bool m_leggeVisura = false;
    RicercaPerPiva* m_ricerca;
    QList<BvInterruttore*> m_chips;
    QPushButton* m_visura;
    QPushButton* m_registro;
    BvLabel* m_info = nullptr;
};
