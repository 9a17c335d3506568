/*
 * Keeps choices through a QSettings built afresh for each call, so the application's organisation
 * and name must be set before the first one; the folder functions store one path per kind under
 * "folders/".
 */
#include "quorin/ui/shared/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace quorin::settings {

QVariant value(const QString &key, const QVariant &fallback)
{
    return QSettings().value(key, fallback);
}

void setValue(const QString &key, const QVariant &value)
{
    QSettings().setValue(key, value);
}

QString lastFolder(const QString &kind)
{
    if (kind.isEmpty())
        return {};
    const QString folder = value("folders/" + kind).toString();
    // A folder that has gone gives an empty result but its entry stays, so it counts again once
    // the folder is back.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void rememberFolder(const QString &kind, const QString &file)
{
    if (!kind.isEmpty() && !file.isEmpty())
        setValue("folders/" + kind, QFileInfo(file).absolutePath());
}

} // namespace quorin::settings
