#pragma once

#include "core/models/acconto.h"
#include "widgets/bv_dialog.h"

#include <QCoroTask>
#include <QDateTime>
#include <optional>

class BvCampo;
class BvLabel;
class QPushButton;

// Asks for one partial payment: amount (at most the residual), date and an
// optional note. Its result is the new payment, or nothing when cancelled.
class DialogoAcconto : public BvDialog
{
    Q_OBJECT
public:
    DialogoAcconto(QWidget* context, double residuo, bool emessa);

    static QCoro::Task<std::optional<Acconto>> chiedi(QWidget* context, double residuo, bool emessa);

    // Checks the fields and ends with the payment, or shows why not.
    void conferma();
    QCoro::Task<> scegliData();

    const std::optional<Acconto>& risultato() const { return m_risultato; }
    std::optional<QString> errore() const { return m_errore; }
    QDateTime dataScelta() const { return m_data; }
    BvCampo* campoImporto() const { return m_importo; }
    BvCampo* campoNota() const { return m_nota; }
    QPushButton* pulsanteData() const { return m_pulsanteData; }
    QPushButton* pulsanteRegistra() const { return m_registra; }
    QPushButton* pulsanteAnnulla() const { return m_annulla; }

private:
    void aggiorna();

    double m_residuo;
    QDateTime m_data;
    std::optional<QString> m_errore;
    std::optional<Acconto> m_risultato;
    BvCampo* m_importo;
    BvCampo* m_nota;
    QPushButton* m_pulsanteData;
    BvLabel* m_testoErrore;
    QPushButton* m_annulla = nullptr;
    QPushButton* m_registra = nullptr;
};
