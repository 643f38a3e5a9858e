// A game change log from the update service through the choice of patches: the list offered
// for reinstallation and the selection of an update in normal mode and from every offered key,
// for a few installed versions. Whatever the document holds, every list runs in ascending
// numeric key order and holds only keys of 1 to 9 digits, the only ones that may go into a
// download URL. The rendering's reading of the log, a few members at a time, finds the very
// entries QJsonDocument finds in the whole document.
//
// Input: the change-log document.

#include "fuzz/fuzzsupport.h"
#include "tests/support/changelogreference.h"
#include "tests/support/updatertestpeer.h"
#include "updater/updater.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
using Peer = UpdaterTestPeer;

Updater *updater = nullptr;

bool isDownloadKey(const QString &key)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(key).hasMatch();
}

void checkKeys(const QStringList &keys)
{
    for (int i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(isDownloadKey(keys.at(i)));
        if (i > 0)
            FUZZ_CHECK(keys.at(i - 1).toInt() <= keys.at(i).toInt());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    updater = new Updater(QDir::currentPath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document = FuzzSupport::bytesOf(data, size);
    FUZZ_CHECK(ChangeLogReference::difference(ChangeLogIndex::whole(document), document).isEmpty());
    ChangeLogIndex sliced(document);
    while (!sliced.readMore(2)) { }
    FUZZ_CHECK(ChangeLogReference::difference(sliced, document).isEmpty());
    Peer::gameChangeLog(*updater) = document;
    const QList<Peer::Version> installed {Peer::version(0, 0, 0, 0), Peer::version(1, 0, 0, 5),
                                          Peer::version(-1, 0, 0, 0), Peer::version(2147483647, 0, 0, 0)};
    for (const Peer::Version &current : installed) {
        Peer::currentGameVersion(*updater) = current;

        QStringList offered;
        for (const Updater::FixPatch &patch : updater->availableFixPatches())
            offered << patch.key;
        checkKeys(offered);

        Peer::FixSelection selection;
        const bool result = Peer::selectFixPatches(*updater, QString(), selection);
        FUZZ_CHECK(result || selection.isEmpty());
        checkKeys(Peer::keysOf(selection));
        for (const auto &patch : qAsConst(selection)) {
            const Peer::Version &v = patch.second;
            // Normal mode brings only versions newer than the installed one.
            FUZZ_CHECK(std::tie(v.major, v.minor, v.path, v.fix)
                       > std::tie(current.major, current.minor, current.path, current.fix));
        }

        for (const QString &key : qAsConst(offered)) {
            const bool fromKey = Peer::selectFixPatches(*updater, key, selection);
            FUZZ_CHECK(fromKey || selection.isEmpty());
            const QStringList keys = Peer::keysOf(selection);
            checkKeys(keys);
            // A reinstall starts at the chosen key.
            if (!keys.isEmpty())
                FUZZ_CHECK(keys.first().toInt() >= key.toInt());
        }
        FUZZ_CHECK(!Peer::selectFixPatches(*updater, QStringLiteral("../x"), selection));
    }
    return 0;
}
