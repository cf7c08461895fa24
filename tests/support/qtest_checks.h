// Qt Test's checks inside GoogleTest tests. QVERIFY, QCOMPARE and QFAIL (and
// through them QTRY_VERIFY and QTRY_COMPARE) report to Qt Test's own log,
// which nothing reads outside a Qt Test run: a failed check just returned
// from the test, which then passed. Here they report a GoogleTest failure
// at the check's line and return as before. Included first into every
// widget test (see tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#undef QVERIFY
#define QVERIFY(statement)                                                          \
    do {                                                                            \
        if (!static_cast<bool>(statement)) {                                        \
            ADD_FAILURE_AT(__FILE__, __LINE__) << "QVERIFY(" #statement ") failed"; \
            return;                                                                 \
        }                                                                           \
    } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                               \
    do {                                                                                         \
        const auto& qtest_actual_ = (actual);                                                    \
        const auto& qtest_expected_ = (expected);                                                \
        if (!(qtest_actual_ == qtest_expected_)) {                                               \
            EXPECT_EQ(qtest_actual_, qtest_expected_) << "QCOMPARE(" #actual ", " #expected ")"; \
            return;                                                                              \
        }                                                                                        \
    } while (false)

#undef QFAIL
#define QFAIL(message)                                                           \
    do {                                                                         \
        ADD_FAILURE_AT(__FILE__, __LINE__) << static_cast<const char*>(message); \
        return;                                                                  \
    } while (false)
