#include <QTest>
class TestSessioneEditor : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestSessioneEditor)
#include "test_sessione_editor.moc"
