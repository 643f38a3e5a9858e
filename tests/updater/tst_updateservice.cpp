/*
 * Checks the free functions behind the updater's requests: reading a number or change log from a
 * body, accepting a test server, building and ordering URLs, finding headers and vetting version
 * keys. They take plain values and return plain values, so the tests share no state and can run in
 * any order. Most are tables: a _data slot lists inputs with the expected result and its namesake
 * makes one comparison for each row. Bad input is answered with 0, false or an empty value, and
 * the tables mark where that begins.
 */
#include "updater/updateservice.h"

#include <QtTest>

using namespace UpdateService;

// The rules of talking to the update service, without a server or a window.
class TestUpdateService : public QObject
{
    Q_OBJECT

private slots:
    void changeLogNumber_data();
    void changeLogNumber();
    void rejectedBody_data();
    void rejectedBody();
    void changeLogDocument_data();
    void changeLogDocument();
    void testServerOverride_data();
    void testServerOverride();
    void requestUrls_data();
    void requestUrls();
    void serverOrder();
    void headerLookupIgnoresCase();
    void versionKey_data();
    void versionKey();
};

void TestUpdateService::changeLogNumber_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("number");

    QTest::newRow("digits") << QByteArray("42") << 42;
    QTest::newRow("white space around") << QByteArray(" \t17\r\n") << 17;
    QTest::newRow("leading zeros") << QByteArray("0009") << 9;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    // The limits of a 32-bit int are still read exactly. One step beyond them gives 0, not the
    // nearest limit and not a wrapped value.
    QTest::newRow("largest int") << QByteArray("2147483647") << 2147483647;
    // Written as a subtraction because 2147483648 without its sign does not fit an int.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("one past the largest") << QByteArray("2147483648") << 0;
    QTest::newRow("one past the smallest") << QByteArray("-2147483649") << 0;
    QTest::newRow("far too long") << QByteArray(40, '9') << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("only white space") << QByteArray(" \n") << 0;
    QTest::newRow("only a sign") << QByteArray("-") << 0;
    QTest::newRow("text") << QByteArray("404 not found") << 0;
    // The whole body has to be the number; digits at its start are not picked out.
    QTest::newRow("trailing text") << QByteArray("12abc") << 0;
    QTest::newRow("inner space") << QByteArray("1 2") << 0;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << 0;
    QTest::newRow("decimal point") << QByteArray("3.0") << 0;
    // The literal is split because \034 would be read as one octal escape. The length 5 keeps the
    // bytes after the NUL, which would otherwise end the array after "12".
    QTest::newRow("NUL inside") << QByteArray("12\0"
                                              "34",
                                              5)
                                << 0;
    // A NUL does not count as white space to be trimmed, so even one at the very end spoils the
    // number.
    QTest::newRow("NUL after") << QByteArray("12\0", 3) << 0;
    QTest::newRow("JSON number") << QByteArray("{\"n\": 3}") << 0;
}

void TestUpdateService::changeLogNumber()
{
    QFETCH(QByteArray, body);
    QFETCH(int, number);
    // Qualified because inside the class the slot of the same name hides the free function, in
    // spite of the using directive.
    QCOMPARE(UpdateService::changeLogNumber(body), number);
}

void TestUpdateService::rejectedBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("rejected");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("404 page") << QByteArray("<html><h1>404 Not Found</h1></html>") << true;
    QTest::newRow("502 page") << QByteArray("<center>502 Bad Gateway</center>") << true;
    // The marker is searched for in the whole body, so even a well-formed JSON object is rejected
    // when one of its texts contains it.
    QTest::newRow("404 anywhere") << QByteArray("{\"a\": \"x 404 Not Found y\"}") << true;
    // The search respects case. Such a body passes here and is read as 0 by changeLogNumber.
    QTest::newRow("404 in other case") << QByteArray("404 not found") << false;
    QTest::newRow("502 in other case") << QByteArray("502 BAD GATEWAY") << false;
    QTest::newRow("a number") << QByteArray("12") << false;
    // Only a body without any bytes counts as empty. White space passes this check, and
    // changeLogNumber then makes 0 of it.
    QTest::newRow("a single space") << QByteArray(" ") << false;
}

void TestUpdateService::rejectedBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, rejected);
    QCOMPARE(isRejectedBody(body), rejected);
}

void TestUpdateService::changeLogDocument_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("document");

    QTest::newRow("object") << QByteArray(R"({"1": {"text": "a"}})") << true;
    // An object without entries is still a change log; it is the outer type that counts.
    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("object in white space") << QByteArray(" \n{}\n ") << true;
    QTest::newRow("array") << QByteArray(R"([{"1": {}}])") << false;
    QTest::newRow("number") << QByteArray("12") << false;
    // The body is a JSON string whose text merely looks like an object.
    QTest::newRow("string") << QByteArray(R"("{}")") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("portal page") << QByteArray("<html><body>Sign in to the network</body></html>") << false;
    // A download that broke off must not pass as a shorter log, so the closing braces are
    // required.
    QTest::newRow("cut short") << QByteArray(R"({"1": {"text": "a")") << false;
    QTest::newRow("garbage after the object") << QByteArray("{} trailing") << false;
}

void TestUpdateService::changeLogDocument()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, document);
    QCOMPARE(isChangeLogDocument(body), document);
}

