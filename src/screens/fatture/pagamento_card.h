#pragma once

#include "core/models/conto_pagamento.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class BvLabel;
class BvScelta;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class RigaInterruttore;

// What the payment card shows, worked out by the editor from its state.
struct VistaPagamento
{
    QString metodo = QStringLiteral("MP05");
    QList<ContoPagamento> conti;
    QString contoScelto; // id of the account shown as selected
    QString beneficiario;
    QString iban;
    QString ibanErrore;
    QString termine = QStringLiteral("immediata");
    QString numeroRate = QStringLiteral("3");
    QString ogniGiorni = QStringLiteral("30");
    bool fineMese = true;
    QString riepilogoRate;
    QString lineaScadenza; // with any term but "rate"
    bool giaPagata = false;
    QString sottotitoloPagata;
    QString note;
};

// The card "Pagamento e note": method, receiving account, beneficiary, IBAN,
// terms with the instalments or the due date, "Già pagata / incassata" and
// the notes. Each edit goes back through its callback; `mostra` redraws.
class PagamentoCard : public QWidget
{
    Q_OBJECT
public:
    struct Azioni
    {
        std::function<void(const QString&)> onMetodo;
        std::function<void(const QString&)> onConto;
        std::function<void(const QString&)> onBeneficiario;
        std::function<void(const QString&)> onIban;
        std::function<void(const QString&)> onTermine;
        std::function<void(const QString&)> onNumeroRate;
        std::function<void(const QString&)> onOgniGiorni;
        std::function<void(bool)> onFineMese;
        std::function<void(bool)> onGiaPagata;
        std::function<void(const QString&)> onNote;
    };

    explicit PagamentoCard(Azioni azioni, QWidget* parent = nullptr);

    void mostra(const VistaPagamento& vista);

    BvScelta* metodo() const { return m_metodo; }
    BvScelta* termine() const { return m_termine; }
    BvScelta* conto() const { return m_conto; }
    QLineEdit* beneficiario() const { return m_beneficiario; }
    QLineEdit* iban() const { return m_iban; }
    QLineEdit* numeroRate() const { return m_numeroRate; }
    QLineEdit* ogniGiorni() const { return m_ogniGiorni; }
    QCheckBox* fineMese() const { return m_fineMese; }
    RigaInterruttore* giaPagata() const { return m_giaPagata; }
    QPlainTextEdit* note() const { return m_note; }
    QWidget* boxRate() const { return m_boxRate; }
    QString riepilogoRate() const;
    QString lineaScadenza() const;
    QString erroreIban() const;
    bool notaStornatoVisibile() const;

private:
    void aggiornaConti(const VistaPagamento& v);

    Azioni m_azioni;
    bool m_giaPagataOn = false;
    BvScelta* m_metodo;
    BvLabel* m_notaStornato;
    QWidget* m_boxConto;
    QVBoxLayout* m_colConto;
    BvScelta* m_conto = nullptr;
    QList<ContoPagamento> m_contiMostrati;
    QLineEdit* m_beneficiario;
    QLineEdit* m_iban;
    BvLabel* m_ibanErrore;
    BvScelta* m_termine;
    QWidget* m_boxRate;
    QLineEdit* m_numeroRate;
    QLineEdit* m_ogniGiorni;
    QCheckBox* m_fineMese;
    BvLabel* m_riepilogo;
    BvLabel* m_scadenza;
    RigaInterruttore* m_giaPagata;
    QPlainTextEdit* m_note;
};
