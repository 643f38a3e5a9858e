/*
 * Builds the content of a demo mod service in memory: mods with archives, manifests and pictures,
 * their statistics and comments, and game and launcher releases. build() fills the members in a
 * fixed order, because the catalog entries need the comment counts and the compatibility patch
 * needs the archive digests from the catalog. Digests, sizes and file names are computed from the
 * generated bytes, so the documents agree with the archives. Afterwards the body methods and
 * find() only read: some documents are stored ready-made, while details, comment pages, statistics
 * and updates become JSON when asked for.
 */
#include "tools/democontent.h"

#include "core/digest.h"
#include "tests/support/zipfixture.h"
#include "tools/demoimages.h"
#include "tools/samplegame.h"

#include <QJsonDocument>
#include <QSize>

#include <algorithm>

namespace {

// Goes into each catalog entry as current_game_version.
const QString kServerGameVersion = SampleGame::kVersion;
// ZipFixture stamps every entry with this time; the file lists report what the archives hold.
const QString kArchiveEntryTime = QStringLiteral("2024-01-01 12:00:00");

// Seed, size and format are passed on to DemoImages::draw(). The format also becomes the extension
// of the file name and decides the media type.
struct Picture
{
    int seed;
    QByteArray format; // "png", "jpg", "webp"
    QSize size;
};

// The handwritten facts of one mod, from which addMods() derives the archive, the manifest, the
// catalog entry, the statistics and the details. Sizes, digests and comment counts have no member
// here because they are computed.
struct ModSpec
{
    QString slug;
    QString nameRu;
    QString nameEn;
    QString descriptionRu;
    QString descriptionEn;
    QString author;
    QString version;
    QString gameVersion;
    // Written by hand and not derived from gameVersion, so the two must be kept in step, also when
    // the version of the sample game changes.
    QString gameStatus;
    bool requiresNewGame = false;
    QString dateAdded;
    QString dateEdited;
    int downloads = 0; // as the catalog publishes it
    // The statistics and the detail documents report downloads plus this number, so they run ahead
    // of the catalog: sea-charts has 1520 there and 1520 + 14 = 1534 in the other two.
    int newDownloads = 0; // since the catalog was published
    int ratingCount = 0;
    double ratingAverage = 0;
    int reviewCount = 0;
    int iconSeed = -1; // -1: no icon, the windows paint their placeholder
    QList<Picture> screenshots;
    // Path inside the archive and content, in the order in which they are packed and listed.
    QList<QPair<QString, QByteArray>> files;
};

// The last line gets its line end too, and an empty list gives an empty text.
QByteArray crlf(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
    return text;
}

// The sample game's file with one whole line replaced: how a mod changes a game file.
QByteArray withLine(const QString &path, const QString &line, const QString &replacement)
{
    QByteArray text = SampleGame::file(path);
    // The line ends on both sides make this match whole lines only, so a longer line that merely
    // contains the text is left alone. The first line of a file has no line end before it and
    // cannot be replaced this way.
    const QByteArray from = "\r\n" + line.toUtf8() + "\r\n";
    const int at = text.indexOf(from);
    // The second search starts one byte after the first hit, because two equal neighbouring lines
    // share the line end between them. A search from behind the hit would miss the second one.
    Q_ASSERT_X(at >= 0 && text.indexOf(from, at + 1) < 0, "withLine", "the line must occur once");
    return text.replace(at, from.size(), "\r\n" + replacement.toUtf8() + "\r\n");
}

// Between them the mods cover a shared file that can be merged, a file that a game patch changes
// too, old, future and unknown game versions, a missing icon and a mod that needs a new game.
// Slugs must be unique, since the catalog and the resources are keyed by them. Some are repeated
// elsewhere: addComments() names sea-charts, trade-winds and swift-sloops, and build() names
// old-cannons and grand-campaign.
QList<ModSpec> modSpecs()
{
    const QString ships = SampleGame::kSharedTextFile;
    const QString weather = SampleGame::kPatchedScript;
    QList<ModSpec> mods;

    ModSpec charts;
    charts.slug = QStringLiteral("sea-charts");
    charts.nameRu = QStringLiteral("Морские карты Архипелага");
    charts.nameEn = QStringLiteral("Archipelago sea charts");
    charts.descriptionRu = QStringLiteral(
        "Подробные карты всех островов Архипелага: мели, течения и удобные бухты.\n\n"
        "Карта открывается в каюте капитана и в порту. Совместима с остальными модами каталога.");
    charts.descriptionEn = QStringLiteral(
        "Detailed charts of every island of the Archipelago: shoals, currents and sheltered bays.\n\n"
        "The chart opens in the captain's cabin and in port. Works with the other mods of the catalog.");
    charts.author = QStringLiteral("NavigatorIlya");
    charts.version = QStringLiteral("2.1");
    charts.gameVersion = SampleGame::kVersion;
    charts.gameStatus = QStringLiteral("current");
    charts.dateAdded = QStringLiteral("2026-06-02T10:00:00Z");
    charts.dateEdited = QStringLiteral("2026-09-20T18:30:00Z");
    charts.downloads = 1520;
    charts.newDownloads = 14;
    charts.ratingCount = 23;
    charts.ratingAverage = 4.7;
    charts.reviewCount = 9;
    charts.iconSeed = 1;
    // The three formats together in one mod. If Qt has no writer for one of them, addMods() fails
    // and with it the whole build.
    charts.screenshots = {
        {11, "png", QSize(960, 540)}, {12, "jpg", QSize(960, 540)}, {13, "webp", QSize(960, 540)}};
    charts.files = {
        {QStringLiteral("RESOURCE/INI/interfaces/charts.ini"),
         crlf({QStringLiteral("[Chart]"), QStringLiteral("MapScale = 1.25"), QStringLiteral("Zoom = 4")})},
        {QStringLiteral("Program/interface/charts.c"),
         crlf({QStringLiteral("void Charts_Open()"), QStringLiteral("{"),
               QStringLiteral("    Interface_Show(\"charts\");"), QStringLiteral("}")})},
        {QStringLiteral("RESOURCE/Textures/charts/archipelago.tga"), SampleGame::texture(1)}};
    mods.append(charts);

    ModSpec sloops;
    sloops.slug = QStringLiteral("swift-sloops");
    sloops.nameRu = QStringLiteral("Быстрые шлюпы");
    sloops.nameEn = QStringLiteral("Swift sloops");
    sloops.descriptionRu =
        QStringLiteral("Шлюпы получают новое парусное вооружение и идут быстрее в бейдевинд.");
    sloops.descriptionEn = QStringLiteral("Sloops get a new rig and sail faster close-hauled.");
    sloops.author = QStringLiteral("Boatswain Grey");
    sloops.version = QStringLiteral("1.3");
    sloops.gameVersion = SampleGame::kVersion;
    sloops.gameStatus = QStringLiteral("current");
    sloops.dateAdded = QStringLiteral("2026-07-14T08:45:00Z");
    sloops.dateEdited = sloops.dateAdded;
    sloops.downloads = 640;
    sloops.newDownloads = 12;
    sloops.ratingCount = 11;
    sloops.ratingAverage = 4.2;
    sloops.reviewCount = 4;
    sloops.iconSeed = 2;
    sloops.screenshots = {{21, "png", QSize(960, 540)}};
    // The archive holds the complete table with one line changed, not just that line.
    // heavy-frigates ships the same table with other lines changed, so both differ from the game's
    // file in separate places.
    sloops.files = {{ships, withLine(ships, QStringLiteral("speed = 13.0"), QStringLiteral("speed = 14.5"))},
                    {QStringLiteral("RESOURCE/INI/sloop_rigging.ini"),
                     crlf({QStringLiteral("[Rigging]"), QStringLiteral("Sails = gaff")})}};
    mods.append(sloops);

    ModSpec frigates;
    frigates.slug = QStringLiteral("heavy-frigates");
    frigates.nameRu = QStringLiteral("Тяжёлые фрегаты");
    frigates.nameEn = QStringLiteral("Heavy frigates");
    frigates.descriptionRu = QStringLiteral(
        "Фрегаты получают усиленный корпус и четыре дополнительных орудия. Меняет другие строки "
        "того же файла, что и «Быстрые шлюпы»: лаунчер объединит их сам.");
    frigates.descriptionEn = QStringLiteral(
        "Frigates get a stronger hull and four more guns. Changes other lines of the same file as "
        "Swift sloops: the launcher merges the two by itself.");
    frigates.author = QStringLiteral("Штурман Лиза");
    frigates.version = QStringLiteral("1.0.2");
    frigates.gameVersion = SampleGame::kVersion;
    frigates.gameStatus = QStringLiteral("current");
    frigates.dateAdded = QStringLiteral("2026-07-20T19:10:00Z");
    frigates.dateEdited = frigates.dateAdded;
    frigates.downloads = 810;
    frigates.newDownloads = 9;
    frigates.ratingCount = 14;
    frigates.ratingAverage = 4.5;
    frigates.reviewCount = 6;
    frigates.iconSeed = 3;
    frigates.screenshots = {{31, "png", QSize(960, 540)}, {32, "jpg", QSize(960, 540)}};
    // withLine() reads the sample game's file anew on each call, so a second call would lose the
    // first change.
    QByteArray frigateTable = withLine(ships, QStringLiteral("hull = 3200"), QStringLiteral("hull = 4000"));
    // Works on the text that already has the new hull value. replace() changes each match and
    // leaves the text alone when there is none.
    frigateTable.replace("\r\ncannons = 32\r\n", "\r\ncannons = 36\r\n");
    frigates.files = {{ships, frigateTable},
                      {QStringLiteral("Program/battle/frigate_tactics.c"),
                       crlf({QStringLiteral("#define FRIGATE_BROADSIDE 18")})}};
    mods.append(frigates);

    ModSpec winds;
    winds.slug = QStringLiteral("trade-winds");
    winds.nameRu = QStringLiteral("Пассаты");
    winds.nameEn = QStringLiteral("Trade winds");
    winds.descriptionRu =
        QStringLiteral("Сильные постоянные ветра над открытым морем. Меняет сценарий погоды игры: "
                       "патч игры 1.0.0.6 меняет тот же файл.");
    winds.descriptionEn =
        QStringLiteral("Strong steady winds over the open sea. Changes the game's weather script, "
                       "which game patch 1.0.0.6 changes too.");
    winds.author = QStringLiteral("old_salt");
    winds.version = QStringLiteral("0.9.4");
    winds.gameVersion = SampleGame::kVersion;
    winds.gameStatus = QStringLiteral("current");
    winds.dateAdded = QStringLiteral("2026-08-09T11:00:00Z");
    winds.dateEdited = QStringLiteral("2026-09-18T07:40:00Z");
    winds.downloads = 433;
    winds.newDownloads = 5;
    winds.ratingCount = 8;
    winds.ratingAverage = 3.9;
    winds.reviewCount = 3;
    winds.iconSeed = 4;
    winds.screenshots = {{41, "webp", QSize(960, 540)}};
    winds.files = {
        {weather,
         withLine(weather, QStringLiteral("#define WIND_MAX 18.0"), QStringLiteral("#define WIND_MAX 26.0"))},
        {QStringLiteral("RESOURCE/INI/winds.ini"),
         crlf({QStringLiteral("[TradeWinds]"), QStringLiteral("Direction = east"),
               QStringLiteral("Strength = 0.8")})}};
    mods.append(winds);

    ModSpec cannons;
    cannons.slug = QStringLiteral("old-cannons");
    cannons.nameRu = QStringLiteral("Старые пушки");
    cannons.nameEn = QStringLiteral("Old cannons");
    cannons.descriptionRu =
        QStringLiteral("Бронзовые пушки прошлого века. Сделан для игры 1.0.0.2 и давно не "
                       "обновлялся.");
    cannons.descriptionEn =
        QStringLiteral("Bronze cannons of the past century. Made for game 1.0.0.2 and not "
                       "updated since.");
    cannons.author = QStringLiteral("Капитан Блад");
    cannons.version = QStringLiteral("1.0");
    // A fixed version instead of SampleGame::kVersion, so this mod stays behind when the sample
    // game moves on. The same goes for the later version given to new-horizons.
    cannons.gameVersion = QStringLiteral("1.0.0.2");
    cannons.gameStatus = QStringLiteral("outdated");
    cannons.dateAdded = QStringLiteral("2026-02-11T09:00:00Z");
    cannons.dateEdited = cannons.dateAdded;
    cannons.downloads = 2210;
    cannons.newDownloads = 3;
    cannons.ratingCount = 7;
    cannons.ratingAverage = 3.1;
    cannons.reviewCount = 2;
    cannons.iconSeed = 5;
    cannons.files = {{QStringLiteral("Program/battle/cannons_bronze.c"),
                      crlf({QStringLiteral("#define BRONZE_RELOAD 30.0")})},
                     {QStringLiteral("RESOURCE/INI/cannons.ini"),
                      crlf({QStringLiteral("[Bronze]"), QStringLiteral("Range = 520")})}};
    mods.append(cannons);

    ModSpec horizons;
    horizons.slug = QStringLiteral("new-horizons");
    horizons.nameRu = QStringLiteral("Новые горизонты");
    horizons.nameEn = QStringLiteral("New horizons");
    horizons.descriptionRu =
        QStringLiteral("Три новых острова на востоке карты. Сделан для следующей версии игры "
                       "1.0.1.0.");
    horizons.descriptionEn =
        QStringLiteral("Three new islands in the east of the map. Made for the next game "
                       "version, 1.0.1.0.");
    horizons.author = QStringLiteral("Zelmora team");
    horizons.version = QStringLiteral("0.3-beta");
    horizons.gameVersion = QStringLiteral("1.0.1.0");
    horizons.gameStatus = QStringLiteral("future");
    horizons.dateAdded = QStringLiteral("2026-10-02T15:00:00Z");
    horizons.dateEdited = horizons.dateAdded;
    horizons.downloads = 35;
    horizons.newDownloads = 4;
    // The rating and review members keep their zeros, so this mod is published without any rating.
    horizons.iconSeed = 6;
    // Larger than the card shows: it is scaled down.
    horizons.screenshots = {{61, "png", QSize(1920, 1080)}};
    horizons.files = {
        {QStringLiteral("RESOURCE/INI/horizons.ini"),
         crlf({QStringLiteral("[Islands]"), QStringLiteral("Count = 3")})},
        {QStringLiteral("Program/horizons/islands.c"), crlf({QStringLiteral("void Horizons_Init() {}")})}};
    mods.append(horizons);

    ModSpec ghosts;
    ghosts.slug = QStringLiteral("ghost-fleet");
    ghosts.nameRu = QStringLiteral("Призрачный флот");
    ghosts.nameEn = QStringLiteral("Ghost fleet");
    ghosts.descriptionRu =
        QStringLiteral("В тумане у южных островов встречается корабль-призрак. Автор не указал "
                       "версию игры.");
    ghosts.descriptionEn =
        QStringLiteral("A ghost ship sails the fog near the southern islands. The author gave no "
                       "game version.");
    ghosts.author = QStringLiteral("Quartermaster");
    ghosts.version = QStringLiteral("1.1");
    // gameVersion, iconSeed and screenshots keep their defaults. addMods() therefore writes no
    // icon key for this mod and an empty list of images.
    ghosts.gameStatus = QStringLiteral("unknown");
    ghosts.dateAdded = QStringLiteral("2026-04-18T21:13:00Z");
    ghosts.dateEdited = ghosts.dateAdded;
    ghosts.downloads = 120;
    ghosts.newDownloads = 1;
    ghosts.ratingCount = 2;
    ghosts.ratingAverage = 4.0;
    ghosts.reviewCount = 1;
    ghosts.files = {
        {QStringLiteral("Program/ships/ghost_fleet.c"), crlf({QStringLiteral("void GhostFleet_Spawn() {}")})},
        {QStringLiteral("RESOURCE/Textures/ships/ghost_sail.tga"), SampleGame::texture(7)}};
    mods.append(ghosts);

    ModSpec campaign;
    campaign.slug = QStringLiteral("grand-campaign");
    campaign.nameRu = QStringLiteral("Большая кампания");
    campaign.nameEn = QStringLiteral("Grand campaign");
    campaign.descriptionRu =
        QStringLiteral("Новая сюжетная линия на сорок заданий. Для неё нужно начать новую "
                       "игру: старые сохранения не подойдут.");
    campaign.descriptionEn =
        QStringLiteral("A new story line of forty quests. It needs a new game: existing saves "
                       "will not work.");
    campaign.author = QStringLiteral("Zelmora team");
    campaign.version = QStringLiteral("3.0");
    campaign.gameVersion = SampleGame::kVersion;
    campaign.gameStatus = QStringLiteral("current");
    // The only mod that sets this. The flag reaches the manifest, the catalog entry and the detail
    // documents.
    campaign.requiresNewGame = true;
    campaign.dateAdded = QStringLiteral("2026-03-05T12:00:00Z");
    campaign.dateEdited = QStringLiteral("2026-08-30T16:20:00Z");
    campaign.downloads = 3050;
    campaign.newDownloads = 21;
    campaign.ratingCount = 41;
    campaign.ratingAverage = 4.9;
    campaign.reviewCount = 17;
    campaign.iconSeed = 8;
    campaign.screenshots = {
        {81, "png", QSize(960, 540)}, {82, "png", QSize(960, 540)}, {83, "png", QSize(960, 540)}};
    campaign.files = {
        {QStringLiteral("Program/campaign/grand.c"), crlf({QStringLiteral("void Grand_Start() {}")})},
        {QStringLiteral("RESOURCE/INI/campaign.ini"),
         crlf({QStringLiteral("[Campaign]"), QStringLiteral("Quests = 40")})},
        {QStringLiteral("RESOURCE/INI/texts/russian/campaign.txt"),
         crlf({QStringLiteral("Title {Большая кампания}")})},
        {QStringLiteral("RESOURCE/INI/texts/english/campaign.txt"),
         crlf({QStringLiteral("Title {Grand campaign}")})}};
    mods.append(campaign);

    return mods;
}

// toJson() writes UTF-8, so the Russian texts go out as they are.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// The 64 hex digits as text, ready for JSON values and file names.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hexOf(Digest::Sha256, bytes));
}

