/*
 * Pure arithmetic for paged lists: a total becomes a page count, which the other checks compare
 * with the current page, while a separate limit bounds the rows taken from one reply.
 */
#include "platform/ui/list/ListPaging.h"

#include <algorithm>

namespace clawplay {

qint64 ListPaging::pageCount(qint64 total, qint64 pageSize)
{
    if (total <= 0 || pageSize <= 0)
        return 0;
    total = std::min(total, kMaxTotal);
    // Rounds up through the remainder: 41 rows at 20 a page give 2 + 1 = 3, and 40 give 2.
    return total / pageSize + (total % pageSize ? 1 : 0);
}

bool ListPaging::hasNextPage(qint64 page, qint64 pages)
{
    return page < pages;
}

bool ListPaging::reachedEnd(qint64 page, qint64 pages, qint64 total)
{
    return total <= kPageSize || page >= pages;
}

bool ListPaging::showsEndLabel(qint64 page, qint64 pages, qint64 total, qint64 rowsOnOneScreen)
{
    return total > rowsOnOneScreen && reachedEnd(page, pages, total);
}

qsizetype ListPaging::rowsToTake(qsizetype received, qint64 asked)
{
    // Asking for 500 or for 0 both give a limit of 200; a negative `received` then clamps to 0.
    const qint64 limit = asked > 0 ? std::min<qint64>(asked, kPageCap) : kPageCap;
    return static_cast<qsizetype>(std::clamp<qint64>(received, 0, limit));
}

} // namespace clawplay
