/*
 * Stacks a label over a line edit and adds an error line below them when one is first needed.
 * setErrore creates, fills and hides that line, errore reads it back, and rifiuta shows it before
 * bringing the edit into view.
 */
#include "widgets/bv_campo.h"

#include "theme/brivana_theme.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scorrimento.h"

#include <QLineEdit>
#include <QVBoxLayout>

BvCampo::BvCampo(const QString& label, const QString& hint, QWidget* parent) : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_label = new BvLabel(label, {13, 500, BvColors::lavender});
    m_label->setElided(true);
    m_label->setContentsMargins(2, 0, 2, 0);
    col->addWidget(m_label);
    m_edit = new QLineEdit;
    m_edit->setPlaceholderText(hint);
    m_edit->setFont(bvFont(14));
    m_label->setBuddy(m_edit);
    col->addWidget(m_edit);
    // Focus given to this widget lands in the line edit, so a caller can treat the field as one
    // control.
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString BvCampo::label() const
{
    return m_label->text();
}

QString BvCampo::text() const
{
    return m_edit->text();
}

void BvCampo::setErrore(const QString& testo)
{
    if (!m_errore) {
        // Clearing an error that was never shown creates nothing.
        if (testo.isEmpty())
            return;
        m_errore = new BvLabel(QString(), {12.5, 500, BvColors::red, 1.35});
        m_errore->setObjectName(QStringLiteral("erroreCampo"));
        m_errore->setWordWrap(true);
        m_errore->setTextFormat(Qt::PlainText);
        m_errore->setContentsMargins(2, 0, 2, 0);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_errore);
        // textEdited fires for typing but not for setText, so filling the field from code leaves
        // the error standing. The connection is made once, since this block runs only while
        // m_errore is null.
        connect(m_edit, &QLineEdit::textEdited, this, [this] { setErrore(QString()); });
    }
    m_errore->setText(testo);
    m_errore->setVisible(!testo.isEmpty());
}

QString BvCampo::errore() const
{
    // isHidden reads the line's own state, so the error is still reported while the page around it
    // is off screen.
    return m_errore && !m_errore->isHidden() ? m_errore->text() : QString();
}

void BvCampo::rifiuta(const QString& testo)
{
    // Must come first: it creates m_errore, which the next call receives.
    setErrore(testo);
    bvPortaInVista(m_edit, m_errore);
}
