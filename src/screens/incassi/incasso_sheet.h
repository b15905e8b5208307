#pragma once

#include "core/models/incasso.h"
#include "screens/incassi/foglio_importo.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <optional>

class BvChip;
class BvLabel;
class QLineEdit;
class QPushButton;

// The content of the add and edit sheet of a collection. It writes through
// IncassiService itself; a failed write keeps the sheet open with what was typed.
class IncassoSheet : public FoglioImporto
{
    Q_OBJECT
public:
    // `iniziale` is the date a new collection starts from.
    IncassoSheet(std::optional<Incasso> esistente, QDate iniziale, QWidget* parent = nullptr);

    bool modifica() const { return m_esistente.has_value(); }
    FonteIncasso fonte() const { return m_fonte; }
    QLineEdit* importo() const { return m_importo; }
    QLineEdit* descrizione() const { return m_descrizione; }
    QPushButton* conferma() const { return m_conferma; }
    QPushButton* elimina() const { return m_elimina; }
    BvChip* chip(FonteIncasso f) const;
    // Whether the hint about the remembered date shows.
    bool suggerimentoVisibile() const;
    QString testoData() const;

    QCoro::Task<> salva();

Q_SIGNALS:
    void salvato(const Incasso& incasso, bool nuovo);
    void eliminato();

private:
    void scegliFonte(FonteIncasso f);
    void mostraData() override;
    QCoro::Task<> chiediElimina();

    std::optional<Incasso> m_esistente;
    FonteIncasso m_fonte = FonteIncasso::sdi;
    QLineEdit* m_importo;
    QLineEdit* m_descrizione;
    QWidget* m_suggerimento = nullptr;
    QList<QPair<FonteIncasso, BvChip*>> m_chips;
    QPushButton* m_conferma;
    QPushButton* m_elimina = nullptr;
};

// The removal question of a collection; true only for "Elimina".
QCoro::Task<bool> chiediEliminaIncasso(QWidget* context, double importo);
