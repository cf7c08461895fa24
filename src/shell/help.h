// Help plumbing: the manual shipped with the program, the page of a help
// context id, and what an F1 press asks for.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

struct Model;
class Ui;

// The folder of the HTML manual: beside the program, one level up (a build
// folder inside the source tree), an installed share folder, or the working
// folder's docs/manual. Empty when none holds index.html.
QString FindManualFolder();

// The same search from a given program folder and working folder. The
// installed manual's folder below the prefix is VORDA_MANUAL_DIR, set by the
// build from its install rules.
QString FindManualFolderFrom(const QString& programFolder, const QString& workingFolder);

// The page of a context id in the manual folder; the contents page for ids
// <= 0 or without a page of their own.
QUrl HelpUrlForContext(const QString& manualFolder, int contextId);

// What F1 asks for: -1 nothing (a menu item is highlighted), 0 the contents
// page, otherwise the topic of that context id.
int HelpTopicForRequest(bool onMenuItem, bool inMainWindow, int nHelpContext);

// Turns F1 anywhere in the program into a help request through the Ui.
class HelpKeyFilter : public QObject {
public:
    HelpKeyFilter(Model& m, Ui& ui, QObject* mainWindow, QObject* parent = nullptr)
        : QObject(parent), m_(m), ui_(ui), mainWindow_(mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Model& m_;
    Ui& ui_;
    QObject* mainWindow_;
};
