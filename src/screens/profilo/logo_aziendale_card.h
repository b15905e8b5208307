#pragma once

#include "core/models/logo_aziendale.h"
#include "widgets/glass_card.h"

#include <QCoroTask>
#include <optional>

class BvLabel;
class QPushButton;
class QVBoxLayout;
class AnteprimaLogo;

// Where the user uploads, changes or removes the company logo: a preview on a
// miniature of the dark document header, and the tips for preparing the file.
class LogoAziendaleCard : public GlassCard
{
    Q_OBJECT
public:
    explicit LogoAziendaleCard(bool guidaAperta, QWidget* parent = nullptr);

    const std::optional<LogoAziendale>& logo() const { return m_logo; }
    bool caricamento() const { return m_caricamento; }
    bool occupato() const { return m_occupato; }
    bool guidaAperta() const { return m_guida; }
    QPushButton* pulsanteScegli() const { return m_scegli; }
    QPushButton* pulsanteTogli() const { return m_togli; }
    QWidget* testataGuida() const { return m_testataGuida; }
    QWidget* guida() const { return m_passi; }

    QCoro::Task<> scegli();
    QCoro::Task<> rimuovi();

    // Wrapped texts make the card taller as it narrows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QCoro::Task<> leggi();
    QWidget* _guidaPassi();
    void aggiorna();

    std::optional<LogoAziendale> m_logo;
    bool m_caricamento = true;
    bool m_occupato = false;
    bool m_guida = false;

    QWidget* m_spunta = nullptr;
    AnteprimaLogo* m_anteprima = nullptr;
    QPushButton* m_scegli = nullptr;
    QPushButton* m_togli = nullptr;
    QWidget* m_testataGuida = nullptr;
    QWidget* m_freccia = nullptr;
    QWidget* m_passi = nullptr;
};

// The page "Logo sui documenti": the card with its tips open.
class LogoAziendalePagina : public QWidget
{
    Q_OBJECT
public:
    explicit LogoAziendalePagina(QWidget* parent = nullptr);
    LogoAziendaleCard* card() const { return m_card; }

private:
    LogoAziendaleCard* m_card;
};