const QByteArray kJson = QByteArrayLiteral("application/json");

// For jpg the media type differs from the name of the format; png and webp are appended unchanged.
QByteArray mediaType(const QByteArray &format)
{
    if (format == "jpg")
        return QByteArrayLiteral("image/jpeg");
    return "image/" + format;
}

QString webPage(const QJsonObject &entry)
{
    const QString name = entry.value(QStringLiteral("name_en")).toString().toHtmlEscaped();
    // The text is escaped first and its line breaks are replaced afterwards. The other way round,
    // the inserted break tags would be escaped too and show up as text.
    const QString description = entry.value(QStringLiteral("descriptions"))
                                    .toObject()
                                    .value(QStringLiteral("en"))
                                    .toString()
                                    .toHtmlEscaped()
                                    .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // Both texts go in through a single arg() call, which fills the two placeholders in one pass.
    // With chained calls, a percent sign and digit inside the name could be taken for the next
    // placeholder.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body style=\"background:#14242d;color:#edf8f7;font-family:sans-serif\">"
               "<h1>%1</h1><p>%2</p><p id=\"comments\">The demo mod service has no web discussion.</p>"
               "</body></html>\n")
        .arg(name, description);
}

} // namespace

// Can be called again: the containers that addMods() fills by insertion are emptied here,
// addComments() empties its own list, the release lists are assigned as a whole and the patch
// replaces the entry under its key. When it returns false the content is incomplete, and error, if
// not null, holds the reason.
bool DemoContent::build(QString *error)
{
    m_catalog = QJsonObject();
    m_statistics = QJsonObject();
    m_details.clear();
    m_resources.clear();
    // Has to run before addMods(), which writes commentCount() into each catalog entry; in the
    // reverse order a first build would publish counts of 0.
    addComments();
    if (!addMods(error))
        return false;
    // Serialised only now that the last mod is in the catalog. A later change to m_catalog would
    // not reach this stored body, whereas updatesBody() would pick it up.
    m_catalogBody = json(m_catalog);
    addReleases();

    // A compatibility patch as the updates feed announces it; the compatibility answer
    // offers none, because the demo mods that share a file merge by themselves.
    const QJsonObject cannons = m_catalog.value(QStringLiteral("old-cannons")).toObject();
    const QJsonObject campaign = m_catalog.value(QStringLiteral("grand-campaign")).toObject();
    // Takes the names and the digest from the catalog entry, so the patch refers to exactly the
    // archives that were just built. A slug that is not in the catalog would give an empty entry,
    // which is why both mods must stay in modSpecs().
    const auto required = [](const QString &slug, const QJsonObject &entry) {
        return QJsonObject {{QStringLiteral("slug"), slug},
                            {QStringLiteral("name"), entry.value(QStringLiteral("name"))},
                            {QStringLiteral("name_ru"), entry.value(QStringLiteral("name_ru"))},
                            {QStringLiteral("name_en"), entry.value(QStringLiteral("name_en"))},
                            {QStringLiteral("archive_sha256"), entry.value(QStringLiteral("hash"))}};
    };
    m_patches.insert(QStringLiteral("old-cannons-campaign-patch"),
                     QJsonObject {
                         {QStringLiteral("slug"), QStringLiteral("old-cannons-campaign-patch")},
                         {QStringLiteral("category"), QStringLiteral("compatibility_patch")},
                         {QStringLiteral("name"), QStringLiteral("Старые пушки + Большая кампания")},
                         {QStringLiteral("name_ru"), QStringLiteral("Старые пушки + Большая кампания")},
                         {QStringLiteral("name_en"), QStringLiteral("Old cannons + Grand campaign")},
                         {QStringLiteral("author"), QStringLiteral("Zelmora team")},
                         {QStringLiteral("version"), QStringLiteral("1.0")},
                         {QStringLiteral("game_version"), SampleGame::kVersion},
                         {QStringLiteral("requires_new_game"), false},
                         {QStringLiteral("requires"),
                          QJsonArray {required(QStringLiteral("old-cannons"), cannons),
                                      required(QStringLiteral("grand-campaign"), campaign)}},
                         {QStringLiteral("date_added"), QStringLiteral("2026-09-25T10:00:00Z")},
                         {QStringLiteral("date_edited"), QStringLiteral("2026-09-25T10:00:00Z")},
                     });
    return true;
}

