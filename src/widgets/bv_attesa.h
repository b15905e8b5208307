#pragma once

#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class BvIconButton;
class BvSpinner;
class QPushButton;

// While a button's action runs: the button disabled and a small spinner in
// place of its label, or of its icon when the label stays.
class BvAttesaBottone : public QObject
{
    Q_OBJECT
public:
    enum class Posto { Etichetta, Icona };
    BvAttesaBottone(QPushButton* bottone, Posto posto, BvIcon icona = {}, QColor colore = BvColors::white);
    void setOccupato(bool occupato);
    bool occupato() const { return m_occupato; }
    BvSpinner* spinner() const { return m_spinner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void posiziona();

    QPushButton* m_bottone;
    Posto m_posto;
    BvIcon m_icona;
    QColor m_colore;
    QString m_testo;
    BvSpinner* m_spinner;
    bool m_occupato = false;
};

// An icon button of a title bar that turns into a small spinner while its action runs.
class BvAzioneAttesa : public QWidget
{
    Q_OBJECT
public:
    BvAzioneAttesa(BvIcon icona, const QString& tooltip, std::function<void()> onTap, QWidget* parent = nullptr);
    void setOccupato(bool occupato);
    bool occupato() const { return m_occupato; }
    BvIconButton* bottone() const { return m_bottone; }

private:
    BvIconButton* m_bottone;
    BvSpinner* m_spinner;
    bool m_occupato = false;
};
