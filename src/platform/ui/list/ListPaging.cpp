#include "platform/ui/list/ListPaging.h"

namespace clawplay {

qint64 ListPaging::pageCount(qint64 total)
{
    if (total <= 0)
        return 0;
    return total / kPageSize + (total % kPageSize ? 1 : 0);
}

bool ListPaging::hasNextPage(qint64 page, qint64 total)
{
    return page < pageCount(total);
}

bool ListPaging::showsEndLabel(qint64 page, qint64 total, int rowsOnOneScreen)
{
    return total > rowsOnOneScreen && page >= pageCount(total);
}

} // namespace clawplay