// Takes the mods one by one: packs the archive, describes the same files in the manifest and the
// file list, draws the pictures and finally writes the catalog entry and the documents that copy
// from it. It stops at the first picture that cannot be encoded, and the mods before it stay in
// the containers.
bool DemoContent::addMods(QString *error)
{
    for (const ModSpec &spec : modSpecs()) {
        ZipFixture zip;
        // Two descriptions of the same files: records go into the manifest with a digest for each
        // file, listed goes into the file list with a time instead.
        QJsonArray records;
        QJsonArray listed;
        for (const auto &file : spec.files) {
            zip.addFile(file.first.toUtf8(), file.second);
            records.append(QJsonObject {{QStringLiteral("path"), file.first},
                                        {QStringLiteral("hash"), sha256(file.second)},
                                        {QStringLiteral("size"), file.second.size()}});
            listed.append(QJsonObject {{QStringLiteral("path"), file.first},
                                       {QStringLiteral("modified_at"), kArchiveEntryTime},
                                       {QStringLiteral("size"), file.second.size()}});
        }
        // The digest and the size are taken from these finished bytes. A file added to the zip
        // after this point would be missing from the archive that is stored.
        const QByteArray archive = zip.toBytes();
        const QString archiveHash = sha256(archive);
        // The service names its files after the slug and the archive's digest, and so does
        // the manifest's mod_slug; the engine reads that form as the bare slug.
        const QString baseName = spec.slug + QLatin1Char('_') + archiveHash.left(32);
        // baseName carries the first 32 of the 64 hex digits, so sea-charts becomes the slug, an
        // underscore and 32 digits; the hash in the catalog entry keeps all 64. A changed file in
        // a mod therefore changes the names of its manifest and archive as well.
        const QJsonObject manifest {{QStringLiteral("mod_slug"), baseName},
                                    {QStringLiteral("requires_new_game"), spec.requiresNewGame},
                                    {QStringLiteral("files"), records}};
        // The keys are the names that find() is asked for. Manifests and archives are stored under
        // the same names that the catalog entry gives as manifest and filename; file lists and web
        // pages go by the bare slug, pictures by their file name.
        m_resources[Manifest].insert(baseName + QStringLiteral(".json"), {json(manifest), kJson});
        m_resources[Archive].insert(baseName + QStringLiteral(".zip"),
                                    {archive, QByteArrayLiteral("application/zip")});
        m_resources[FileList].insert(spec.slug,
                                     {json(QJsonObject {{QStringLiteral("files"), listed}}), kJson});

        // Stays empty for a mod without an icon, and the entry then gets no icon key at all.
        QString iconName;
        if (spec.iconSeed >= 0) {
            iconName = spec.slug + QStringLiteral("-icon.png");
            const QByteArray icon =
                DemoImages::draw(DemoImages::Kind::Icon, spec.iconSeed, QSize(128, 128), "png");
            // No bytes are taken to mean that the picture could not be encoded; the screenshots
            // below are handled in the same way.
            if (icon.isEmpty()) {
                // The caller may pass null and then learns only that the build failed.
                if (error)
                    *error = QStringLiteral("Cannot encode the PNG icon %1").arg(iconName);
                return false;
            }
            m_resources[Image].insert(iconName, {icon, mediaType("png")});
        }
        QJsonArray images;
        for (int i = 0; i < spec.screenshots.size(); ++i) {
            const Picture &picture = spec.screenshots.at(i);
            // Names count from 1 and start with the slug, which keeps them apart between mods:
            // sea-charts-1.png, sea-charts-2.jpg and sea-charts-3.webp.
            const QString name =
                QStringLiteral("%1-%2.%3").arg(spec.slug).arg(i + 1).arg(QString::fromLatin1(picture.format));
            const QByteArray bytes =
                DemoImages::draw(DemoImages::Kind::Screenshot, picture.seed, picture.size, picture.format);
            if (bytes.isEmpty()) {
                if (error)
                    *error = QStringLiteral("Cannot encode the screenshot %1: Qt has no %2 image writer (the "
                                            "qt5-image-formats-plugins package brings WebP)")
                                 .arg(name, QString::fromLatin1(picture.format));
                return false;
            }
            m_resources[Image].insert(name, {bytes, mediaType(picture.format)});
            images.append(name);
        }

        // Replies are included: sea-charts gets 11, although only 5 of those comments start a
        // thread.
        const int comments = commentCount(spec.slug);
        // The plain name and description repeat the Russian texts next to the fields for each
        // language. is_current is computed from the status, so the two cannot contradict each
        // other. The slug is not part of the entry, because it is the key under which the entry is
        // stored.
        QJsonObject entry {
            {QStringLiteral("name"), spec.nameRu},
            {QStringLiteral("name_ru"), spec.nameRu},
            {QStringLiteral("name_en"), spec.nameEn},
            {QStringLiteral("description"), spec.descriptionRu},
            {QStringLiteral("descriptions"),
             QJsonObject {{QStringLiteral("ru"), spec.descriptionRu},
                          {QStringLiteral("en"), spec.descriptionEn}}},
            {QStringLiteral("author"), spec.author},
            {QStringLiteral("category"), QStringLiteral("mod")},
            {QStringLiteral("version"), spec.version},
            {QStringLiteral("game_version"), spec.gameVersion},
            {QStringLiteral("current_game_version"), kServerGameVersion},
            {QStringLiteral("game_status"), spec.gameStatus},
            {QStringLiteral("is_current"), spec.gameStatus == QLatin1String("current")},
            {QStringLiteral("requires_new_game"), spec.requiresNewGame},
            {QStringLiteral("hash"), archiveHash},
            {QStringLiteral("size"), archive.size()},
            {QStringLiteral("manifest"), baseName + QStringLiteral(".json")},
            {QStringLiteral("filename"), baseName + QStringLiteral(".zip")},
            {QStringLiteral("date_added"), spec.dateAdded},
            {QStringLiteral("date_edited"), spec.dateEdited},
            {QStringLiteral("downloads"), spec.downloads},
            {QStringLiteral("rating_count"), spec.ratingCount},
            {QStringLiteral("rating_average"), spec.ratingAverage},
            {QStringLiteral("review_count"), spec.reviewCount},
            {QStringLiteral("comment_count"), comments},
            {QStringLiteral("images"), images},
        };
        if (!iconName.isEmpty())
            entry.insert(QStringLiteral("icon"), iconName);
        m_catalog.insert(spec.slug, entry);

        // One object for the statistics and for both detail documents, so these report the same
        // numbers.
        const QJsonObject counters {{QStringLiteral("downloads"), spec.downloads + spec.newDownloads},
                                    {QStringLiteral("rating_count"), spec.ratingCount},
                                    {QStringLiteral("rating_average"), spec.ratingAverage},
                                    {QStringLiteral("review_count"), spec.reviewCount}};
        m_statistics.insert(spec.slug, counters);

        // The detail documents repeat the catalog's compatibility data exactly, so showing a
        // mod never makes the engine refresh the catalog.
        for (const QString &language : {QStringLiteral("ru"), QStringLiteral("en")}) {
            const bool english = language == QLatin1String("en");
            // Starts from the counters and not from the catalog entry. The keys copied below leave
            // the counters out, so the older download number of the catalog cannot replace the
            // newer one.
            QJsonObject detail = counters;
            for (const char *key :
                 {"date_added", "date_edited", "author", "version", "game_version", "current_game_version",
                  "game_status", "is_current", "requires_new_game", "comment_count", "icon", "images"}) {
                const QString name = QString::fromLatin1(key);
                // Of these keys only icon can be absent from the entry, and it then stays absent
                // here too.
                if (entry.contains(name))
                    detail.insert(name, entry.value(name));
            }
            detail.insert(QStringLiteral("slug"), spec.slug);
            detail.insert(QStringLiteral("description_lang"), language);
            detail.insert(QStringLiteral("name"), english ? spec.nameEn : spec.nameRu);
            detail.insert(QStringLiteral("description"), english ? spec.descriptionEn : spec.descriptionRu);
            // detailBody() puts the same key together. The line break separates the two parts, as
            // it occurs in neither of them.
            m_details.insert(spec.slug + QLatin1Char('\n') + language, detail);
        }
        // Made from the catalog entry, so the page shows the English name and description
        // published there. There is one page for each mod, whatever the language.
        m_resources[WebPage].insert(spec.slug,
                                    {webPage(entry).toUtf8(), QByteArrayLiteral("text/html; charset=utf-8")});
    }
    return true;
}

