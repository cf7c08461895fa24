/*
 * Lets the user edit one plot slot at a time, with the model holding the choices and the controls
 * only mirroring them. Opening fills the lists and then loads slot 0; picking another slot loads
 * that one. A user's change to any other control gathers all the controls into one choice, stores
 * it and invalidates the page. Loading fires the same change signals as the user does, so a shared
 * flag mutes them meanwhile.
 */
#include "interact/qt/data_plots_dialog.h"

#include <QComboBox>
#include <QSpinBox>
#include <algorithm>
#include <cstring>

#include "app/data_plots.h"
#include "interact/data_plots_controls.h"
#include "model/model.h"
#include "platform/qt/qt_text.h"
#include "platform/ui.h"

namespace {

// Not a mouse tool: it keeps no flags and records itself nowhere.
constexpr DialogForm kForm{
    .templateId = IDD_DATA_PLOTS,
    .caption = kDataPlotsDialogTitle,
    .mode = DialogMode::Tool,
    .controls = kDataPlotsControls,
    .bRecordsCurrent = false,
    .bRepaintOnClose = false,
};

constexpr int kNoneEntry = 0;  // "(none)" heads the column lists

QString ColumnName(const Model& m, int e) { return ToQString(ElementName(m, e)); }

}  // namespace

DataPlotsDialog::DataPlotsDialog(DialogHost& host, int commandId) : ToolDialogBase(host, kForm, commandId) {
    Spin(IDC_PLOT_SMOOTH)->setRange(0, kMaxPlotSmooth);
    for (int id : {IDC_PLOT_RED, IDC_PLOT_GREEN, IDC_PLOT_BLUE}) Spin(id)->setRange(0, 255);
    // Clearing the list reports index -1, which is no slot.
    connect(Combo(IDC_PLOT_SLOT), &QComboBox::currentIndexChanged, this, [this](int slot) {
        if (!bShowing_ && slot >= 0) ShowSlot(slot);
    });
    for (int id : {IDC_PLOT_COLUMN, IDC_PLOT_DIVISOR, IDC_PLOT_MODE})
        connect(Combo(id), &QComboBox::currentIndexChanged, this, [this] { StoreChoice(); });
    for (int id : {IDC_PLOT_SMOOTH, IDC_PLOT_RED, IDC_PLOT_GREEN, IDC_PLOT_BLUE})
        connect(Spin(id), &QSpinBox::valueChanged, this, [this] { StoreChoice(); });
}

bool DataPlotsDialog::CanOpen(const Model& m) { return m.pCurSection->nPoints > 0; }

void DataPlotsDialog::FillLists() {
    const Model& m = model();
    bShowing_ = true;
    QComboBox* slotList = Combo(IDC_PLOT_SLOT);
    slotList->clear();
    for (int p = 0; p < kMaxPlots; ++p) slotList->addItem(QString::number(p + 1));
    // With a count of 5 the lists hold "(none)" and columns 1 to 4, so an entry's index equals its
    // column number; a count of 0 or less leaves "(none)" alone.
    const int count = std::clamp(m.display.nElementCount, 0, kMaxElements);
    for (int id : {IDC_PLOT_COLUMN, IDC_PLOT_DIVISOR}) {
        QComboBox* c = Combo(id);
        c->clear();
        c->addItem("(none)");
        // Column 0 is the validity of the points, no data.
        for (int e = 1; e < count; ++e) c->addItem(ColumnName(m, e));
    }
    QComboBox* modes = Combo(IDC_PLOT_MODE);
    modes->clear();
    for (const char* name : kPlotModeNames) modes->addItem(name);
    bShowing_ = false;
}

void DataPlotsDialog::OnOpen() {
    FillLists();
    // Must follow the filling, since the number of list entries decides which columns can be
    // shown.
    ShowSlot(0);
}

void DataPlotsDialog::ShowSlot(int slot) {
    slot = std::clamp(slot, 0, kMaxPlots - 1);
    const PlotChoice c = GetPlotChoice(model(), slot);
    // Without the flag, the first control set would store the new slot's value mixed with the
    // previous slot's remaining ones.
    bShowing_ = true;
    Combo(IDC_PLOT_SLOT)->setCurrentIndex(slot);
    const int entries = Combo(IDC_PLOT_COLUMN)->count();
    // A column the list lacks shows as "(none)": with 5 entries, 4 stays 4, while 5 and -1 become
    // 0.
    auto entryOf = [entries](int column) { return column >= 1 && column < entries ? column : kNoneEntry; };
    Combo(IDC_PLOT_COLUMN)->setCurrentIndex(entryOf(c.nColumn));
    Combo(IDC_PLOT_DIVISOR)->setCurrentIndex(entryOf(c.nDivisor));
    Combo(IDC_PLOT_MODE)->setCurrentIndex(c.nMode < 0 ? 1 : 0);
    Spin(IDC_PLOT_SMOOTH)->setValue(c.nSmooth);
    Spin(IDC_PLOT_RED)->setValue(ColourRed(c.crColour));
    Spin(IDC_PLOT_GREEN)->setValue(ColourGreen(c.crColour));
    Spin(IDC_PLOT_BLUE)->setValue(ColourBlue(c.crColour));
    bShowing_ = false;
}

void DataPlotsDialog::StoreChoice() {
    if (bShowing_) return;
    const int slot = Combo(IDC_PLOT_SLOT)->currentIndex();
    PlotChoice c;
    // Entry e of the column lists is element column e; entry 0 is none.
    const int column = Combo(IDC_PLOT_COLUMN)->currentIndex();
    const int divisor = Combo(IDC_PLOT_DIVISOR)->currentIndex();
    c.nColumn = column > kNoneEntry ? column : -1;
    c.nDivisor = divisor > kNoneEntry ? divisor : -1;
    // Entry 1 stands for any negative mode and is stored as -1.
    c.nMode = Combo(IDC_PLOT_MODE)->currentIndex() == 1 ? -1 : 0;
    c.nSmooth = Spin(IDC_PLOT_SMOOTH)->value();
    c.crColour =
        MakeColour(Spin(IDC_PLOT_RED)->value(), Spin(IDC_PLOT_GREEN)->value(), Spin(IDC_PLOT_BLUE)->value());
    // A refused choice leaves the page as drawn.
    if (!SetPlotChoice(model(), slot, c)) return;
    ui().InvalidatePage();
}

void DataPlotsDialog::OnCommand(int id) {
    if (id == IDC_PLOT_FINISHED) close();
}
