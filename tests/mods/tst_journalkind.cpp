#include "mods/modoperation.h"

#include <QtTest>

Q_DECLARE_METATYPE(JournalKind)

// The kinds of journal.json and their texts: a journal written by any run reads back as the
// kind it was written as, and a text that is no kind reads as none, so that the recovery
// refuses it (tst_journal shows the refusal at a start).
class TestJournalKind : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void unknownText_data();
    void unknownText();
};

void TestJournalKind::text_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("install") << JournalKind::Install << "install";
    QTest::newRow("update") << JournalKind::Update << "update";
    QTest::newRow("remove") << JournalKind::Remove << "remove";
    QTest::newRow("layered") << JournalKind::Layered << "layered";
}

void TestJournalKind::text()
{
    QFETCH(JournalKind, kind);
    QFETCH(QString, text);
    QCOMPARE(journalKindText(kind), text);
    const std::optional<JournalKind> read = journalKindFromText(text);
    QVERIFY(read.has_value());
    QVERIFY(*read == kind);
}

void TestJournalKind::unknownText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty (no operation key)") << QString();
    QTest::newRow("capital first letter") << "Install";
    QTest::newRow("capitals") << "LAYERED";
    QTest::newRow("blank before") << " remove";
    QTest::newRow("blank after") << "update ";
    QTest::newRow("line break after") << "layered\n";
    QTest::newRow("NUL after") << QString::fromLatin1("install\0", 8);
    QTest::newRow("longer word") << "updates";
    QTest::newRow("shorter word") << "remov";
    QTest::newRow("another operation") << "repair";
    QTest::newRow("lookalike Cyrillic letters") << QString::fromUtf8("r\xD0\xB5mov\xD0\xB5"); // е is U+0435
}

void TestJournalKind::unknownText()
{
    QFETCH(QString, text);
    QVERIFY(!journalKindFromText(text).has_value());
}

QTEST_GUILESS_MAIN(TestJournalKind)
#include "tst_journalkind.moc"
