#pragma once

#include <QColor>
#include <QWidget>

class BvLabel;

// One speech bubble of a chat: the text as plain text, an optional time under
// it, a fill (flat or a violet-to-pink gradient) and one sharper bottom corner when asked.
class BollaMessaggio : public QWidget
{
    Q_OBJECT
public:
    enum class Fondo { Tinta, Gradiente };
    enum class Angolo { Nessuno, BassoSinistra, BassoDestra };

    BollaMessaggio(const QString& testo, const QString& ora, Fondo fondo, const QColor& tinta, Angolo angolo,
                   QWidget* parent = nullptr);
    QString testo() const;
    // Width limits: a share of the window's width and a fixed cap.
    void limita(int larghezzaFinestra, qreal quota, int massimo);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BvLabel* m_testo;
    Fondo m_fondo;
    QColor m_tinta;
    Angolo m_angolo;
};

// A bubble on its side of the list: the user's at the right, the others' at the left.
QWidget* rigaBolla(QWidget* bolla, bool aDestra);
