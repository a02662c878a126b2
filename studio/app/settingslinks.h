#pragma once

#include <QList>
#include <QString>

namespace vtl {

// One other tool of the maker: its name, a line about it and its address.
struct RelatedTool
{
    QString name;
    QString description;
    QString url;
};

// The addresses the settings page links to, fixed when the Studio is built. An empty
// address leaves its button disabled.
struct SettingsLinks
{
    QString repository;
    QString issues;
    QString releases;
    QList<RelatedTool> relatedTools;
};

SettingsLinks settingsLinks();

// Only secure addresses with a host are opened.
bool isOpenableLink(const QString &url);

} // namespace vtl
