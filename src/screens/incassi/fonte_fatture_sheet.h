#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

class BvSheet;
class BvVoce;

// "Come importi le fatture?": where the user's invoices come from, and the
// action each choice starts.
class FonteFattureSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Scelta { commercialista, intermediario, ficCollega, ficSincronizza, altro, universale };

    // Opens the sheet over `pagina`; its snack bars and actions go to `pagina`.
    static FonteFattureSheet* apri(QWidget* pagina);

    BvVoce* voce(Scelta s) const;
    bool inCorso() const { return m_inCorso; }

    // The stored value of a choice; empty for the one that stores nothing.
    static QString valore(Scelta s);
    QCoro::Task<> scegli(Scelta s);

private:
    FonteFattureSheet(QWidget* pagina, QWidget* parent = nullptr);

    QPointer<QWidget> m_pagina;
    QPointer<BvSheet> m_sheet;
    QList<BvVoce*> m_voci;
    bool m_inCorso = false;
};

// The link and the import of Fatture in Cloud, reported on `pagina`.
namespace FonteFatture {
QCoro::Task<> collegaFic(QPointer<QWidget> pagina);
QCoro::Task<> sincronizzaFic(QPointer<QWidget> pagina);
} // namespace FonteFatture
