#include "shell/resources.h"

#include <QFile>
#include <QTextStream>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQtResources() { Q_INIT_RESOURCE(resources); }

void InitResources() {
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
        QByteArray text = line.mid(tab + 1).toUtf8();
        if (capacity > 0 && text.size() > capacity - 1) text.truncate(capacity - 1);
        return QString::fromUtf8(text);
    }
    return QString();
}

QIcon LoadAppIcon() {
    InitResources();
    return QIcon(QString(":/icon%1.png").arg(IDI_APP_ICON));
}