// Fills both release lists, oldest release first. Archives are built here for the game releases
// only; the launcher releases get just their version, date and texts.
void DemoContent::addReleases()
{
    // Sets what both kinds of release have in common. The flags and the archive members keep their
    // defaults until the code below sets them.
    const auto release = [](int key, const QString &version, const QString &date, const QString &text,
                            const QString &textEn) {
        DemoRelease entry;
        entry.key = key;
        entry.version = version;
        entry.date = date;
        entry.text = text;
        entry.textEn = textEn;
        return entry;
    };

    m_gameReleases = {
        release(1, QStringLiteral("1.0.0.1"), QStringLiteral("10.02.2026"),
                QStringLiteral(
                    "Новая основа игры: только полная установка, старые версии до неё не обновляются."),
                QStringLiteral(
                    "A new game base: full installation only, older versions cannot be patched to it.")),
        release(2, QStringLiteral("1.0.0.2"), QStringLiteral("15.03.2026"),
                QStringLiteral("Исправлены вылеты при загрузке сохранений."),
                QStringLiteral("Fixed crashes when loading saves.")),
        release(3, QStringLiteral("1.0.0.3"), QStringLiteral("28.04.2026"),
                QStringLiteral("Переработана экономика колоний."),
                QStringLiteral("The colony economy was reworked.")),
        release(4, QStringLiteral("1.0.0.4"), QStringLiteral("30.06.2026"),
                QStringLiteral("Новые модели фрегатов, исправления интерфейса."),
                QStringLiteral("New frigate models, interface fixes.")),
        release(5, SampleGame::kVersion, SampleGame::kVersionDate,
                QStringLiteral("Погода и ветер в открытом море."),
                QStringLiteral("Weather and wind on the open sea.")),
        release(6, QStringLiteral("1.0.0.6"), QStringLiteral("05.10.2026"),
                QStringLiteral("Штиль у экватора: слабый ветер стал сильнее. Меняет сценарий погоды."),
                QStringLiteral("Equatorial calm: the weakest wind is stronger. Changes the weather script.")),
    };
    m_gameReleases[0].breakDown = true;
    m_gameReleases[2].newGame = true;
    // By reference, so that the archive ends up in the list and not in a copy.
    for (DemoRelease &entry : m_gameReleases) {
        // Every patch brings the version header of its version, so that the launcher reads
        // the new version after applying it, and a note of its own.
        ZipFixture zip;
        zip.addFile("Program/_mod_on_off.h", SampleGame::versionHeader(entry.version, entry.date));
        // The version is part of the path, so patches applied one after another each leave their
        // own note instead of overwriting the last.
        zip.addFile(QStringLiteral("RESOURCE/INI/patches/%1.txt").arg(entry.version).toUtf8(),
                    crlf({entry.textEn}));
        // The only patch with a file that a demo mod ships too: trade-winds brings its own copy of
        // this script. The patch holds the complete script, with WIND_MIN raised from 2.0 to 3.5.
        if (entry.version == QLatin1String("1.0.0.6"))
            zip.addFile(SampleGame::kPatchedScript.toUtf8(),
                        withLine(SampleGame::kPatchedScript, QStringLiteral("#define WIND_MIN 2.0"),
                                 QStringLiteral("#define WIND_MIN 3.5")));
        // For the last release this gives patch_1.0.0.6.zip.
        entry.archiveName = QStringLiteral("patch_%1.zip").arg(entry.version);
        entry.archive = zip.toBytes();
    }

    // The last entry takes its version and date from constants, while those of the three before it
    // are written out here.
    m_launcherReleases = {
        release(1, QStringLiteral("1.5.0.0"), QStringLiteral("12.01.2026"),
                QStringLiteral("Новый лаунчер: каталог модов и новости."),
                QStringLiteral("New launcher: mod catalog and news.")),
        release(2, QStringLiteral("1.5.3.0"), QStringLiteral("20.05.2026"),
                QStringLiteral("Автоматическое объединение модов, меняющих один файл."),
                QStringLiteral("Automatic merge of mods that change one file.")),
        release(3, QStringLiteral("1.5.5.0"), QStringLiteral("01.09.2026"),
                QStringLiteral("Переустановка патчей из настроек."),
                QStringLiteral("Patch reinstallation from the settings.")),
        release(4, kLauncherVersion, kLauncherDate,
                QStringLiteral("Комментарии и список файлов в карточке мода."),
                QStringLiteral("Comments and the file list in the mod card.")),
    };
}

