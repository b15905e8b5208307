#pragma once

#include "core/models/versamento.h"

#include <QDateTime>
#include <QWidget>

class BvCampo;
class QPushButton;

// The bottom sheet that records one saving of the tax fund.
class VersamentoSheet : public QWidget
{
    Q_OBJECT
public:
    explicit VersamentoSheet(QWidget* parent = nullptr);

    // Opens it over the window of `contesto`.
    static void apri(QWidget* contesto);

    BvCampo* importo() const { return m_importo; }
    BvCampo* nota() const { return m_nota; }
    QPushButton* data() const { return m_data; }
    QPushButton* aggiungi() const { return m_aggiungi; }
    void setData(const QDateTime& d);
    void setDestinazione(DestinazioneVersamento d) { m_destinazione = d; }
    DestinazioneVersamento destinazione() const { return m_destinazione; }

Q_SIGNALS:
    void salvato();

private:
    void scegliData();
    void salva();

    BvCampo* m_importo;
    BvCampo* m_nota;
    QPushButton* m_data;
    QPushButton* m_aggiungi;
    QWidget* m_attesa;
    QDateTime m_scelta;
    DestinazioneVersamento m_destinazione = DestinazioneVersamento::generico;
    bool m_salvando = false;
};
