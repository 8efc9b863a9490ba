/*
 * Both directions pass through UTF-8, the form Qt converts from and to; a code page that is UTF-8
 * already skips the second conversion.
 */
#include "gui/text_edge.h"

namespace dartlaunch::gui {

QString ToQString(std::string_view bytes, const CodePage& codePage) {
  if (codePage.IsUtf8()) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const std::string utf8 = codePage.ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text, const CodePage& codePage) {
  const QByteArray utf8 = text.toUtf8();
  // Points into utf8, which must outlive the conversion below.
  const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (codePage.IsUtf8()) return std::string(view);
  return codePage.FromUtf8(view);
}

}  // namespace dartlaunch::gui
