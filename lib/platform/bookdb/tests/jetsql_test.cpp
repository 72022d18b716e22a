#include "jetsql.h"

#include <gtest/gtest.h>

TEST(JetSql, booleanLiterals_becomeNumbers)
{
    EXPECT_EQ(ReplaceJetBooleans("Update Books set FontAntialias = Yes"),
        QByteArray("Update Books set FontAntialias = 1"));
}
