// The dialog framework over a host that is not the main window: opening,
// bringing forward, one tool at a time, the one close path, controls by id
// and F1.
#include "platform/qt/tool_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "../../interact/tool_fakes.h"
#include "dialog_faults.h"
#include "platform/fake/fake_ui.h"

namespace {

constexpr int kBandCommand = 9001;
constexpr int kLineCommand = 9002;
constexpr int kModalCommand = 9003;
constexpr int kCancelCommand = 9004;
constexpr int IDC_EDIT = 1476;
constexpr int IDC_CHECK = 1500;
constexpr int IDC_GROUP = 1501;
constexpr int IDC_RADIO_A = 1502;
constexpr int IDC_RADIO_B = 1503;
constexpr int IDC_COMBO = 1504;
constexpr int IDC_SPIN = 1505;
constexpr int IDC_TEXT = 1506;
constexpr int IDC_SLIDER = 1507;
constexpr int IDC_LIST = 1508;

// The smallest host the framework accepts. Dialogs become children of the owner widget, so one
// that a test leaves open is deleted together with the host.
struct FakeHost : DialogHost {
    FakeHost() : m(std::make_unique<Model>()) {}
    Model& model() override { return *m; }
    Ui& ui() override { return fakeUi; }
    FeedbackCanvas& canvas() override { return fakeCanvas; }
    int pageScrollPos() override { return 0; }
    QWidget* dialogOwner() override { return &owner; }
    // QRect::right() is left + width - 1, here 899, and the position check in the first test
    // counts from that edge.
    QRect hostFrame() override { return QRect(100, 100, 800, 600); }
    QFrame* imageWindow() override { return &image; }
    QFrame* radImageWindow() override { return &radImage; }
    QWidget* currentDialog() override { return current; }
    void SetCurrentDialog(QWidget* dialog, ToolDialog* t) override {
        current = dialog;
        tool = t;
    }

