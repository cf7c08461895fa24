/*
 * Reads strings and the icon from the data Qt builds into the program. Both loaders register that
 * data themselves before use, and each string lookup scans the table from the top until the first
 * match.
 */
#include "shell/resources.h"

#include <QFile>
#include <QTextStream>

#include "model/text_encoding.h"
#include "platform/qt/qt_text.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQtResources() { Q_INIT_RESOURCE(resources); }

void InitResources() {
    // The static initialiser runs once, so repeated calls cost nothing.
    static const bool done = (InitQtResources(), true);
    (void)done;
}

QString LoadResourceString(int id, int capacity) {
    InitResources();
    QFile f(":/strings.tsv");
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0 || line.left(tab).toInt() != id) continue;
        const std::string text = FromQString(line.mid(tab + 1));
        if (capacity <= 0) return ToQString(text);
        // With the default capacity of 128 at most 127 bytes remain.
        return ToQString(Utf8Prefix(text, SIZE_MAX, std::size_t(capacity - 1)));
    }
    return QString();
}

QIcon LoadAppIcon() {
    InitResources();
    return QIcon(QString(":/icon%1.png").arg(IDI_APP_ICON));
}
