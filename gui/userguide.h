#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTextEdit;
class QUrl;

namespace vtl {

class AppDialog;

inline const QString kGuideChinese = QStringLiteral("guide.zh.md");
inline const QString kGuideEnglish = QStringLiteral("guide.en.md");

// The anchor name of a guide heading: trimmed, lower case, letters, digits, spaces, "_" and
// "-" kept, spaces turned into "-".
QString guideAnchorName(const QString &heading);

// Shows a guide file of :/vantelo/help/ in the browser with an anchor on every heading;
// a missing file shows one link to its online copy.
void loadGuideDocument(QTextEdit *browser, const QString &fileName);

// The installed copy of an online example project link, or empty.
QString localExampleForUrl(const QUrl &url);
// The same, looking in the given program folder.
QString localExampleForUrl(const QUrl &url, const QString &programFolder);

// Opens the user guide under the parent, or returns the one already open there.
// openExample gets the path of a local example project the user clicked; it runs after the
// guide has closed. Without it, example links open online like any other link.
AppDialog *showUserGuide(QObject *parent, const std::function<void(const QString &)> &openExample);

// What a click on a guide link does: switch guide, scroll to an anchor, open a local
// example, or open an https address in the system browser; anything else is ignored.
class GuideLinkHandler : public QObject
{
    Q_OBJECT

public:
    GuideLinkHandler(QTextEdit *browser, AppDialog *dialog, std::function<void(const QString &)> openExample,
                     QObject *parent);

    void handle(const QUrl &url);

    // What opens an address outside the program; the system browser unless replaced.
    std::function<void(const QUrl &)> openExternal;

private:
    QPointer<QTextEdit> m_browser;
    QPointer<AppDialog> m_dialog;
    std::function<void(const QString &)> m_openExample;
};

} // namespace vtl
