#pragma once

#include "booksession.h"

// What the tests check of the session's own queries: which ones exist and how they are linked.
struct BookSessionProbe
{
    static BookQuery* Books(const TBookSession& session) { return session.query_book.get(); }
    static BookQuery* Comments(const TBookSession& session) { return session.query_cm.get(); }
    static BookQuery* Replies(const TBookSession& session) { return session.query_reply.get(); }
    static BookQuery* Points(const TBookSession& session) { return session.Query_point.get(); }
};
