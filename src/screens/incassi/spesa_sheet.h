#pragma once

#include "screens/incassi/foglio_importo.h"
#include "services/incassi/spesa_import_service.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <functional>

class BvLabel;
class QLineEdit;
class QPushButton;

// The import section of the invoices menu: an invoice file, or a receipt photo.
namespace ImportIncassi {
// `sorgente` opens the invoice-source sheet.
QWidget* sezione(QWidget* pagina, std::function<void()> sorgente);
QCoro::Task<> importaFattura(QPointer<QWidget> pagina);
QCoro::Task<> spesaFoto(QPointer<QWidget> pagina);
} // namespace ImportIncassi

// The confirmation sheet of a read receipt; it writes the received entry itself.
class SpesaSheet : public FoglioImporto
{
    Q_OBJECT
public:
    SpesaSheet(SpesaResult letta, QWidget* parent = nullptr);

    QLineEdit* importo() const { return m_importo; }
    QLineEdit* descrizione() const { return m_descrizione; }
    QPushButton* registra() const { return m_registra; }

    QCoro::Task<> salva();

Q_SIGNALS:
    void registrata(const QString& messaggio);

private:
    SpesaResult m_letta;
    QLineEdit* m_importo;
    QLineEdit* m_descrizione;
    QPushButton* m_registra;
};
