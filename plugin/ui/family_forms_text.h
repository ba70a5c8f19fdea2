// The tool tip text of a word family, in the statistics and insights windows: `format`
// ("Forms: %s") filled with its forms and their counts ("Файлов 5, Файл 3").
#pragma once

#include <QString>
#include <QStringList>

namespace lexovar {

// `forms`: (form, count) pairs, the form any UTF-16 string or view.
template <typename Forms>
QString FamilyFormsText(const QString& format, const Forms& forms) {
  QStringList parts;
  for (const auto& [form, count] : forms)
    parts << QString::fromUtf16(form.data(), static_cast<qsizetype>(form.size())) + QStringLiteral(" ") + QString::number(count);
  return QString(format).replace(QStringLiteral("%s"), parts.join(QStringLiteral(", ")));
}

}  // namespace lexovar
