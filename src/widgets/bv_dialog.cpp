/*
 * Builds a card with title, text, optional content and a row of buttons, and places it in the
 * middle of the overlay. Each button ends the dialog with the number it was added with. The two
 * static questions add their buttons first, then wait on exec and turn the number into an answer.
 */
#include "widgets/bv_dialog.h"

#include "theme/brivana_theme.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_shadow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;
constexpr int kInsetH = 40;
constexpr int kInsetV = 24;

// The raised card of a dialog.
class DialogPanel : public QWidget
{
public:
    DialogPanel()
    {
        // Elevation 24, black at 0.45.
        BvShadow::cast(this, 22, {{bvAlpha(BvColors::black, 0.45), {0, 11}, 30, 0}});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(BvColors::glassBorder(), 1));
        p.setBrush(BvColors::surfaceHigh);
        // The half pixel inset puts the 1 px outline on whole pixels and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    }
};
} // namespace

BvDialog::BvDialog(QWidget* context, const QString& title, const QString& text) : BvOverlay(context)
{
    m_panel = new DialogPanel;
    m_panel->setParent(this);
    auto* col = new QVBoxLayout(m_panel);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(0);
    m_title = new BvLabel(title, {18, 800});
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    col->addSpacing(14);
    m_body = new QVBoxLayout;
    m_body->setSpacing(14);
    m_text = new BvLabel(text, {13.5, 400, BvColors::textDim(), 1.45});
    m_text->setWordWrap(true);
    // A hidden label takes no room in the layout, so without a text the content moves up into its
    // place.
    m_text->setVisible(!text.isEmpty());
    m_body->addWidget(m_text);
    col->addLayout(m_body);
    col->addSpacing(22);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // right in the order they are added.
    m_buttons->addStretch(1);
    col->addLayout(m_buttons);
    if (title.isEmpty())
        m_title->hide();
}

void BvDialog::setContent(QWidget* content)
{
    m_body->addWidget(content);
}

QPushButton* BvDialog::addAction(const QString& text, int result)
{
    // Both overloads meet in the one below, so a plain text button is wired and made default the
    // same way.
    return addAction(BvButtons::text(text), result);
}

QPushButton* BvDialog::addAction(QPushButton* b, int result)
{
    // The number is captured by value, since the click comes long after this call has returned.
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    m_buttons->addWidget(b);
    m_actions << b;
    // The rightmost action is the answer Enter gives; a dialog may choose another.
    setDefaultButton(b);
    return b;
}

QString BvDialog::title() const
{
    return m_title->text();
}

QRect BvDialog::panelGeometry() const
{
    const int room = std::max(0, width() - 2 * kInsetH);
    // Both limits are capped by the room, so the lower one can't pass the upper one, as std::clamp
    // requires. At 400 wide the room is 320 and the card gets 280 to 320; at 300 both limits are
    // 220.
    const int w = std::clamp(m_panel->sizeHint().width(), std::min(kMinWidth, room), std::min(kMaxWidth, room));
    // The height comes after the width because wrapped text grows as the card narrows. A layout
    // without height for width reports -1, and the size hint is used instead.
    const int h = std::min(m_panel->heightForWidth(w) > 0 ? m_panel->heightForWidth(w) : m_panel->sizeHint().height(),
                           height() - 2 * kInsetV);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QCoro::Task<std::optional<bool>> BvDialog::conferma(QWidget* context, const QString& title, const QString& text,
                                                    const QString& no, const QString& yes)
{
    auto* d = new BvDialog(context, title, text);
    d->addAction(no, 0);
    d->addAction(yes, 1);
    const int r = co_await d->exec();
    // A dismissal is kept apart from `no`, so callers must test for an empty result before reading
    // the bool.
    if (r == kDismissed)
        co_return std::nullopt;
    co_return r == 1;
}

QCoro::Task<bool> BvDialog::confermaElimina(QWidget* context, const QString& title, const QString& text)
{
    auto* d = new BvDialog(context, title, text);
    d->setObjectName(QStringLiteral("dialogoElimina"));
    d->addAction(QStringLiteral("Annulla"), 0);
    d->addAction(BvButtons::destructive(QStringLiteral("Elimina")), 1)
        ->setObjectName(QStringLiteral("confermaElimina"));
    // Only the result of the "Elimina" button counts as a yes; "Annulla" gives 0 and so false.
    co_return co_await d->exec() == 1;
}