// The comments form one flat list, in which parentId names the comment answered and 0 starts a
// thread. Within a mod they must be added oldest first, because threads() finds the newest simply
// by walking backwards. Ids must be unique, and a reply needs the slug of its parent:
// commentTree() goes by ids alone, while commentCount() goes by slugs.
void DemoContent::addComments()
{
    m_comments.clear();
    const QString charts = QStringLiteral("sea-charts");
    // updatedAt is the last parameter so that it can be left out for a comment that was not
    // edited, although the Comment being filled has it before the body.
    const auto add = [this](int id, int parentId, const QString &slug, const QString &username,
                            const QString &createdAt, const QString &body,
                            const QString &updatedAt = QString()) {
        m_comments.append({id, parentId, slug, username, createdAt, updatedAt, body});
    };
    // Two early threads that end up on the second page.
    add(90, 0, charts, QStringLiteral("old_salt"), QStringLiteral("2026-06-03T07:10:00Z"),
        QStringLiteral("Первая версия карт — уже лучше, чем ничего."));
    add(95, 0, charts, QStringLiteral("Quartermaster"), QStringLiteral("2026-06-10T19:45:00Z"),
        QStringLiteral("Is there a chart of the northern reefs?"));
    // A discussion six levels deep.
    add(101, 0, charts, QStringLiteral("Капитан Блад"), QStringLiteral("2026-09-20T19:02:00Z"),
        QStringLiteral("Обновление отличное, но течение у Тортуги показано не туда."));
    add(102, 101, charts, QStringLiteral("NavigatorIlya"), QStringLiteral("2026-09-20T20:15:00Z"),
        QStringLiteral("Проверю. С какой стороны острова?"));
    add(103, 102, charts, QStringLiteral("Капитан Блад"), QStringLiteral("2026-09-20T20:40:00Z"),
        QStringLiteral("С западной, между мелью и фортом."));
    add(104, 103, charts, QStringLiteral("Штурман Лиза"), QStringLiteral("2026-09-21T08:05:00Z"),
        QStringLiteral("Подтверждаю: на западе течение идёт на север, а не на юг."));
    add(105, 104, charts, QStringLiteral("NavigatorIlya"), QStringLiteral("2026-09-21T09:30:00Z"),
        QStringLiteral("Нашёл ошибку, исправлю в следующей версии."));
    add(106, 105, charts, QStringLiteral("Капитан Блад"), QStringLiteral("2026-09-21T10:12:00Z"),
        QStringLiteral("Спасибо! Ждём."));
    // Markup typed by a player is shown as typed.
    add(110, 0, charts, QStringLiteral("Штурман Лиза"), QStringLiteral("2026-09-22T17:20:00Z"),
        QStringLiteral("Tip for hand editing: <b>MapScale</b> & <i>Zoom</i> in charts.ini are plain text, "
                       "not HTML.\nSecond line: <script>alert(1)</script>"),
        QStringLiteral("2026-09-23T09:05:00Z"));
    add(111, 0, charts, QStringLiteral("Boatswain Grey"), QStringLiteral("2026-09-24T12:00:00Z"),
        QStringLiteral("Great charts! Works together with Trade winds."));
    add(120, 0, QStringLiteral("trade-winds"), QStringLiteral("Капитан Блад"),
        QStringLiteral("2026-09-18T10:00:00Z"), QStringLiteral("Ветер стал заметно сильнее, бриги летают."));
    add(121, 120, QStringLiteral("trade-winds"), QStringLiteral("old_salt"),
        QStringLiteral("2026-09-18T11:30:00Z"), QStringLiteral("Так и задумано."));
    add(130, 0, QStringLiteral("swift-sloops"), QStringLiteral("Quartermaster"),
        QStringLiteral("2026-07-15T06:00:00Z"), QStringLiteral("Works fine with Heavy frigates installed."));
    // A reply to 111, added after the comments of the other mods, so it comes first when
    // updatesBody() walks the list backwards.
    add(140, 111, charts, QStringLiteral("NavigatorIlya"), QStringLiteral("2026-09-26T14:30:00Z"),
        QStringLiteral("Thank you! Version 2.2 will add the northern reefs."));
    // Must repeat the id of the reply just added, because updatesBody() recognises the comment to
    // hold back by it.
    m_newestReplyId = 140;
}

