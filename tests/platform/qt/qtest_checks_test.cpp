// Qt Test's checks fail the GoogleTest test they are in (tests/support/qtest_checks.h).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QString>
#include <QTest>

namespace {

// The condition can't become true, so the wait runs out its 20 ms and then reports the failure.
void TryVerifyNever() { QTRY_VERIFY_WITH_TIMEOUT(1 + 1 == 3, 20); }
void TryCompareNever() { QTRY_COMPARE_WITH_TIMEOUT(QString("shown"), QString("hidden"), 20); }
// A failing QVERIFY returns from the function it stands in, so the increment shows whether
// execution went past the check.
void VerifyThenMore(int& reached) {
    QVERIFY(reached > 0);
    ++reached;
}

TEST(QtTestChecks, AFailedCheckFailsTheTestAndLeavesIt) {
    EXPECT_NONFATAL_FAILURE(TryVerifyNever(), "1 + 1 == 3");
    EXPECT_NONFATAL_FAILURE(TryCompareNever(), "hidden");
    static int reached = 0;
    EXPECT_NONFATAL_FAILURE(VerifyThenMore(reached), "reached > 0");
    EXPECT_EQ(reached, 0) << "the check returned from the function";
    // Now the check passes and the function runs on, raising the count from 1 to 2.
    reached = 1;
    VerifyThenMore(reached);
    EXPECT_EQ(reached, 2);
    QTRY_COMPARE(reached, 2);
}

}  // namespace
