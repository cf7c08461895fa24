/*
 * Checks that numbers typed into edits are read with a decimal point whatever numeric locale the
 * process runs under. A table first fixes what ScanDecimal accepts and what it stores. Then a
 * helper object switches LC_NUMERIC for as long as it lives, and the scanner and the Expand dialog
 * are both run inside that span.
 */
#include "model/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "../interact/tool_fakes.h"
#include "app/expand_controls.h"
#include "app/view.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

TEST(ScanDecimal, ReadsAsPercentFDoes) {
    // A number at the start is enough: "mm" after -7.25 is ignored and "12,5" stops at the comma
    // with 12. Underflow, as in 1e-400, still counts as read and gives 0.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"123.5", true, 123.5}, {"  -7.25mm", true, -7.25}, {"+4", true, 4}, {"1e3", true, 1000},
        {"\t.5", true, 0.5},    {"abc", false, 0},          {"", false, 0},  {"-", false, 0},
        {"1e-400", true, 0},    {"12,5", true, 12},
    };
    for (const auto& c : cases) {
        // No row expects -99, so a call that reports success without storing a value fails the
        // comparison.
        double v = -99;
        EXPECT_EQ(ScanDecimal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // Overflow also counts as read and gives an infinity of the right sign, so a true result does
    // not mean a finite number.
    double v = 0;
    ASSERT_TRUE(ScanDecimal("1e400", v));
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_TRUE(ScanDecimal("-1e400", v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
}

// A locale whose decimal separator is a comma, compiled into a private
// folder; the edits must still read "123.5" as 123.5 under it.
class CommaLocale {
public:
    CommaLocale() {
        const std::string cmd =
            "localedef -i de_DE -f UTF-8 '" + dir_.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return;
        const char* old = std::getenv("LOCPATH");
        if (old) oldLocPath_ = old, hadLocPath_ = true;
        // LOCPATH has to point at the private folder before setlocale is asked for the locale,
        // because that is where the C library looks it up.
        setenv("LOCPATH", dir_.path().c_str(), 1);
        const char* prev = std::setlocale(LC_NUMERIC, nullptr);
        // Copied into a string because a later setlocale call may overwrite the returned text.
        prev_ = prev ? prev : "C";
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, prev_.c_str());
        if (hadLocPath_)
            setenv("LOCPATH", oldLocPath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    // Members are destroyed after the destructor body, so the compiled locale stays on disk until
    // LC_NUMERIC has been switched back.
    TempDir dir_;
    std::string prev_ = "C", oldLocPath_;
    bool hadLocPath_ = false, active_ = false;
};

TEST(ScanDecimal, DialogsReadADecimalPointUnderACommaLocale) {
    CommaLocale comma;
    if (!comma.active()) VORDA_SKIP_MISSING("localedef could not build a de_DE locale here");
    // The locale is really in force: the C library now stops at the point.
    ASSERT_EQ(std::strtod("123.5", nullptr), 123.0);

    double v = 0;
    ASSERT_TRUE(ScanDecimal("123.5", v));
    EXPECT_DOUBLE_EQ(v, 123.5);

    // The Expand dialog's edits: 100.5 .. 150.5 mm of a 1000 mm section of
    // 0.2 mm points; read with the C library they were 100 .. 150.
    auto m = NewClearedModel();
    m->pCurSection->nPoints = 5000;
    m->display.fSectionLength[0] = m->display.fDisplaySpan = 1000.0f;
    m->display.nLastIncrement = 5000;
    FakeUi ui;
    FakeToolDialog dlg{kExpandControls};
    FakeCanvas canvas;
    OpenExpandDialog(*m, dlg, canvas);
    dlg.texts[IDC_TOP_DEPTH] = "100.5";
    dlg.texts[IDC_BOTTOM_DEPTH] = "150.5";
    ASSERT_EQ(ExpandDialogExpand(*m, ui, dlg), 1);
    // 100.5 mm / 0.2 mm is 502.5, expected here as point 503; an edit read as 100 would give 500.
    EXPECT_EQ(m->display.nFirstIncrement, 503);
    EXPECT_FLOAT_EQ(m->display.fExpandTop, 100.5f);
}

}  // namespace