// Goes through the flat list, so replies at each depth count just like the comments that start a
// thread. The result is 0 for a slug without comments.
int DemoContent::commentCount(const QString &slug) const
{
    return int(std::count_if(m_comments.cbegin(), m_comments.cend(),
                             [&](const Comment &comment) { return comment.slug == slug; }));
}

// Scans the whole list for direct replies and calls itself for each, so a thread comes out nested
// to its full depth. Replies keep the order of the list, oldest first, although the threads
// themselves are listed newest first. The recursion ends because a reply always names an earlier
// comment; a comment that was its own ancestor would keep it going for ever.
QJsonObject DemoContent::commentTree(const Comment &comment) const
{
    QJsonArray replies;
    for (const Comment &reply : m_comments) {
        if (reply.parentId == comment.id)
            replies.append(commentTree(reply));
    }
    QJsonObject object {{QStringLiteral("id"), comment.id},
                        {QStringLiteral("username"), comment.username},
                        {QStringLiteral("created_at"), comment.createdAt},
                        {QStringLiteral("body"), comment.body},
                        {QStringLiteral("replies"), replies}};
    // Only comment 110 has an edit time; for the others the key is left out instead of being sent
    // empty.
    if (!comment.updatedAt.isEmpty())
        object.insert(QStringLiteral("updated_at"), comment.updatedAt);
    return object;
}

