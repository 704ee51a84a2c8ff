#include "frame_api/web_search.h"

#include <QUrl>

#include "frame_api/main_frame.h"

namespace vx::app {

QString WebSearchAddress(const QString& Text) {
    return QStringLiteral("https://duckduckgo.com/?q=%22") + QString::fromLatin1(QUrl::toPercentEncoding(Text)) +
           QStringLiteral("%22");
}

void SearchWebForText(IMainFrame& Frame, const QString& Text) {
    const QString phrase = Text.trimmed();
    if (!phrase.isEmpty()) Frame.OpenWithShell(WebSearchAddress(phrase));
}

}  // namespace vx::app
