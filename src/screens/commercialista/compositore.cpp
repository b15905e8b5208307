/*
 * Builds a chat's input row and reports that a send is wanted, without sending or clearing
 * anything itself. A click and a plain Enter both end in the invia signal; the receiver reads the
 * text and sets the busy state. Changes of text, typed or set by code, lead to adattaAltezza,
 * which resizes the field.
 */
#include "screens/commercialista/compositore.h"

#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_spinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextBlock>

Compositore::Compositore(const QString& suggerimento, QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 12);
    h->setSpacing(10);
    m_campo = new QPlainTextEdit;
    m_campo->setPlaceholderText(suggerimento);
    m_campo->setTabChangesFocus(true);
    m_campo->installEventFilter(this);
    m_campo->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: white;"
                       " border: 1px solid %2; border-radius: 14px;"
                       " padding: 6px 10px; font-size: 14px; }")
            .arg(bvAlpha(BvColors::white, 0.08).name(QColor::HexArgb), BvColors::glassBorder().name(QColor::HexArgb)));
    connect(m_campo, &QPlainTextEdit::textChanged, this, &Compositore::adattaAltezza);
    h->addWidget(m_campo, 1);

    auto* lato = new QWidget;
    lato->setFixedSize(44, 44);
    m_lato = new QStackedLayout(lato);
    m_pulsante = new QPushButton;
    m_pulsante->setFixedSize(44, 44);
    m_pulsante->setIcon(BvIcon("send").toQIcon(22, BvColors::white));
    m_pulsante->setIconSize(QSize(22, 22));
    m_pulsante->setToolTip(QStringLiteral("Invia"));
    m_pulsante->setCursor(Qt::PointingHandCursor);
    m_pulsante->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 22px; }"
                                             "QPushButton:disabled { background: %2; }")
                                  .arg(BvColors::pink.name(), bvAlpha(BvColors::pink, 0.4).name(QColor::HexArgb)));
    connect(m_pulsante, &QPushButton::clicked, this, &Compositore::invia);
    m_lato->addWidget(m_pulsante);
    m_spinner = new BvSpinner(22, 2.5, BvColors::white);
    m_lato->addWidget(m_spinner);
    h->addWidget(lato, 0, Qt::AlignBottom);
    // Nothing has been typed yet to trigger it, so the starting height is set here.
    adattaAltezza();
}

QString Compositore::testo() const
{
    return m_campo->toPlainText();
}

void Compositore::setTesto(const QString& testo)
{
    m_campo->setPlainText(testo);
    // setPlainText leaves the cursor at the start; at the end, typing goes on after a text that
    // was put back.
    m_campo->moveCursor(QTextCursor::End);
}

void Compositore::setOccupato(bool occupato)
{
    // Only the button gives way to the spinner. The field stays editable and Enter still emits
    // invia, so the receiver must refuse a second send itself.
    m_occupato = occupato;
    m_lato->setCurrentIndex(occupato ? 1 : 0);
}

bool Compositore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_campo && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the keypad's. Returning true keeps the key from
        // the field, which would otherwise add a line break; with Shift it passes through and does
        // just that.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier)) {
            Q_EMIT invia();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// One to four lines tall, as the text grows.
void Compositore::adattaAltezza()
{
    // With a line spacing of 17, one line gives a height of 39, and four or more give 90.
    const int righe = qBound(1, m_campo->document()->lineCount(), 4);
    const int riga = m_campo->fontMetrics().lineSpacing();
    m_campo->setFixedHeight(righe * riga + 22);
}