// For sea-charts this gives the threads 111, 110, 101, 95 and 90. Replies are passed over here and
// come in through commentTree(), so a late reply does not move its thread up.
QJsonArray DemoContent::threads(const QString &slug) const
{
    QJsonArray threads;
    // Newest thread first, as the service lists them.
    for (auto it = m_comments.crbegin(); it != m_comments.crend(); ++it) {
        if (it->slug == slug && it->parentId == 0)
            threads.append(commentTree(*it));
    }
    return threads;
}

QByteArray DemoContent::statisticsBody() const
{
    return json(m_statistics);
}

// Comments are flat here, with slug and parent_id in place of nesting, and cover the mods
// together. Without the newest reply the feed has 13 of the 14 comments, so switching the flag on
// makes one new comment appear. The flag acts on this feed alone: comment pages and counts include
// the reply either way.
QByteArray DemoContent::updatesBody(bool withNewestReply) const
{
    QJsonArray comments;
    for (auto it = m_comments.crbegin(); it != m_comments.crend(); ++it) {
        if (it->id == m_newestReplyId && !withNewestReply)
            continue;
        comments.append(QJsonObject {{QStringLiteral("id"), it->id},
                                     {QStringLiteral("slug"), it->slug},
                                     {QStringLiteral("parent_id"), it->parentId},
                                     {QStringLiteral("username"), it->username},
                                     {QStringLiteral("body"), it->body},
                                     {QStringLiteral("created_at"), it->createdAt}});
    }
    return json(QJsonObject {{QStringLiteral("mods"), m_catalog},
                             {QStringLiteral("compatibility_patches"), m_patches},
                             {QStringLiteral("comments"), comments}});
}