    std::unique_ptr<Model> m;
    FakeUi fakeUi;
    FakeCanvas fakeCanvas;
    QWidget owner;
    QFrame image, radImage;
    // The QPointer turns null when the dialog is deleted. The plain tool pointer beside it does
    // not, so it may be read only while the dialog lives.
    QPointer<QWidget> current;
    ToolDialog* tool = nullptr;
};

// A row with a group id as its last value is placed in that group's own grid. Radio A at 0, 0
// therefore does not clash with the text at 0, 0 of the dialog.
constexpr CtrlDef kBandControls[] = {
    {CtrlKind::Text, IDC_TEXT, "Top Depth: -", 0, 0},
    {CtrlKind::Edit, IDC_EDIT, "", 0, 1},
    {CtrlKind::Check, IDC_CHECK, "Smooth", 1, 0},
    {CtrlKind::Group, IDC_GROUP, "Item", 2, 0, 1, 2},
    {CtrlKind::Radio, IDC_RADIO_A, "1", 0, 0, 1, 1, IDC_GROUP},
    {CtrlKind::Radio, IDC_RADIO_B, "2", 0, 1, 1, 1, IDC_GROUP},
    {CtrlKind::Combo, IDC_COMBO, "", 3, 0},
    {CtrlKind::Spin, IDC_SPIN, "", 3, 1},
    {CtrlKind::DefaultButton, IDOK, "Finished", 4, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 4, 1},
    {CtrlKind::Slider, IDC_SLIDER, "", 5, 0},
    {CtrlKind::List, IDC_LIST, "", 5, 1},
};

// Counts the open and close hooks and records the command ids, so the tests can tell which path a
// dialog took and how often.
class BandDialog : public ToolDialogBase {
public:
    // toolFlags names members of DisplayState. They are set together with bMouseTool when the
    // dialog opens and cleared when it closes.
    static constexpr DialogForm kForm{.templateId = 209,
                                      .caption = "Band",
                                      .controls = kBandControls,
                                      .bMouseTool = true,
                                      .toolFlags = {&DisplayState::bDepthBandTool}};
    explicit BandDialog(DialogHost& host) : ToolDialogBase(host, kForm, kBandCommand) {}
    int opens = 0, closes = 0;
    std::vector<int> commands;
    bool bFlagsSetAtOpen = false;

protected:
    void OnOpen() override {
        ++opens;
        // Recorded inside the hook because the order matters: the flags and the current-dialog
        // slot must already be set when OnOpen runs. Checking after the open could not show that.
        bFlagsSetAtOpen =
            model().display.bMouseTool && model().display.bDepthBandTool && host().currentDialog() == this;
        // A non-zero rectangle, so that the tests can see the close step reset it.
        model().display.rcDrag = Rect{1, 2, 3, 4};
    }
    void OnCommand(int id) override {
        commands.push_back(id);
        // The base must still receive the id, as its own handling of commands would otherwise be
        // cut off by this override.
        ToolDialogBase::OnCommand(id);
    }
    void OnClose() override { ++closes; }
};

// A second tool, opened under two commands, built with the command id.
class LineDialog : public ToolDialogBase {
public:
    static constexpr DialogForm kForm{
        .templateId = 212,
        .caption = "Line",
        .bMouseTool = true,
        .toolFlags = {&DisplayState::bVerticalTool, &DisplayState::bDepthLineTool}};
    // The command id comes from the caller, so one class can serve several commands. BandDialog
    // fixes its own id instead and takes just the host.
    LineDialog(DialogHost& host, int id) : ToolDialogBase(host, kForm, id) {}
};

class ModalDialog : public ToolDialogBase {
public:
    // With bRecordsCurrent false the dialog does not take the host's current-dialog slot, so a
    // tool that is open keeps it.
    static constexpr DialogForm kForm{
        .templateId = 219, .caption = "Modal", .mode = DialogMode::Modal, .bRecordsCurrent = false};
    explicit ModalDialog(DialogHost& host) : ToolDialogBase(host, kForm, kModalCommand) {}
    // Static, because OpenDialog asks it before there is a dialog. A refusal makes OpenDialog
    // return null.
    static bool CanOpen(const Model& m) { return m.display.bChangesMade == 0; }
};

// A tool whose Cancel puts the remembered values back before it closes.
class CancellingDialog : public ToolDialogBase {
public:
    // bEscapeIsCancel sends a plain Escape through OnCommand as IDCANCEL. Without the flag Escape
    // closes the dialog and no command is seen.
    static constexpr DialogForm kForm{
        .templateId = 209, .caption = "Cancelling", .controls = kBandControls, .bEscapeIsCancel = true};
    explicit CancellingDialog(DialogHost& host) : ToolDialogBase(host, kForm, kCancelCommand) {}
    std::vector<int> commands;

protected:
    void OnCommand(int id) override {
        commands.push_back(id);
        ToolDialogBase::OnCommand(id);
    }
};

TEST(ToolDialogBase, OpensOnceBringsForwardAndClosesThroughOnePath) {
    FakeHost host;
    DisplayState& d = host.model().display;
    BandDialog* dlg = OpenDialog<BandDialog>(host, kBandCommand);
    ASSERT_NE(dlg, nullptr);
    QTRY_VERIFY(dlg->isVisible());
    EXPECT_EQ(dlg->opens, 1);
    EXPECT_TRUE(dlg->bFlagsSetAtOpen);
    EXPECT_EQ(host.current, dlg);
    EXPECT_EQ(host.tool, static_cast<ToolDialog*>(dlg));
    EXPECT_EQ(dlg->objectName(), "dialog209");
    EXPECT_EQ(dlg->windowTitle(), "Band");
    // The right edge lies 40 pixels inside the host's right edge of 899, and the top 60 below the
    // host's top of 100. A dialog 200 wide would stand at x 659.
    EXPECT_EQ(dlg->pos(), QPoint(100 + 799 - dlg->width() - 40, 160));  // top right of the host

    // Another dialog took the slot; the second open brings this one back.
    host.SetCurrentDialog(nullptr, nullptr);
    // The same pointer and an unchanged open count show that the existing dialog was reused and
    // OnOpen did not run again.
    EXPECT_EQ(OpenDialog<BandDialog>(host, kBandCommand), dlg);
    EXPECT_EQ(host.current, dlg);
    EXPECT_EQ(dlg->opens, 1);
    EXPECT_EQ(host.owner.findChildren<BandDialog*>().size(), 1);

    // Every way out runs the close step once and clears what the open set.
    struct Way {
        const char* name;
        std::function<void(BandDialog&)> close;
    };
    // The first way calls Close through the ToolDialog interface, the next two click buttons, and
    // the last two go through Qt's own key and close handling.
    const Way ways[] = {
        {"seam Close", [](BandDialog& b) { static_cast<ToolDialog&>(b).Close(); }},
        {"IDOK", [](BandDialog& b) { b.Button(IDOK)->click(); }},
        {"IDCANCEL", [](BandDialog& b) { b.Button(IDCANCEL)->click(); }},
        {"Escape", [](BandDialog& b) { QTest::keyClick(&b, Qt::Key_Escape); }},
        {"close box", [](BandDialog& b) { b.close(); }},
    };
    for (const Way& way : ways) {
        // The first round uses the dialog already open. Each later round opens a new one, since
        // the previous dialog has been deleted by then.
        BandDialog* b = dlg ? dlg : OpenDialog<BandDialog>(host, kBandCommand);
        dlg = nullptr;
        ASSERT_NE(b, nullptr) << way.name;
        // Closing hides the dialog at once but deletes it later. The guard proves that it still
        // exists, which the checks below rely on when they read b.
        QPointer<BandDialog> guard(b);
        const int invalidations = host.fakeUi.invalidations;
        way.close(*b);
        ASSERT_FALSE(guard.isNull()) << way.name;
        EXPECT_EQ(b->closes, 1) << way.name;
        EXPECT_FALSE(b->isVisible()) << way.name;
        EXPECT_EQ(d.bMouseTool, 0) << way.name;
        EXPECT_EQ(d.bDepthBandTool, 0) << way.name;
        EXPECT_EQ(d.rcDrag.right, 0) << way.name;
        EXPECT_EQ(host.current, nullptr) << way.name;
        // Exactly one more invalidation than before the close, so a close step that ran twice
        // would show up here.
        EXPECT_EQ(host.fakeUi.invalidations, invalidations + 1) << way.name;
        if (std::string(way.name) == "IDOK") {
            EXPECT_EQ(b->result(), QDialog::Accepted);
        }
        b->close();  // a second close changes nothing
        EXPECT_EQ(b->closes, 1) << way.name;
        // The wait processes events, which lets the deferred deletion happen. From here on b must
        // not be used.
        QTRY_VERIFY(guard.isNull());  // deleted once closed
    }
}

TEST(ToolDialogBase, OneToolOwnsTheMouse) {
    FakeHost host;
    DisplayState& d = host.model().display;
    QPointer<BandDialog> band = OpenDialog<BandDialog>(host, kBandCommand);
    ASSERT_FALSE(band.isNull());
    LineDialog* line = OpenDialog<LineDialog>(host, kLineCommand);
    ASSERT_NE(line, nullptr);
    // The band tool closed before the line tool set its flags.
    EXPECT_TRUE(band.isNull() || band->IsClosing());
    EXPECT_EQ(d.bDepthBandTool, 0);
    // Both tools use bMouseTool. Had the band tool closed after the line tool set its flags, this
    // would be 0.
    EXPECT_EQ(d.bMouseTool, 1);
    EXPECT_EQ(d.bVerticalTool, 1);
    EXPECT_EQ(d.bDepthLineTool, 1);
    EXPECT_EQ(host.current, line);
    EXPECT_EQ(line->commandId(), kLineCommand);

    // The same class under another command is another kind.
    QPointer<LineDialog> first(line);
    // Both dialogs are of one class, yet the differing command id makes OpenDialog close the first
    // and build a second instead of bringing the first forward.
    LineDialog* second = OpenDialog<LineDialog>(host, kLineCommand + 100);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(first.isNull() || first->IsClosing());
    // The first dialog's close clears this same flag, so a value of 1 shows that the second set it
    // afterwards.
    EXPECT_EQ(d.bVerticalTool, 1);

    // A modal dialog leaves the tool open and the slot alone.
    ModalDialog* modal = OpenDialog<ModalDialog>(host, kModalCommand);
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(second->IsClosing());
    EXPECT_EQ(host.current, second);
    // The form has no control table, and looking up an id that is not there gives null.
    EXPECT_EQ(modal->Ctrl(IDOK), nullptr);
    modal->close();
    EXPECT_EQ(host.current, second);
    EXPECT_EQ(d.bMouseTool, 1);  // a modal dialog has no tool flags to clear

    d.bChangesMade = 1;  // CanOpen refuses
    EXPECT_EQ(OpenDialog<ModalDialog>(host, kModalCommand), nullptr);
}

TEST(ToolDialogBase, ReachesControlsByIdAndTheSeamWritesThem) {
    FakeHost host;
    BandDialog* dlg = OpenDialog<BandDialog>(host, kBandCommand);
    ASSERT_NE(dlg, nullptr);
    // The same object seen through the ToolDialog interface. Writes go through it, and the typed
    // Qt accessors then show what reached the widgets.
    ToolDialog& seam = *dlg;
    ASSERT_NE(dlg->Edit(IDC_EDIT), nullptr);
    EXPECT_EQ(dlg->Edit(IDC_EDIT)->objectName(), "1476");
    EXPECT_EQ(dlg->Button(IDOK)->objectName(), "IDOK");
    // The typed accessors answer a control of another type with null, just as Ctrl does for an
    // unknown id, so callers must check the result.
    EXPECT_EQ(dlg->Edit(IDC_CHECK), nullptr);  // wrong type
    EXPECT_EQ(dlg->Ctrl(4242), nullptr);
    EXPECT_TRUE(static_cast<QPushButton*>(dlg->Button(IDOK))->isDefault());
    EXPECT_EQ(dlg->Ctrl(IDC_RADIO_A)->parentWidget(), dlg->Ctrl(IDC_GROUP));

    seam.SetItemInt(IDC_EDIT, -125);
    EXPECT_EQ(dlg->Edit(IDC_EDIT)->text(), "-125");
    EXPECT_EQ(seam.ItemText(IDC_EDIT), "-125");
    seam.SetItemText(IDC_TEXT, "Bottom Depth: -");
    EXPECT_EQ(dlg->Label(IDC_TEXT)->text(), "Bottom Depth: -");
    // A QSpinBox starts with the range 0 to 99 and would clamp 640 to 99, so the range is widened
    // first.
    dlg->Spin(IDC_SPIN)->setRange(-1000, 1000);
    seam.SetItemInt(IDC_SPIN, 640);
    EXPECT_EQ(dlg->Spin(IDC_SPIN)->value(), 640);
    EXPECT_EQ(seam.ItemText(IDC_SPIN), "640");
    dlg->Combo(IDC_COMBO)->addItems({"Solid", "Hatched"});
    seam.SetItemText(IDC_COMBO, "Hatched");
    EXPECT_EQ(dlg->Combo(IDC_COMBO)->currentIndex(), 1);

    // Sliders by value, lists by row or entry.
    dlg->Slider(IDC_SLIDER)->setRange(0, 255);
    seam.SetItemInt(IDC_SLIDER, 200);
    EXPECT_EQ(dlg->Slider(IDC_SLIDER)->value(), 200);
    seam.SetItemText(IDC_SLIDER, "17");
    EXPECT_EQ(dlg->Slider(IDC_SLIDER)->value(), 17);
    EXPECT_EQ(seam.ItemText(IDC_SLIDER), "17");
    dlg->List(IDC_LIST)->addItems({"Text", "Page", "Plot"});
    // For a list the integer is a zero-based row, so 2 selects Plot, while SetItemText looks for
    // an entry with that text.
    seam.SetItemInt(IDC_LIST, 2);
    EXPECT_EQ(dlg->List(IDC_LIST)->currentRow(), 2);
    EXPECT_EQ(seam.ItemText(IDC_LIST), "Plot");
    seam.SetItemText(IDC_LIST, "Page");
    EXPECT_EQ(dlg->List(IDC_LIST)->currentRow(), 1);
    EXPECT_EQ(seam.ListSelection(IDC_LIST), 1);

    // An id the dialog does not have, or a call its control cannot take, is
    // reported, never silently dropped.
    {
        ExpectDialogFaults faults;
        EXPECT_EQ(seam.ItemText(4242), "");
        seam.SetItemInt(4242, 1);
        seam.SetChecked(IDC_EDIT, true);
        EXPECT_EQ(seam.ListSelection(IDC_EDIT), -1);
        seam.SetItemText(IDC_SLIDER, "high");
        seam.SetItemText(IDC_LIST, "Table");
        // One fault for each call in this block: two on the unknown id, two on the edit, which has
        // neither a check state nor a list, one for text that is no number, and one for an entry
        // the list does not have.
        EXPECT_EQ(faults.count(), 6);
    }
    // The refused writes left the earlier slider value and list row in place.
    EXPECT_EQ(dlg->Slider(IDC_SLIDER)->value(), 17);
    EXPECT_EQ(dlg->List(IDC_LIST)->currentRow(), 1);

    // Clicks reach OnCommand; the radios of a group exclude each other.
    dlg->Button(IDC_CHECK)->click();
    EXPECT_TRUE(dlg->IsChecked(IDC_CHECK));
    dlg->SetChecked(IDC_RADIO_A, true);
    dlg->Button(IDC_RADIO_B)->click();
    EXPECT_FALSE(dlg->IsChecked(IDC_RADIO_A));
    // SetChecked on radio A is not recorded, since it is no click. Clicking B records B alone,
    // although it also unchecks A.
    EXPECT_EQ(dlg->commands, (std::vector<int>{IDC_CHECK, IDC_RADIO_B}));
    dlg->close();
}

TEST(ToolDialogBase, EscapeIsTheCancelOfTheDialogsThatAskForIt) {
    FakeHost host;
    QPointer<BandDialog> band = OpenDialog<BandDialog>(host, kBandCommand);
    ASSERT_FALSE(band.isNull());
    QTRY_VERIFY(band->isVisible());
    QTest::keyClick(band.data(), Qt::Key_Escape);
    // The dialog may already be gone after the key press, so it is examined only if it still
    // exists.
    if (!band.isNull()) {
        EXPECT_TRUE(band->commands.empty()) << "Escape closes a plain dialog without its Cancel";
        EXPECT_FALSE(band->isVisible());
    }

    QPointer<CancellingDialog> dlg = OpenDialog<CancellingDialog>(host, kCancelCommand);
    ASSERT_FALSE(dlg.isNull());
    QTRY_VERIFY(dlg->isVisible());
    // Shift with Escape must not count as Cancel. The command list is still empty here, so the
    // single entry found below comes from the plain Escape.
    QTest::keyClick(dlg.data(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(dlg->commands.empty()) << "only a plain Escape is Cancel";
    QTest::keyClick(dlg.data(), Qt::Key_Escape);
    ASSERT_FALSE(dlg.isNull());
    EXPECT_EQ(dlg->commands, std::vector<int>{IDCANCEL});
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host.current, nullptr);
}

// A table the framework cannot build stops the program before any widget
// is made, naming the dialog and the row.
TEST(ToolDialogBase, ATableWithTwoControlsInOneCellIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static constexpr CtrlDef kShared[] = {
        {CtrlKind::Text, 0, "Top Depth: -", 0, 0},
        {CtrlKind::Edit, IDC_EDIT, "", 0, 0},
    };
    static constexpr DialogForm kForm{.templateId = 209, .caption = "Shared", .controls = kShared};
    FakeHost host;
    // The constructor alone has to stop the program, with no OpenDialog or show involved. The
    // pattern looks for row 1, the edit that repeats the cell of the text.
    EXPECT_DEATH(ToolDialogBase(host, kForm, kBandCommand),
                 "dialog \"Shared\": control row 1 .*shares a cell");
}

TEST(ToolDialogBase, F1AsksForThePageOfTheDialogsCommand) {
    FakeHost host;
    BandDialog* dlg = OpenDialog<BandDialog>(host, kBandCommand);
    ASSERT_NE(dlg, nullptr);
    dlg->activateWindow();
    // Waits until the window system has made the dialog active, as activateWindow only requests
    // it.
    QTRY_VERIFY(QApplication::activeWindow() == dlg);
    EXPECT_EQ(host.model().nHelpContext, kBandCommand);
    // The key goes to the edit, not to the dialog, so this also shows that F1 pressed in a child
    // control leads to the help request.
    QTest::keyClick(dlg->Edit(IDC_EDIT), Qt::Key_F1);
    EXPECT_EQ(host.fakeUi.helpRequests, std::vector<int>{kBandCommand});
    dlg->close();
}

}  // namespace
