#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "theme/bv_style.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"

#include <QApplication>
#include <QFontInfo>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>

class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(BvTheme::loadFonts(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts")));
        BvTheme::install(*qApp, BvTheme::dark());
    }

    void colours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<uint>("argb");
        QTest::newRow("pink") << QColor(BvColors::pink) << 0xffff5e9cu;
        QTest::newRow("violet") << QColor(BvColors::violet) << 0xffb259f0u;
        QTest::newRow("indigo") << QColor(BvColors::indigo) << 0xff635bffu;
        QTest::newRow("green") << QColor(BvColors::green) << 0xff45d483u;
        QTest::newRow("red") << QColor(BvColors::red) << 0xffff6e6eu;
        QTest::newRow("amber") << QColor(BvColors::amber) << 0xffffb450u;
        QTest::newRow("bg") << QColor(BvColors::bg) << 0xff1f1542u;
        QTest::newRow("bgDeep") << QColor(BvColors::bgDeep) << 0xff100829u;
        QTest::newRow("surface") << QColor(BvColors::surface) << 0xff2a1a55u;
        QTest::newRow("surfaceHigh") << QColor(BvColors::surfaceHigh) << 0xff3d2870u;
        QTest::newRow("lavender") << QColor(BvColors::lavender) << 0xffb9aee0u;
        QTest::newRow("textMut") << BvColors::textMut() << 0x8cffffffu;
        QTest::newRow("textDim") << BvColors::textDim() << 0xc7ffffffu;
        QTest::newRow("glassBorder") << BvColors::glassBorder() << 0x29ffffffu;
        QTest::newRow("glassFill") << BvColors::glassFill() << 0x17ffffffu;
        QTest::newRow("neutro") << BvPalette::neutro() << 0x38ffffffu;
    }
    void colours()
    {
        QFETCH(QColor, colour);
        QFETCH(uint, argb);
        QCOMPARE(colour.rgba(), argb);
    }

    void constantsAreCompileTime()
    {
        constexpr QColor c = BvColors::pink;
        static constexpr QColor table[] = {BvColors::green, BvColors::red};
        QCOMPARE(c.rgba(), 0xffff5e9cu);
        QCOMPARE(table[1].rgba(), 0xffff6e6eu);
    }

    void schemeOfTheTheme()
    {
        const BvThemeData t = BvTheme::dark();
        QCOMPARE(t.palette.color(QPalette::Window), QColor(BvColors::bg));
        QCOMPARE(t.palette.color(QPalette::Highlight), QColor(BvColors::pink));
        QCOMPARE(t.palette.color(QPalette::HighlightedText), QColor(BvColors::black));
        QCOMPARE(t.palette.color(QPalette::Base), QColor(BvColors::surface));
        QCOMPARE(t.palette.color(QPalette::PlaceholderText), BvColors::textMut());
    }

    void textWithoutAFamilyIsPoppins()
    {
        QLabel plain(QStringLiteral("Salvadanaio"));
        QCOMPARE(QFontInfo(plain.font()).family(), QStringLiteral("Poppins"));
        QCOMPARE(QFontInfo(QFont()).family(), QStringLiteral("Poppins"));
    }

    void everyWeightHasItsFace_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("style");
        QTest::newRow("400") << 400 << QStringLiteral("Regular");
        QTest::newRow("500") << 500 << QStringLiteral("Medium");
        QTest::newRow("600") << 600 << QStringLiteral("SemiBold");
        QTest::newRow("700") << 700 << QStringLiteral("Bold");
        QTest::newRow("800") << 800 << QStringLiteral("ExtraBold");
        QTest::newRow("900") << 900 << QStringLiteral("Black");
    }
    void everyWeightHasItsFace()
    {
        QFETCH(int, weight);
        QFETCH(QString, style);
        const QFontInfo info(bvFont(14, weight));
        QCOMPARE(info.family(), QStringLiteral("Poppins"));
        QCOMPARE(info.styleName(), style);
    }

    void italianTextsForStandardControls()
    {
        QVERIFY(BvTheme::installItalian(QStringLiteral(BRIVANA_BIN_DIR "/data/translations")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
        QCOMPARE(QLocale().language(), QLocale::Italian);
        // The standard buttons Qt draws itself read in Italian.
        QDialogButtonBox pulsanti(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(pulsanti.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
        QCOMPARE(pulsanti.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salva"));
        QCOMPARE(pulsanti.button(QDialogButtonBox::Open)->text(), QStringLiteral("Apri"));
    }

    void fieldOutline_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("unfocused") << false;
        QTest::newRow("focused") << true;
    }
    void fieldOutline()
    {
        QFETCH(bool, focused);
        QLineEdit edit;
        edit.resize(240, 46);
        QStyleOptionFrame opt;
        opt.initFrom(&edit);
        opt.rect = edit.rect();
        opt.lineWidth = 1;
        opt.state |= QStyle::State_Enabled;
        if (focused)
            opt.state |= QStyle::State_HasFocus;
        QImage img(240, 46, QImage::Format_ARGB32_Premultiplied);
        img.fill(BvColors::bg);
        {
            QPainter p(&img);
            edit.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, &edit);
        }
        const QColor fill = img.pixelColor(120, 23);
        const QColor edge = img.pixelColor(0, 23);
        const QColor inner = img.pixelColor(1, 23);
        // Fill: white at 0.06 over the page.
        QVERIFY(fill.red() > BvColors::bg.red() && fill.red() < BvColors::bg.red() + 20);
        if (focused) {
            // 1.6 px of pink: the first column all pink, the second more than half.
            QVERIFY(qAbs(edge.red() - 0xff) < 8 && qAbs(edge.green() - 0x5e) < 12);
            QVERIFY(inner.red() > (fill.red() + 0xff) / 2 - 10);
            QCOMPARE(img.pixelColor(3, 23), fill);
        } else {
            // 1 px of white at 0.16, then the fill.
            QVERIFY(edge.red() > fill.red() + 20);
            QCOMPARE(inner, fill);
        }
        // The corners are rounded with radius 14: the very corner shows the page.
        QCOMPARE(img.pixelColor(1, 1), QColor(BvColors::bg));
    }

    void fieldLabelAlwaysFloatsAbove()
    {
        BvCampo campo(QStringLiteral("Email"), QStringLiteral("nome@esempio.it"));
        campo.resize(320, campo.sizeHint().height());
        campo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&campo));
        QVERIFY(campo.text().isEmpty());
        auto* label = campo.findChild<BvLabel*>();
        QVERIFY(label->geometry().bottom() < campo.edit()->geometry().top());
        QCOMPARE(label->x() + label->contentsRect().left(), campo.edit()->x() + 2);
        QCOMPARE(label->color(), QColor(BvColors::lavender));
        // Contents start 14 in and 12 down.
        QStyleOptionFrame opt;
        opt.initFrom(campo.edit());
        opt.rect = campo.edit()->rect();
        opt.lineWidth = 1;
        const QRect r = campo.edit()->style()->subElementRect(QStyle::SE_LineEditContents, &opt, campo.edit());
        QCOMPARE(r.topLeft(), QPoint(14, 12));
    }

    // The clear button is the theme's own: drawn, not found among the icon themes on disk.
    void clearButtonIsDrawnAndClears()
    {
        const QIcon icona = qApp->style()->standardIcon(QStyle::SP_LineEditClearButton);
        QVERIFY(!icona.isNull());
        const QImage img = icona.pixmap(QSize(16, 16), 1.0).toImage();
        QCOMPARE(img.size(), QSize(16, 16));
        // A light disc with the cross cut out: the rim is lit, the centre and the corners are clear.
        QVERIFY(img.pixelColor(8, 2).alpha() > 100);
        QCOMPARE(img.pixelColor(8, 8).alpha(), 0);
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(icona.pixmap(QSize(16, 16), 2.0).toImage().size(), QSize(32, 32));

        QLineEdit edit;
        edit.setClearButtonEnabled(true);
        edit.resize(240, 46);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, QStringLiteral("Rossi"));
        QToolButton* cancella = nullptr;
        for (QToolButton* b : edit.findChildren<QToolButton*>())
            if (b->isVisibleTo(&edit))
                cancella = b;
        QVERIFY(cancella);
        QTRY_VERIFY(cancella->isEnabled());
        QTest::mouseClick(cancella, Qt::LeftButton);
        QTRY_VERIFY(edit.text().isEmpty());
    }

    void passwordsHideAsBullets()
    {
        QLineEdit edit;
        QCOMPARE(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit), 0x2022);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
