/*
 * Checks the small pieces of the kit one at a time: amount formatting, figures, groups, buttons,
 * choices, text cutting, wheel handling and the glass painting. Most tests build a piece, show it
 * when a size or a click matters, act on it and read back its children, its `look()` or a count of
 * callbacks. Several controls share one rule, which is that a tap is reported but the shown value
 * changes when the caller sets it. The installed theme comes first for all of them, through
 * `initTestCase`.
 */
#include "core/euro_format.h"
#include "support/ui_test.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_hero.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_riga.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_scorrimento.h"
#include "widgets/bv_segmenti.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_voce.h"
#include "widgets/glass_background.h"
#include "widgets/liquid_glass_button.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

class TestBvUi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void euroFormat_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("cents");
        // Halves round away from zero, so 1234.5 becomes 1.235 without cents. A no-break space
        // keeps the sign on the same line as the figure.
        QTest::newRow("thousands") << 1234.5 << QStringLiteral("1.235\u00A0€") << QStringLiteral("1.234,50\u00A0€");
        // 0.125 has an exact binary form, so this is a true tie and not a value slightly above or
        // below it.
        QTest::newRow("half cent up") << 0.125 << QStringLiteral("0\u00A0€") << QStringLiteral("0,13\u00A0€");
        QTest::newRow("half euro up") << 2.5 << QStringLiteral("3\u00A0€") << QStringLiteral("2,50\u00A0€");
        QTest::newRow("negative half away from zero")
            << -2.5 << QStringLiteral("-3\u00A0€") << QStringLiteral("-2,50\u00A0€");
        QTest::newRow("negative cents") << -7.25 << QStringLiteral("-7\u00A0€") << QStringLiteral("-7,25\u00A0€");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0\u00A0€") << QStringLiteral("0,00\u00A0€");
        // Rounding -0.001 gives a zero that could keep its minus sign; the expected text has none.
        QTest::newRow("tiny negative is zero") << -0.001 << QStringLiteral("0\u00A0€") << QStringLiteral("0,00\u00A0€");
        // Each form rounds from the full amount: .891 lifts the whole euros to 568, while the
        // cents stop at ,89 after 567.
        QTest::newRow("millions") << 1234567.891 << QStringLiteral("1.234.568\u00A0€")
                                  << QStringLiteral("1.234.567,89\u00A0€");
    }
    void euroFormat()
    {
        QFETCH(double, amount);
        QFETCH(QString, whole);
        QFETCH(QString, cents);
        QCOMPARE(euro(amount), whole);
        QCOMPARE(euro2(amount), cents);
    }

    void numeriPutDividersOnlyBetweenFigures_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("dividers");
        QTest::newRow("one") << 1 << 0;
        QTest::newRow("two") << 2 << 1;
        QTest::newRow("three") << 3 << 2;
    }
    void numeriPutDividersOnlyBetweenFigures()
    {
        QFETCH(int, items);
        QFETCH(int, dividers);
        QList<BvNumero> list;
        for (int i = 0; i < items; ++i)
            list << BvNumero{QStringLiteral("Voce %1").arg(i), euro(100 * i), std::nullopt};
        // Counts the children right after construction, with no window: n figures need n - 1
        // dividers, so a single figure has none.
        BvNumeri row(list);
        QCOMPARE(row.findChildren<BvCifra*>().size(), items);
        QCOMPARE(row.findChildren<BvDivisore*>().size(), dividers);
    }

    void numeriShareTheWidthEqually()
    {
        // The texts differ widely in length on purpose, so widths taken from the content would
        // fail the checks below.
        BvNumeri row({{QStringLiteral("Incassato"), QStringLiteral("12.345.678\u00A0€"), BvColors::green},
                      {QStringLiteral("Tasse"), QStringLiteral("1\u00A0€"), std::nullopt},
                      {QStringLiteral("Netto"), QStringLiteral("9.000\u00A0€"), std::nullopt}});
        row.resize(630, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const auto figures = row.findChildren<BvCifra*>();
        // Equal to the pixel, whatever the lengths of the texts.
        QVERIFY(qAbs(figures[0]->width() - figures[1]->width()) <= 1);
        QVERIFY(qAbs(figures[1]->width() - figures[2]->width()) <= 1);
    }

    void gruppoWithOneChildHasNoDivider()
    {
        // The count of 0 also shows that a `BvVoce` brings no `BvLinea` of its own, so the 2 lines
        // of the larger group are those between its three entries.
        BvGruppo one(QStringLiteral("Account"), {new BvVoce("person", QStringLiteral("Profilo"), QString(), {})});
        QCOMPARE(one.findChildren<BvLinea*>().size(), 0);
        BvGruppo three(QStringLiteral("Account"), {new BvVoce("person", QStringLiteral("A"), QString(), {}),
                                                   new BvVoce("lock", QStringLiteral("B"), QString(), {}),
                                                   new BvVoce("logout", QStringLiteral("C"), QString(), {})});
        QCOMPARE(three.findChildren<BvLinea*>().size(), 2);
    }

    void heroClampsItsProgress_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("shown");
        QTest::newRow("over") << 1.3 << 1.0;
        // A value below the range still has a bar, standing at 0; leaving the progress out
        // altogether is a different case with no bar.
        QTest::newRow("under") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.4 << 0.4;
    }
    void heroClampsItsProgress()
    {
        QFETCH(double, progress);
        QFETCH(double, shown);
        BvHero hero(QStringLiteral("Da accantonare"), euro(4200), QStringLiteral("Il 40% del previsto"), progress);
        QVERIFY(hero.bar());
        QCOMPARE(hero.bar()->value(), shown);
    }

    void heroWithoutProgressHasNoBarAndNoGap()
    {
        BvHero with(QStringLiteral("K"), QStringLiteral("1\u00A0€"), QStringLiteral("c"), 0.5);
        BvHero without(QStringLiteral("K"), QStringLiteral("1\u00A0€"), QStringLiteral("c"));
        QVERIFY(!without.bar());
        // The 6 is the height of the bar itself, so leaving it out gives back 20 in all.
        QVERIFY(without.findChildren<BvBarraProgresso*>().isEmpty());
        // The bar and its 14 of room above it are all the difference.
        QCOMPARE(with.sizeHint().height() - without.sizeHint().height(), 14 + 6);
    }

    void segmentiReportEveryTapAndKeepTheirSelection()
    {
        QList<int> taps;
        BvSegmenti seg({QStringLiteral("Mese"), QStringLiteral("Trimestre"), QStringLiteral("Anno")},
                       {"calendar_month", "date_range", "event"}, 1, [&](int i) { taps << i; });
        seg.resize(420, 46);
        seg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seg));
        // Segment 1 is already selected, and its tap must still reach the callback, which is why
        // the list begins with 1.
        QTest::mouseClick(seg.segment(1), Qt::LeftButton);
        QTest::mouseClick(seg.segment(2), Qt::LeftButton);
        QCOMPARE(taps, (QList<int>{1, 2}));
        QCOMPARE(seg.selected(), 1); // the caller decides
        // The colours follow the selection and not the last tap: segment 1 stays pink although
        // segment 2 was tapped after it.
        QCOMPARE(seg.segment(1)->look().content, QColor(BvColors::pink));
        QCOMPARE(seg.segment(0)->look().content, BvColors::textDim());
        QCOMPARE(seg.segment(0)->width(), seg.segment(2)->width());
    }

    void voceWithoutTrailingShowsAChevronAndRunsItsAction()
    {
        int taps = 0;
        BvVoce voce("receipt_long", QStringLiteral("Profilo fatturazione"), QStringLiteral("IBAN e dati di pagamento"),
                    [&] { ++taps; });
        // No trailing widget is passed, so the entry supplies its own. The cast gives null for any
        // other kind of widget, which the next check catches.
        auto* chevron = qobject_cast<BvIconView*>(voce.trailing());
        QVERIFY(chevron);
        QCOMPARE(chevron->icon().name(), QStringLiteral("chevron_right"));
        QCOMPARE(chevron->color(), BvColors::textMut());
        voce.resize(400, 70);
        voce.show();
        QVERIFY(QTest::qWaitForWindowExposed(&voce));
        // The point lies in the middle of the row, away from the chevron: the entry as a whole
        // takes the tap.
        QTest::mouseClick(&voce, Qt::LeftButton, {}, QPoint(200, 30));
        QCOMPARE(taps, 1);
        // Space runs the same action as a click, so the count goes from 1 to 2.
        QTest::keyClick(&voce, Qt::Key_Space);
        QCOMPARE(taps, 2);
    }

    void aPieceWithoutActionIgnoresTaps()
    {
        BvRiga row({BvCella::testo(QStringLiteral("Rossi Srl"))}, BvColors::indigo);
        row.resize(300, 64);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTest::mouseClick(&row, Qt::LeftButton); // nothing to run, nothing breaks
        // Without an action the row stays out of keyboard focus and keeps the plain arrow, so it
        // does not look like something to press.
        QCOMPARE(row.focusPolicy(), Qt::NoFocus);
        QCOMPARE(row.cursor().shape(), Qt::ArrowCursor);
    }

    void occhielloIsUpperCase()
    {
        BvOcchiello k(QStringLiteral("Gestione"));
        QCOMPARE(k.text(), QStringLiteral("GESTIONE"));
        QCOMPARE(k.color(), BvColors::textMut());
        // The accented last letter has to be raised too, which a conversion limited to plain ASCII
        // would leave as it was.
        BvOcchiello accented(QStringLiteral("Attività"));
        QCOMPARE(accented.text(), QStringLiteral("ATTIVITÀ"));
    }

    void bottoneTenueTakesItsColour()
    {
        BvBottoneTenue plain("add", QStringLiteral("Aggiungi"), {});
        // Without a colour the button uses the glass border and white. With one, the colour goes
        // to border, fill and content, and the fill keeps the same 0.06 opacity.
        QCOMPARE(plain.look().border, BvColors::glassBorder());
        QCOMPARE(plain.look().fill, bvAlpha(BvColors::white, 0.06));
        QCOMPARE(plain.look().content, QColor(BvColors::white));
        BvBottoneTenue green("check", QStringLiteral("Conferma"), {}, BvColors::green);
        QCOMPARE(green.look().border, bvAlpha(BvColors::green, 0.45));
        QCOMPARE(green.look().fill, bvAlpha(BvColors::green, 0.06));
        QCOMPARE(green.look().content, QColor(BvColors::green));
    }

    void interruttoreShowsTheStateItIsGiven()
    {
        int taps = 0;
        BvInterruttore chip(
            QStringLiteral("Solo da incassare"), false, [&] { ++taps; }, "filter_alt");
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The tap was reported, yet the chip is still off and dim, because the callback here just
        // counts. `setOn` is what changes its look.
        QVERIFY(!chip.isOn());
        QCOMPARE(chip.look().content, BvColors::textDim());
        chip.setOn(true);
        QCOMPARE(chip.look().content, QColor(BvColors::pink));
        QCOMPARE(chip.look().weight, 700);
    }

    void sceltaReportsTheChoiceButShowsTheGivenValue()
    {
        QList<QVariant> chosen;
        BvScelta scelta(
            2025, {{2024, QStringLiteral("2024")}, {2025, QStringLiteral("2025")}, {2026, QStringLiteral("2026")}},
            [&](const QVariant& v) { chosen << v; });
        scelta.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scelta));
        QCOMPARE(scelta.combo()->currentText(), QStringLiteral("2025"));
        // The key moves the drop-down from 2025 to 2026, which is reported. The control then shows
        // 2025 again, since this callback does not call `setValue`.
        QTest::keyClick(scelta.combo(), Qt::Key_Down);
        QCOMPARE(chosen, (QList<QVariant>{2026}));
        QCOMPARE(scelta.combo()->currentText(), QStringLiteral("2025"));
        scelta.setValue(2026);
        QCOMPARE(scelta.combo()->currentText(), QStringLiteral("2026"));
    }

    void outsideTextStaysPlain()
    {
        const QString markup = QStringLiteral("<b>Rossi</b> & <i>figli</i>");
        BvLabel label(markup);
        // Plain text format keeps names with tags or ampersands literal; `text()` and
        // `shownText()` must both equal the input, character for character.
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.text(), markup);
        QCOMPARE(label.shownText(), markup);
    }

    void oneLineTextsEndInAnEllipsis()
    {
        BvPillola pill(QStringLiteral("Fattura scartata dallo SdI per codice destinatario"), BvColors::red, "error");
        // 120 px is too narrow for this sentence, so the text shown is cut and ends with U+2026.
        pill.resize(120, pill.sizeHint().height());
        QVERIFY(pill.shownText().endsWith(QChar(0x2026)));
        // A minimum below 120 lets a layout squeeze the pill this far; a minimum as wide as the
        // text would prevent the cutting.
        QVERIFY(pill.minimumSizeHint().width() < 120);
        StatusPill status(QStringLiteral("Consegnata"), BvColors::green);
        // At its preferred size nothing is cut, so the hint must have room for the complete text.
        status.resize(status.sizeHint());
        QCOMPARE(status.shownText(), QStringLiteral("Consegnata"));
        QCOMPARE(status.look().fill, bvAlpha(BvColors::green, 0.13));
    }

    void liquidButtonIsAsWideAsItsContent()
    {
        int taps = 0;
        LiquidGlassButton b([&] { ++taps; }, "add", QStringLiteral("Nuova fattura"));
        const QSize s = b.sizeHint();
        // The exact width depends on the font, so it is held between bounds: above 68, and below
        // 260 so that the button does not stretch.
        QVERIFY(s.width() > 20 + 20 + 8 + 20);
        QVERIFY(s.width() < 260);
        b.resize(s);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    // A background drawn ahead on a worker thread looks exactly like one drawn on the spot.
    void preparedBackgroundMatchesOneDrawnOnTheSpot_data()
    {
        QTest::addColumn<QSize>("prepared");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("same size: taken") << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("other size: drawn anew") << QSize(300, 200) << QSize(640, 360);
    }

    void preparedBackgroundMatchesOneDrawnOnTheSpot()
    {
        QFETCH(QSize, prepared);
        QFETCH(QSize, shown);
        // Drawn before `prepara` is called, so the reference cannot come from the image prepared
        // for this row.
        GlassBackground onTheSpot;
        onTheSpot.resize(shown);
        const QImage expected = onTheSpot.grab().toImage();

        // The pixel ratio is passed along with the size, because the grabbed image has to match
        // the reference pixel for pixel.
        GlassBackground::prepara(prepared, onTheSpot.devicePixelRatioF());
        // A second instance, so that it has drawn nothing itself. When the prepared size differs,
        // as 300 by 200 against 640 by 360, the result must still be the same picture.
        GlassBackground ahead;
        ahead.resize(shown);
        QCOMPARE(ahead.grab().toImage(), expected);
    }

    // A wheel turned over a value control in a scrolling page moves the page, unless the control has the focus.
    void wheelOverAControlScrollsThePageUnlessFocused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        // Four kinds, each with and without focus, give eight rows; the kind is also the text by
        // which the test chooses what to build.
        for (const char* kind : {"drop-down", "spin box", "slider", "date"}) {
            QTest::addRow("%s, not focused", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, focused", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void wheelOverAControlScrollsThePageUnlessFocused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        // With 200 above the control and 2000 below, the content is far taller than the 500 high
        // window, so the page has room to move down.
        col->addSpacing(200);
        QWidget* target = nullptr;
        std::function<QVariant()> value;
        if (kind == QLatin1String("drop-down")) {
            // As the screens use it: the caller shows what was chosen.
            auto sceltaDi = std::make_shared<BvScelta*>(nullptr);
            // The callback needs the control it belongs to, which does not exist yet while it is
            // being built; the shared holder is filled straight afterwards. Without that
            // `setValue`, the drop-down would return to its old entry and the focused case would
            // see no change.
            auto* scelta = new BvScelta(QStringLiteral("immediata"),
                                        {{QStringLiteral("immediata"), QStringLiteral("Immediata")},
                                         {QStringLiteral("30"), QStringLiteral("30 gg")},
                                         {QStringLiteral("60fm"), QStringLiteral("60 gg fine mese")}},
                                        [sceltaDi](const QVariant& v) { (*sceltaDi)->setValue(v); });
            *sceltaDi = scelta;
            col->addWidget(scelta);
            target = scelta->combo();
            value = [scelta] { return scelta->combo()->currentIndex(); };
        } else if (kind == QLatin1String("spin box")) {
            auto* spin = new QSpinBox;
            spin->setRange(0, 100);
            // Away from both ends of the range, so a step in either direction changes the value.
            spin->setValue(67);
            col->addWidget(spin);
            target = spin;
            value = [spin] { return spin->value(); };
        } else if (kind == QLatin1String("slider")) {
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(67);
            col->addWidget(slider);
            target = slider;
            value = [slider] { return slider->value(); };
        } else {
            auto* data = new QDateEdit(QDate(2027, 1, 28));
            col->addWidget(data);
            target = data;
            value = [data] { return data->date(); };
        }
        col->addSpacing(2000);
        QScrollArea* page = bvScorrimento(content);
        auto window = TestUi::finestra(page, QSize(600, 500));
        // A widget has focus only inside the active window, so without this the wait for
        // `hasFocus` could run out.
        QApplication::setActiveWindow(window.get());
        if (focused) {
            target->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(target->hasFocus());
        }
        // Value and scroll position are read after the focus is set, so the comparison covers the
        // effect of the wheel alone.
        const QVariant before = value();
        const int scrolled = page->verticalScrollBar()->value();
        const QPoint at = target->rect().center();
        // An angle of -120 is one notch towards the user, which scrolls a page down. The pixel
        // delta is left empty, as with an ordinary mouse wheel.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent to the control and not to the page: a wheel event that a widget ignores is passed
        // on to its parents, which is how it can reach the scroll area.
        QCoreApplication::sendEvent(target, &wheel);
        TestUi::settle();
        if (focused) {
            QVERIFY(value() != before);
            QCOMPARE(page->verticalScrollBar()->value(), scrolled);
        } else {
            QCOMPARE(value(), before);
            QVERIFY(page->verticalScrollBar()->value() > scrolled);
            // Turning the wheel must not give the control the focus either, or the next notch
            // would change its value instead of moving the page.
            QVERIFY(!target->hasFocus());
        }
    }

    // The glass button blurs what lies under it without painting itself inside its own paint.
    void glassButtonNeverRepaintsInsideItsPaint()
    {
        // Set before anything is painted: from here to the end of this test, a matching warning
        // from Qt becomes a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Recursive repaint")));
        auto* page = new GlassBackground;
        auto* b = new LiquidGlassButton([] {}, "add", QStringLiteral("Nuova fattura"), page);
        b->move(40, 40);
        b->resize(b->sizeHint());
        auto window = TestUi::finestra(page, QSize(400, 300));
        // `repaint` paints at once. This call goes through the whole window, and the later one
        // starts from the button alone, so both ways into its paint are covered.
        window->repaint();
        TestUi::settle();
        b->repaint();
        TestUi::settle();
        QVERIFY(b->isVisible());
    }
};

QTEST_MAIN(TestBvUi)
#include "test_bv_ui.moc"
