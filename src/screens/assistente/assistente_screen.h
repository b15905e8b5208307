#pragma once

#include "core/value.h"

#include <QWidget>

class Compositore;
class QScrollArea;
class SeguiFondo;
class QVBoxLayout;

// The chat with the tax assistant; the conversation lives as long as the screen.
class AssistenteScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kSaluto = QStringLiteral(
        "Ciao! Sono il tuo assistente fiscale. Chiedimi quello che vuoi sul tuo fisco — userò i tuoi dati per "
        "risponderti. Per le decisioni importanti, verifica sempre col commercialista.");

    explicit AssistenteScreen(ValueMap contesto, QWidget* parent = nullptr);

    // The suggested questions for the regime the context names.
    static QStringList suggerimentiPer(const ValueMap& contesto);

    Compositore* compositore() const { return m_compositore; }
    QWidget* suggerimenti() const { return m_suggerimenti; }
    QScrollArea* elenco() const { return m_scorrimento; }
    bool occupato() const { return m_occupato; }
    // The bubbles' texts in order; the busy bubble is not among them.
    QStringList testi() const;
    bool ultimaInAttesa() const { return m_attesa != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Messaggio
    {
        QString testo;
        bool dallUtente;
    };
    void invia(const QString& testo);
    void aggiungi(const Messaggio& m);
    void impostaOccupato(bool occupato);
    void limitaBolle();
    void scorriInFondo();

    ValueMap m_contesto;
    QList<Messaggio> m_conversazione;
    bool m_occupato = false;
    QWidget* m_attesa = nullptr;
    QScrollArea* m_scorrimento;
    SeguiFondo* m_fondo;
    QVBoxLayout* m_righe;
    QWidget* m_suggerimenti;
    Compositore* m_compositore;
};
