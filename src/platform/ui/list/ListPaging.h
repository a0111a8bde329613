#pragma once

#include <QtGlobal>

namespace clawplay {

// The paging rule every paged list follows: pages of 20 rows counted from 1, the number of pages from the
// server's total ("iTotalDisplayRecords") rounded up, a pull-up for the next page while there is one, and
// the end label under a list whose last page is shown and whose rows do not fit on one screen.
class ListPaging final
{
public:
    ListPaging() = delete;

    static constexpr int kPageSize = 20;

    // Pages for `total` rows; 0 for no rows (a negative total counts as none).
    static qint64 pageCount(qint64 total);
    // Whether the page after `page` exists.
    static bool hasNextPage(qint64 page, qint64 total);
    // Whether the end label goes under the rows: the last page (or the only one) is shown and the list is
    // longer than one screen holds.
    static bool showsEndLabel(qint64 page, qint64 total, int rowsOnOneScreen);
};

} // namespace clawplay
