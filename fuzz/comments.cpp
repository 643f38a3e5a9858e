// A comment page from the mod service through the mod card's reader and the walk of its
// reply trees. Whatever the page holds, the walk yields every comment once, in reading order:
// a thread at depth 0, and each row at most one level deeper than the row before it; the
// shortened dates never run longer than the 16 characters a date and a time take.
//
// Input: the page's body.

#include "fuzz/fuzzsupport.h"
#include "modsui/commentthreads.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CommentPage page;
    if (!CommentThreads::readPage(FuzzSupport::bytesOf(data, size), &page))
        return 0;
    const QVector<CommentRow> rows = CommentThreads::rows(page.comments);
    FUZZ_CHECK(rows.size() >= page.comments.size());
    int threads = 0;
    int previousDepth = -1;
    for (const CommentRow &row : rows) {
        FUZZ_CHECK(row.depth >= 0 && row.depth <= previousDepth + 1);
        if (row.depth == 0)
            ++threads;
        previousDepth = row.depth;
        FUZZ_CHECK(row.created.size() <= 16 && !row.created.contains(QLatin1Char('T')));
        FUZZ_CHECK(row.edited.size() <= 16 && !row.edited.contains(QLatin1Char('T')));
    }
    FUZZ_CHECK(threads == page.comments.size());
    return 0;
}
