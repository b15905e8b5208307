#pragma once

#include "core/models/cliente_anagrafica.h"
#include "core/models/esito_vies.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class BvAttesaBottone;
class BvCampo;
class BvFascia;
class BvLabel;
class BvScelta;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Creates or edits one client of the registry, in the registry's bottom
// sheet: typing, filling from the business register, the VIES check of an EU
// client, and the SdI code kept in line with the country. It emits `salvato`
// once the client is stored and `annullato` once the user chose to leave it
// (asked first when something typed would be lost).
class FormCliente : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kAltro = QStringLiteral("--");

    explicit FormCliente(std::optional<ClienteAnagrafica> cliente = std::nullopt, QWidget* parent = nullptr);

    QString titolo() const;
    bool esistente() const { return m_esistente; }
    QString paeseEffettivo() const;
    bool estero() const;
    QString sceltaPaese() const { return m_sceltaPaese; }
    void scegliPaese(const QString& codice);

    QLineEdit* denominazione() const;
    QLineEdit* piva() const;
    QLineEdit* codiceFiscale() const;
    QLineEdit* indirizzo() const;
    QLineEdit* cap() const;
    QLineEdit* comune() const;
    QLineEdit* provincia() const;
    QLineEdit* codiceDestinatario() const;
    QLineEdit* pec() const;
    QLineEdit* email() const;
    QLineEdit* telefono() const;
    QLineEdit* sigla() const;
    BvScelta* selettorePaese() const { return m_paese; }
    QWidget* campoSigla() const;
    QWidget* notaEstero() const;
    QWidget* bloccoVies() const { return m_bloccoVies; }
    QWidget* esitoVies() const { return m_esitoBox; }
    QString testoEsitoVies() const;
    QPushButton* bottoneEstratto() const { return m_estratto; }
    QPushButton* bottoneCercaImpresa() const { return m_cercaImpresa; }
    QPushButton* bottoneCompleta() const { return m_completa; }
    QPushButton* bottoneVies() const { return m_vies; }
    QPushButton* bottoneSalva() const { return m_salva; }
    QPushButton* bottoneAnnulla() const { return m_annulla; }
    QWidget* bottoneChiudi() const { return m_chiudi; }
    // The refusal under the VAT number and tax code, and the outcome of a failed save above the buttons.
    QString erroreIdentificativi() const;
    // The recipient code's refusal, under its own field.
    QString erroreCodiceDestinatario() const;
    QString erroreSalvataggio() const;
    // Something typed differs from what the form opened with.
    bool modificato() const;
    Q_INVOKABLE bool modificheNonSalvate() const { return modificato() && !m_salvando; }
    // Leaves the form, asking first when typed data would be lost.
    QCoro::Task<> chiudi();

    // Day/month/year hour:minute, two digits each but the year.
    static QString dataOra(const QDateTime& t);

    QSize sizeHint() const override;

Q_SIGNALS:
    void salvato();
    void annullato();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* selettorePaeseWidget();
    QWidget* costruisciBloccoVies();
    void allineaCodiceDestinatario();
    void aggiornaPaese();
    void mostraEsitoVies();
    void snack(const QString& testo);
    QList<QLineEdit*> campi() const;
    bool controllaIdentificativi();
    QCoro::Task<> verificaVies();
    QCoro::Task<> completaDaPiva();
    QCoro::Task<> cercaImpresa();
    QCoro::Task<> salva();

    std::optional<ClienteAnagrafica> m_cliente;
    bool m_esistente;
    // Chosen once: every attempt to save a new client writes this document.
    QString m_idNuovo;
    QStringList m_iniziali;
    QString m_paeseIniziale;
    bool m_chiedendo = false;
    QString m_sceltaPaese;
    std::optional<EsitoVies> m_esito;
    bool m_salvando = false;
    bool m_cercando = false;
    bool m_verificando = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_contenuto = nullptr;
    QWidget* m_piede = nullptr;
    BvLabel* m_titolo = nullptr;
    BvCampo* m_denom = nullptr;
    BvCampo* m_piva = nullptr;
    BvCampo* m_cf = nullptr;
    BvCampo* m_ind = nullptr;
    BvCampo* m_cap = nullptr;
    BvCampo* m_comune = nullptr;
    BvCampo* m_prov = nullptr;
    BvCampo* m_codDest = nullptr;
    BvCampo* m_pec = nullptr;
    BvCampo* m_email = nullptr;
    BvCampo* m_tel = nullptr;
    BvCampo* m_sigla = nullptr;
    BvScelta* m_paese = nullptr;
    BvFascia* m_nota = nullptr;
    QWidget* m_bloccoVies = nullptr;
    QWidget* m_esitoBox = nullptr;
    BvLabel* m_esitoTesto = nullptr;
    BvLabel* m_esitoNome = nullptr;
    BvLabel* m_esitoData = nullptr;
    QPushButton* m_estratto = nullptr;
    QPushButton* m_cercaImpresa = nullptr;
    QPushButton* m_completa = nullptr;
    QPushButton* m_vies = nullptr;
    QPushButton* m_salva = nullptr;
    QPushButton* m_annulla = nullptr;
    QWidget* m_chiudi = nullptr;
    BvLabel* m_erroreId = nullptr;
    QLineEdit* m_campoErrato = nullptr; // the field the refusal above is about
    BvLabel* m_erroreSalva = nullptr;
    BvAttesaBottone* m_attesaCompleta = nullptr;
    BvAttesaBottone* m_attesaVies = nullptr;
    BvAttesaBottone* m_attesaSalva = nullptr;
};
