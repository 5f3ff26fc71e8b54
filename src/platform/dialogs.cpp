#include "platform/dialogs.h"

#include <QStringList>

namespace tirabel::platform {

namespace {

// "*.jpg;*.jpeg" -> "*.jpg *.jpeg": Qt separates the patterns of one filter by blanks.
QString qt_patterns(const QString& design_pattern) {
    QStringList patterns;
    for (const QString& part : design_pattern.split(u';', Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty()) patterns << pattern;
    }
    return patterns.join(u' ');
}

}  // namespace

QString to_qt_filter(const QString& design_filter) {
    const QStringList parts = design_filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i];
        QString patterns = i + 1 < parts.size() ? qt_patterns(parts[i + 1]) : QString();
        if (description.trimmed().isEmpty() && patterns.isEmpty()) continue;
        if (patterns.isEmpty()) patterns = QStringLiteral("*");
        // Qt filters by the parenthesised list at the very end of the text, not by the words
        // around it; keep the description as written only when that list is the real pattern.
        if (description.endsWith(u'(' + patterns + u')')) {
            filters << description;
        } else if (description.trimmed().isEmpty()) {
            filters << u'(' + patterns + u')';
        } else {
            filters << description + QStringLiteral(" (") + patterns + u')';
        }
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace tirabel::platform
