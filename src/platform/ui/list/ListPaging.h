#pragma once

#include <QtGlobal>

#include <limits>

namespace clawplay {

// The paging rule every paged list follows: pages of 20 rows counted from 1, the number of pages from the
// server's total ("iTotalDisplayRecords") rounded up, a pull-up for the next page while the page last asked
// for is below the number of pages, and the end label under a list longer than one screen once the list
// fits in one page or its last page has arrived. A reply adds no more rows than the list asked for, and
// never more than kPageCap, whatever the server sends: one reply never builds an unbounded list.
class ListPaging final
{
public:
    ListPaging() = delete;

    static constexpr int kPageSize = 20;
    // The most rows one reply adds to a list, also for a list that asks for every row at once.
    static constexpr int kPageCap = 200;
    // A larger total counts as this many rows: no list holds more.
    static constexpr qint64 kMaxTotal = std::numeric_limits<int>::max();

    // Pages for `total` rows at `pageSize` rows a page; 0 for no rows (a negative total counts as none).
    static qint64 pageCount(qint64 total, qint64 pageSize = kPageSize);
    // Whether the page after `page` exists in a list of `pages` pages.
    static bool hasNextPage(qint64 page, qint64 pages);
    // Whether every row of the list is there: its `total` rows fit in one page, or `page` is the last of
    // `pages` (or past it).
    static bool reachedEnd(qint64 page, qint64 pages, qint64 total);
    // Whether the end label goes under the rows: the end is reached and the list is longer than one screen.
    static bool showsEndLabel(qint64 page, qint64 pages, qint64 total, qint64 rowsOnOneScreen);
    // How many of the `received` rows of one reply a list takes, having asked for `asked` (0 or less: all).
    static qsizetype rowsToTake(qsizetype received, qint64 asked = kPageSize);
};

} // namespace clawplay
