#pragma once

#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <optional>

class BvAttesaBottone;
class BvLabel;
class QLineEdit;
class QPushButton;
class BvStatoPagina;

// Shows and sets, for each document series, the last number used this year.
class NumerazioneScreen : public GlassBackground
{
    Q_OBJECT
public:
    struct Serie
    {
        QString id;
        QString etichetta;
    };
    static const QList<Serie>& serie();

    explicit NumerazioneScreen(QWidget* parent = nullptr);

    bool caricato() const { return m_caricato; }
    bool salvataggio() const { return m_salvataggio; }
    QLineEdit* campo(const QString& serie) const { return m_campi.value(serie); }
    // "Prossimo: n. …" of a series' card.
    QString prossimo(const QString& serie) const;
    // The refusal shown under a series' field, empty when none.
    QString errore(const QString& serie) const;
    QPushButton* bottoneSalva() const { return m_salva; }
    QPushButton* bottoneRiprova() const;

    // A field's number: the trimmed text as a whole number, none when it does not read.
    static std::optional<qint64> numeroDi(const QString& testo);

    void salva();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> carica();
    QCoro::Task<> scrivi(QList<std::pair<QString, qint64>> valori);
    QWidget* costruisciContenuto();
    void aggiornaProssimo(const QString& serie);
    void setSalvataggio(bool on);
    void aggiornaRail();

    BvStatoPagina* m_pagine;
    QWidget* m_contenuto = nullptr;
    QMap<QString, QLineEdit*> m_campi;
    QMap<QString, BvLabel*> m_prossimi;
    QMap<QString, BvLabel*> m_errori;
    QPushButton* m_salva = nullptr;
    BvAttesaBottone* m_attesa = nullptr;
    QWidget* m_rail = nullptr;
    bool m_duo = false;
    bool m_caricato = false;
    bool m_salvataggio = false;
};
