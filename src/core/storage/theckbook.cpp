/*
 * Fills a check book from the signed-in user's row and keeps one such book for the process.
 * TheCKBook() creates it on demand through TryLoadFormDB, which leaves the query to ReadBook, and
 * later calls return the same object until ResetTheCKBook() frees it. The user must therefore be
 * set in the storage context before the first call.
 */
#include "core/storage/theckbook.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/division/ckbook.h"
#include "core/storage/dbconnection.h"
#include "core/storage/storagecontext.h"

#include <memory>

namespace {

std::unique_ptr<TCKBook>& SharedBook()
{
    static std::unique_ptr<TCKBook> book;
    return book;
}

bool ReadBook(TCKBook& book)
{
    TDBConnection conn;
    if (!conn.Open(true))
        return false;
    auto q = conn.Select(QStringLiteral("SELECT \"PBStyle\", \"CK_WishMeet_失望率\", \"CK_Maverage_班均SD\", "
                                        "\"CK_HMexpara_班积SD增一基数\", \"CK_LMexpara_班积SD增一基数\", "
                                        "\"CK_DivisionItem_班积SD增一基数\", \"CK_San_班积SD增一基数\" "
                                        "FROM \"Users\" WHERE \"UserCode\" = ?"),
                         {StorageContext().CurrentUserCode()});
    if (!q)
        return false;
    if (!q->next())
        return true; // no row for the user: the book keeps its values
    // Values go into a copy first: if the basis text is not recognised, or a second row turns up,
    // the caller's book stays untouched.
    TCKBook read = book;
    if (!TryStringToPBStyle(q->value(0).toString().trimmed(), read.PBStyle))
        return false;
    read.WishMeet.失望率 = q->value(1).toDouble();
    read.MSubject.Maverage.班均SD = q->value(2).toDouble();
    read.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = q->value(3).toDouble();
    read.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = q->value(4).toDouble();
    read.DSubject.DivisionItem.班积SD增一基数 = q->value(5).toDouble();
    read.San.班积SD增一基数 = q->value(6).toDouble();
    if (q->next())
        return true; // several rows: the book keeps its values
    book = read;
    return true;
}

} // namespace

bool TCKBook::TryLoadFormDB(bool dialogIfNotOk)
{
    const bool ok = ReadBook(*this);
    if (!ok && dialogIfNotOk)
        ShowWarning(QStringLiteral("加载CK时出现异常!"));
    return ok;
}

TCKBook& TheCKBook()
{
    std::unique_ptr<TCKBook>& book = SharedBook();
    if (!book) {
        auto fresh = std::make_unique<TCKBook>();
        // The shared pointer is set only after a successful load, so the exception leaves it null
        // and no unloaded book is ever handed out.
        if (!fresh->TryLoadFormDB(true))
            throw EZebError(QStringLiteral("Error:TheCKBook"));
        book = std::move(fresh);
    }
    return *book;
}

void ResetTheCKBook()
{
    SharedBook().reset();
}