void TestUpdateService::testServerOverride_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("result");

    QTest::newRow("loopback address") << "http://127.0.0.1:8080" << QUrl("http://127.0.0.1:8080");
    // Path and query are kept at this stage; requestUrl drops them when a request's URL is built.
    QTest::newRow("localhost with path and query")
        << "http://localhost:9/some/path?x=1" << QUrl("http://localhost:9/some/path?x=1");
    QTest::newRow("no port") << "http://127.0.0.1" << QUrl("http://127.0.0.1");
    QTest::newRow("HTTPS") << "https://127.0.0.1:8080" << QUrl();
    QTest::newRow("another host") << "http://example.org:8080" << QUrl();
    // The host is matched as a whole against the two accepted names, so other loopback addresses
    // and names with the same beginning are refused.
    QTest::newRow("another loopback address") << "http://127.0.0.2" << QUrl();
    QTest::newRow("IPv6 loopback") << "http://[::1]:8080" << QUrl();
    QTest::newRow("a host that starts like localhost") << "http://localhost.example.org" << QUrl();
    QTest::newRow("ftp") << "ftp://127.0.0.1" << QUrl();
    QTest::newRow("no scheme") << "127.0.0.1:8080" << QUrl();
    QTest::newRow("empty") << "" << QUrl();
}

void TestUpdateService::testServerOverride()
{
    QFETCH(QString, text);
    QFETCH(QUrl, result);
    // Qualified for the same reason as in changeLogNumber: the slot hides the function.
    QCOMPARE(UpdateService::testServerOverride(text), result);
}

void TestUpdateService::requestUrls_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<int>("id");
    QTest::addColumn<QUrl>("url");

    const QUrl update = updateServerBase();
    // A failed comparison returns from this slot before any row is added, so wrong server bases
    // show up here first.
    QCOMPARE(update.scheme(), QStringLiteral("http"));
    QCOMPARE(update.port(), 666);
    QCOMPARE(webSiteBase().scheme(), QStringLiteral("https"));
    // QUrl reports -1 when the URL names no port, which leaves the default one of HTTPS.
    QCOMPARE(webSiteBase().port(), -1);

    QTest::newRow("game number") << update << 1 << QUrl("http://update.zelmora.ru:666/zel/gamecljsonnum");
    QTest::newRow("launcher number") << update << 2
                                     << QUrl("http://update.zelmora.ru:666/zel/launchcljsonnum");
    QTest::newRow("game log") << webSiteBase() << 3 << QUrl("https://zelmora.ru/zel/fixcljson");
    QTest::newRow("launcher log") << webSiteBase() << 4 << QUrl("https://zelmora.ru/zel/launchcljson");
    // requestUrl joins whatever it is given, even an archive path on the plain-HTTP base. Leaving
    // that server out for archives is up to the list that Updater::requestUrls returns.
    QTest::newRow("game patch") << update << 5 << QUrl("http://update.zelmora.ru:666/zel/download_fix/");
    QTest::newRow("launcher update") << update << 6
                                     << QUrl("http://update.zelmora.ru:666/zel/download_launcher/");
    // The request path replaces the base's own instead of being appended: /base/dir/ goes, and so
    // do the query and the fragment.
    QTest::newRow("the base's path and query dropped") << QUrl("http://127.0.0.1:4000/base/dir/?q=1#part")
                                                       << 3 << QUrl("http://127.0.0.1:4000/zel/fixcljson");
}

void TestUpdateService::requestUrls()
{
    QFETCH(QUrl, base);
    QFETCH(int, id);
    QFETCH(QUrl, url);
    QCOMPARE(requestUrl(base, requestPath(id)), url);
}

void TestUpdateService::serverOrder()
{
    QCOMPARE(serverBases(0), QList<QUrl>({updateServerBase(), webSiteBase()}));
    QCOMPARE(serverBases(1), QList<QUrl>({webSiteBase(), updateServerBase()}));
    // Any other number than 0, a negative one included, should act like 1; -4 stands for the odd
    // values a settings file may hold.
    QCOMPARE(serverBases(-4), QList<QUrl>({webSiteBase(), updateServerBase()}));
}

void TestUpdateService::headerLookupIgnoresCase()
{
    // One key in lower case and one in the usual spelling, since header names may come either way
    // while the map itself compares them exactly.
    const QMap<QByteArray, QByteArray> headers {{"x-file-checksum", "abc"}, {"X-File-Name", "patch.zip"}};
    QCOMPARE(headerValue(headers, "X-File-Checksum"), QByteArray("abc"));
    QCOMPARE(headerValue(headers, "X-FILE-NAME"), QByteArray("patch.zip"));
    // A header that is missing gives an empty value, the same as one sent without content.
    QCOMPARE(headerValue(headers, "X-File-Size"), QByteArray());
    QCOMPARE(headerValue({}, "X-File-Name"), QByteArray());
}

void TestUpdateService::versionKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("one digit") << "7" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("leading zeros") << "0042" << true;
    // The limit is on the number of digits, not on the value: ten digits are refused although
    // 1000000000 would fit an int. Nine digits always fit.
    QTest::newRow("nine digits") << "999999999" << true;
    QTest::newRow("ten digits") << "1000000000" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("sign") << "+5" << false;
    QTest::newRow("negative") << "-5" << false;
    QTest::newRow("space") << " 5" << false;
    // A key becomes the last part of a download URL, so characters that could change its path or
    // query are refused.
    QTest::newRow("path") << "../x" << false;
    QTest::newRow("query") << "1?y" << false;
    QTest::newRow("encoded slash") << "1%2F2" << false;
    // Unicode counts these as digits too, and a check such as QChar::isDigit would let them in.
    // Only 0 to 9 are meant.
    QTest::newRow("Arabic-Indic digits") << "١٢" << false;
    QTest::newRow("full-width digits") << "１２" << false;
}

void TestUpdateService::versionKey()
{
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    QCOMPARE(isVersionKey(key), accepted);
}

// Creates just a core application, so these tests also run where there is no display.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
