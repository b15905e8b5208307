#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class BvSpinner;

// The input row of a chat: a field of one to four lines whose Enter sends
// (Shift+Enter starts a new line) and a round pink send button. While busy the
// button gives way to a spinner; the screen decides what a send does then.
class Compositore : public QWidget
{
    Q_OBJECT
public:
    explicit Compositore(const QString& suggerimento, QWidget* parent = nullptr);

    QPlainTextEdit* campo() const { return m_campo; }
    QPushButton* pulsante() const { return m_pulsante; }
    QString testo() const;
    void setTesto(const QString& testo);
    void setOccupato(bool occupato);
    bool occupato() const { return m_occupato; }

Q_SIGNALS:
    void invia();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adattaAltezza();

    QPlainTextEdit* m_campo;
    QPushButton* m_pulsante;
    BvSpinner* m_spinner;
    QStackedLayout* m_lato;
    bool m_occupato = false;
};