// Returns false for a slug that is not in the catalog and for a language other than ru or en; body
// is then left as it was.
bool DemoContent::detailBody(const QString &slug, const QString &language, QByteArray *body) const
{
    const auto found = m_details.constFind(slug + QLatin1Char('\n') + language);
    if (found == m_details.constEnd())
        return false;
    *body = json(*found);
    return true;
}

bool DemoContent::commentPageBody(const QString &slug, int page, QByteArray *body) const
{
    // An unknown mod is refused, but a known one without comments, such as heavy-frigates, gets
    // one empty page.
    if (page < 1 || !m_catalog.contains(slug))
        return false;
    const QJsonArray all = threads(slug);
    QJsonArray shown;
    // Pages are cut by thread, so a discussion is never split between two of them. If a page held
    // three threads, page 2 would start at index 3 and show the last two of five. A page after the
    // last is answered with an empty list and not refused.
    for (int i = (page - 1) * kThreadsPerPage; i < all.size() && i < page * kThreadsPerPage; ++i)
        shown.append(all.at(i));
    // Rounds up: five threads at three to a page would give (5 + 2) / 3 = 2. With no threads the
    // division gives 0, which qMax() raises to 1.
    const int pages = qMax(1, (int(all.size()) + kThreadsPerPage - 1) / kThreadsPerPage);
    *body = json(QJsonObject {{QStringLiteral("comments"), shown},
                              {QStringLiteral("page"), page},
                              {QStringLiteral("pages"), pages},
                              {QStringLiteral("total_threads"), all.size()},
                              {QStringLiteral("total_comments"), commentCount(slug)}});
    return true;
}

// Returns null when either the family or the name is unknown. constFind() adds nothing to the map,
// unlike the square brackets with which addMods() creates a family on first use. The pointer leads
// into m_resources itself, so it must not be kept across another build(), which empties that
// container.
const DemoResource *DemoContent::find(Family family, const QString &name) const
{
    const auto familyFound = m_resources.constFind(family);
    if (familyFound == m_resources.constEnd())
        return nullptr;
    const auto found = familyFound->constFind(name);
    return found == familyFound->constEnd() ? nullptr : &*found;
}
