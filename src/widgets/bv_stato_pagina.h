#pragma once

#include <QStackedWidget>

class BvLabel;
class BvIconView;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A page that reads before it shows: a spinner while it reads, a centred
// error with "Riprova" when the read failed, then its content. Pressing
// "Riprova" goes back to the spinner and asks the screen to read again.
class BvStatoPagina : public QStackedWidget
{
    Q_OBJECT
public:
    enum class Stato { Attesa, Errore, Contenuto };

    explicit BvStatoPagina(QWidget* contenuto = nullptr, QWidget* parent = nullptr);

    void setContenuto(QWidget* contenuto);
    QWidget* contenuto() const { return m_contenuto; }
    // The heading of the error page, with its icon; none by default.
    void setTitoloErrore(const QString& titolo, const QString& icona = QStringLiteral("cloud_off"));
    // A line under the spinner while the page reads; none by default.
    void setTestoAttesa(const QString& testo);
    // A widget between the error's text and "Riprova" (a technical detail, for example).
    void setDettaglioErrore(QWidget* dettaglio);
    // A widget under "Riprova" (another way out, for example).
    void setExtraErrore(QWidget* extra);

    void mostraAttesa();
    void mostraErrore(const QString& testo);
    void mostraContenuto();
    Stato stato() const;

    QString testoErrore() const;
    QPushButton* riprova() const { return m_riprova; }

Q_SIGNALS:
    void riprovaPremuto();

private:
    QWidget* m_attesa;
    QWidget* m_errore;
    QWidget* m_contenuto = nullptr;
    QVBoxLayout* m_colonnaErrore;
    BvLabel* m_testoAttesa = nullptr;
    QHBoxLayout* m_rigaTesto;
    BvIconView* m_icona = nullptr;
    BvLabel* m_titolo;
    BvLabel* m_testo;
    QPushButton* m_riprova;
};
