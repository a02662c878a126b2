#pragma once

#include "kit/common/theme.h"

#include <QColor>
#include <QObject>
#include <QStringList>

namespace SableQt {

// The kit's settings: appearance and behaviour values kept in one JSON file per user.
// Setters store a normalised value and signal only on change; nothing is saved implicitly.
class SableConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(SableQt::Theme themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(QColor themeColor READ themeColor WRITE setThemeColor NOTIFY themeColorChanged)
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies WRITE setFontFamilies NOTIFY fontFamiliesChanged)
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY localeNameChanged)
    Q_PROPERTY(QString dpiScale READ dpiScale WRITE setDpiScale NOTIFY dpiScaleChanged)
    Q_PROPERTY(QString downloadFolder READ downloadFolder WRITE setDownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(bool micaEnabled READ micaEnabled WRITE setMicaEnabled NOTIFY micaEnabledChanged)
    Q_PROPERTY(int acrylicBlurRadius READ acrylicBlurRadius WRITE setAcrylicBlurRadius NOTIFY acrylicBlurRadiusChanged)
    Q_PROPERTY(bool autoUpdateEnabled READ autoUpdateEnabled WRITE setAutoUpdateEnabled NOTIFY autoUpdateEnabledChanged)

public:
    static SableConfig *instance();

    QString fileName() const { return m_fileName; }
    Theme themeMode() const { return m_themeMode; }
    QColor themeColor() const { return m_themeColor; }
    QStringList fontFamilies() const { return m_fontFamilies; }
    QString localeName() const { return m_localeName; }
    QString dpiScale() const { return m_dpiScale; }
    QString downloadFolder() const { return m_downloadFolder; }
    bool micaEnabled() const { return m_micaEnabled; }
    int acrylicBlurRadius() const { return m_acrylicBlurRadius; }
    bool autoUpdateEnabled() const { return m_autoUpdateEnabled; }

    // Reads the file (the stored name, or this one, which is then stored); false when it is
    // missing, unreadable or not a JSON object, in which case no setting changes.
    bool load(const QString &fileName = QString());
    // Writes every group atomically; the earlier file stays intact on failure.
    bool save(const QString &fileName = QString());
    // Whether the last load found a regular file (or a link to one) that it could not take:
    // not JSON, not an object, unreadable or too large. A save would replace the choices the
    // user made in it. A file of no bytes, or of blanks alone, holds no choice and does not count.
    bool foundUnreadableFile() const { return m_unreadableFile; }

    // "Auto", "1", "1.25", "1.5", "1.75" or "2".
    static QString normalizeDpiScale(const QString &text);

Q_SIGNALS:
    void fileNameChanged(QString fileName);
    void themeModeChanged(SableQt::Theme theme);
    void themeColorChanged(QColor color);
    void fontFamiliesChanged(QStringList families);
    void localeNameChanged(QString localeName);
    void dpiScaleChanged(QString dpiScale);
    void downloadFolderChanged(QString downloadFolder);
    void micaEnabledChanged(bool enabled);
    void acrylicBlurRadiusChanged(int radius);
    void autoUpdateEnabledChanged(bool enabled);
    void configLoaded();
    void configSaved();

public Q_SLOTS:
    void setFileName(const QString &fileName);
    void setThemeMode(SableQt::Theme theme);
    void setThemeColor(const QColor &color);
    void setFontFamilies(const QStringList &families);
    void setLocaleName(const QString &localeName);
    void setDpiScale(const QString &dpiScale);
    void setDownloadFolder(const QString &downloadFolder);
    void setMicaEnabled(bool enabled);
    void setAcrylicBlurRadius(int radius);
    void setAutoUpdateEnabled(bool enabled);
    void reset();

private:
    SableConfig();
    void storeAcrylicBlurRadius(int radius);
    void storeAutoUpdateEnabled(bool enabled);

    QString m_fileName;
    Theme m_themeMode = Theme::Light;
    QColor m_themeColor;
    QStringList m_fontFamilies;
    QString m_localeName;
    QString m_dpiScale;
    QString m_downloadFolder;
    bool m_micaEnabled = false;
    int m_acrylicBlurRadius = 15;
    bool m_autoUpdateEnabled = false;
    bool m_unreadableFile = false;
};

// Makes the kit's compiled resource tree available; returns 1.
int initKitResources();

} // namespace SableQt
